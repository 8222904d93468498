/*
 * Holds the Analytics page's choices and the summary it shows. The constructor seeds the
 * workstation list with the fleet entry and defers the first load by one event-loop turn. setFleet
 * wires the model's row, reset and name-bearing data signals to rebuildWorkstations, which keeps
 * the list and the chosen id in step. Changing the workstation or the period calls reload(), which
 * starts load(). load() takes a new generation, clears the old summary, awaits the service and
 * stores the answer or the failure only while its guard still holds. Every display getter derives
 * from the optional summary and falls back to empty, 0 or "—".
 */
#include "activity/analytics_controller.h"

#include "activity/activity_format.h"
#include "activity/activity_log.h"
#include "activity/analytics_rules.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "live/fleet_model.h"

#include <QTimer>

namespace {

const QString allEmployees = QStringLiteral("All employees");
const QString acrossFleet = QStringLiteral("across the fleet");
const QString loadFailure = QStringLiteral("Failed to load analytics.");

// Builds the {value, text} map. rebuildWorkstations compares whole lists of these maps by value.
QVariantMap choice(const QString &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

} // namespace

// The default clock is real UTC time; setClock replaces it.
AnalyticsController::AnalyticsController(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // The fleet choice comes first, so the list is never empty, even before a fleet is set.
    m_workstations = {choice(QString(), allEmployees)};
    // The first load waits for the properties QML sets at creation.
    QTimer::singleShot(0, this, [this] {
        // Once load() has begun it sets m_started, and this deferred call then starts no second
        // load.
        if (!m_started)
            reload();
    });
}

AnalyticsController::~AnalyticsController() = default;

Services *AnalyticsController::services() const
{
    // A set Services takes precedence. Because it is a QPointer, a destroyed one reads as null and
    // the lookup through this object is used instead.
    return m_services ? m_services.data() : Services::of(this);
}

void AnalyticsController::setFleet(FleetModel *fleet)
{
    // Setting the same model again changes no connection and emits nothing.
    if (m_fleet == fleet)
        return;
    // Drops every connection from the old model to this object, so it no longer triggers rebuilds.
    // A destroyed old model reads as null and is skipped.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    if (fleet) {
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(fleet, signal, this, &AnalyticsController::rebuildWorkstations);
        connect(fleet, &QAbstractItemModel::modelReset, this,
                &AnalyticsController::rebuildWorkstations);
        // Status pushes change no name; a reload resets the model.
        connect(fleet, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    // An empty role list means every role may have changed. Other role updates
                    // leave the labels as they are.
                    if (roles.isEmpty() || roles.contains(FleetModel::EmployeeRole) ||
                        roles.contains(FleetModel::VmRole))
                        rebuildWorkstations();
                });
    }
    // The rebuild also runs when the fleet is cleared, which shrinks the list to the single fleet
    // entry.
    emit fleetChanged();
    rebuildWorkstations();
}

void AnalyticsController::rebuildWorkstations()
{
    QVariantList list{choice(QString(), allEmployees)};
    // An empty id is the fleet choice, which is always listed.
    bool chosenListed = m_vmId.isEmpty();
    if (m_fleet) {
        for (const FleetEntry &entry : m_fleet->entries()) {
            list.append(choice(entry.id, analytics::workstationLabel(entry.employee, entry.vm)));
            chosenListed = chosenListed || entry.id == m_vmId;
        }
    }
    // Emits only on a real difference, so a data change with the same names does not refresh the
    // choice list.
    if (list != m_workstations) {
        m_workstations = list;
        emit workstationsChanged();
    }
    // A workstation that left a loaded fleet: back to the whole fleet.
    if (!chosenListed && m_fleet && !m_fleet->entries().isEmpty())
        setVmId(QString());
}

// A linear search by value. An id missing from the list gives an empty label.
QString AnalyticsController::chosenLabel() const
{
    for (const QVariant &item : m_workstations) {
        const QVariantMap map = item.toMap();
        if (map.value(QStringLiteral("value")).toString() == m_vmId)
            return map.value(QStringLiteral("text")).toString();
    }
    return {};
}

void AnalyticsController::setVmId(const QString &id)
{
    // An unchanged id starts no load.
    if (m_vmId == id)
        return;
    m_vmId = id;
    emit vmIdChanged();
    reload();
}

// Hours of each period: 24, 7 × 24 = 168 and 30 × 24 = 720.
QVariantList AnalyticsController::periods() const
{
    const auto period = [](const QString &label, int hours) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("hours"), hours}};
    };
    return {period(QStringLiteral("Today"), 24), period(QStringLiteral("7 days"), 168),
            period(QStringLiteral("30 days"), 720)};
}

void AnalyticsController::setPeriodHours(int hours)
{
    // Zero or negative hours are ignored, so the window always has a positive length.
    if (m_periodHours == hours || hours <= 0)
        return;
    m_periodHours = hours;
    emit periodHoursChanged();
    reload();
}

void AnalyticsController::reload()
{
    // Each call starts a fresh load. An older one still running finds its guard invalid after its
    // await and changes nothing.
    tasks::start(this, load(), lcActivity(), "load the analytics summary");
}

QCoro::Task<> AnalyticsController::load()
{
    m_started = true;
    // The guard keeps this load's generation. Any later load increments m_generation first, so the
    // older guard then reads false.
    const tasks::Guard guard(this, ++m_generation);
    const QDateTime to = m_now();
    // The product is taken in qint64, so large hour counts cannot overflow int. For example, 168
    // hours gives from = to − 604800 seconds.
    const QDateTime from = to.addSecs(-qint64(m_periodHours) * 3600);
    // The label is captured before the await, so the footnote names the workstation that was asked
    // for even if the choice or the list changes while the load runs.
    const QString label = m_vmId.isEmpty() ? QString() : chosenLabel();
    m_loading = true;
    m_error.clear();
    // Clearing the summary here makes loaded() false and hides the old figures while the load
    // runs.
    m_summary.reset();
    emit summaryChanged();

    Services *given = services();
    std::optional<analytics::Summary> answer;
    QString failure;
    try {
        QCoro::Task<analytics::Summary> request =
            analytics::summary(given ? given->api() : nullptr, m_vmId, from, to);
        answer = co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message();
    }
    if (!guard)
        co_return; // a newer load, or the page went
    m_loading = false;
    if (answer) {
        m_summary = std::move(answer);
        m_summaryLabel = label;
    } else {
        // A blank or whitespace-only message falls back to the generic sentence. The summary stays
        // empty, so loaded() is false.
        m_error = failure.trimmed().isEmpty() ? loadFailure : failure;
    }
    // One signal refreshes every summary-derived property at once.
    emit summaryChanged();
}

QString AnalyticsController::totalText() const
{
    return m_summary ? activity::analyticsDuration(m_summary->totalSeconds) : QString();
}

QString AnalyticsController::totalFootnote() const
{
    if (!m_summary)
        return {};
    // An empty label means the fleet was asked for, or the id was not listed when the load began.
    return m_summaryLabel.isEmpty() ? acrossFleet : m_summaryLabel;
}

int AnalyticsController::productiveShare() const
{
    return m_summary ? analytics::share(m_summary->productiveSeconds, m_summary->totalSeconds) : 0;
}

QString AnalyticsController::productiveText() const
{
    return m_summary ? activity::analyticsDuration(m_summary->productiveSeconds) : QString();
}

QString AnalyticsController::productiveTrend() const
{
    // With no summary the share is 0, which gives "down".
    return productiveShare() >= 50 ? QStringLiteral("up") : QStringLiteral("down");
}

int AnalyticsController::unproductiveShare() const
{
    return m_summary ? analytics::share(m_summary->unproductiveSeconds, m_summary->totalSeconds)
                     : 0;
}

QString AnalyticsController::unproductiveText() const
{
    return m_summary ? activity::analyticsDuration(m_summary->unproductiveSeconds) : QString();
}

int AnalyticsController::applicationCount() const
{
    return m_summary ? int(m_summary->topApplications.size()) : 0;
}

QString AnalyticsController::applicationsFootnote() const
{
    if (!m_summary || m_summary->topApplications.isEmpty())
        return QStringLiteral("—");
    return QStringLiteral("Top: ") + m_summary->topApplications.first().name;
}

QVariantList AnalyticsController::splitBars() const
{
    if (!m_summary)
        return {};
    // Each category bar and its percentage are measured against the total, not against the largest
    // category.
    const double total = m_summary->totalSeconds;
    const auto bar = [total](const QString &key, const QString &label, double seconds) {
        const int percent = analytics::share(seconds, total);
        return QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("text"), activity::analyticsDuration(seconds) + QStringLiteral(" · ") +
                                         QString::number(percent) + QLatin1Char('%')},
            {QStringLiteral("fraction"), analytics::barFraction(seconds, total)},
            {QStringLiteral("tone"), analytics::categoryTone(key)}};
    };
    // The order is fixed. The service's Unknown key is shown with the label "Uncategorised".
    return {
        bar(QStringLiteral("Productive"), QStringLiteral("Productive"),
            m_summary->productiveSeconds),
        bar(QStringLiteral("Neutral"), QStringLiteral("Neutral"), m_summary->neutralSeconds),
        bar(QStringLiteral("Unproductive"), QStringLiteral("Unproductive"),
            m_summary->unproductiveSeconds),
        bar(QStringLiteral("Unknown"), QStringLiteral("Uncategorised"), m_summary->unknownSeconds)};
}

QVariantList AnalyticsController::topApplications() const
{
    if (!m_summary)
        return {};
    QVariantList list;
    // The bars are measured against the first application, which is the largest as sent by the
    // service. An empty list yields no bars.
    const double largest =
        m_summary->topApplications.isEmpty() ? 0 : m_summary->topApplications.first().seconds;
    for (const analytics::TopApplication &app : m_summary->topApplications) {
        list.append(QVariantMap{
            {QStringLiteral("name"), app.name},
            {QStringLiteral("text"), activity::analyticsDuration(app.seconds)},
            {QStringLiteral("fraction"), analytics::barFraction(app.seconds, largest)}});
    }
    return list;
}

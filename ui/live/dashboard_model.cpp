/*
 * Drives the dashboard page. A filtering proxy over the fleet model adds card face and gauge
 * roles, and the model object derives figures, insights, the attention list and health from the
 * fleet entries. setFleet wires the fleet's change signals to recompute, which rebuilds each
 * derived value and emits figuresChanged. The search text goes to the proxy and emits
 * matchesChanged. Activity totals for the last week come from a coroutine run through
 * m_activityPoll, and its result is stored only while the guard made from the request counter
 * still holds.
 */
#include "live/dashboard_model.h"

#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/services.h"
#include "core/tasks.h"
#include "live/console_alerts.h"
#include "live/fleet_model.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Gives nothing for an invalid or null variant or one that does not convert, so a missing reading
// stays apart from a real 0.
std::optional<double> optionalNumber(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return value.isValid() && !value.isNull() && ok ? std::optional(number) : std::nullopt;
}

QString isoUtc(const QDateTime &time)
{
    // Converted to UTC first, so the query carries UTC times with milliseconds whatever the
    // input's time spec.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

DashboardMachines::DashboardMachines(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The card's own roles follow the entry they are made from.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // When a row's fleet entry changes, its face and gauge roles change with it; the
                // FaceRole check keeps this slot from reacting to its own re-emission.
                if (roles.contains(FleetModel::EntryRole) && !roles.contains(FaceRole))
                    emit dataChanged(from, to, {FaceRole, CpuGaugeRole, RamGaugeRole});
            });
}

void DashboardMachines::setSearchText(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    // Refilters every row; the early return above skips that work when the text is unchanged.
    invalidateFilter();
}

QVariant DashboardMachines::data(const QModelIndex &index, int role) const
{
    // Gauges are derived on each read from the source's CPU or RAM role: the CPU gauge uses the
    // cpu thresholds, the RAM gauge the card RAM thresholds, and a missing reading passes an empty
    // optional to loadGauge.
    if (role == CpuGaugeRole || role == RamGaugeRole) {
        const QModelIndex source = mapToSource(index);
        const int valueRole = role == CpuGaugeRole ? FleetModel::CpuRole : FleetModel::RamRole;
        const std::optional<double> value = optionalNumber(source.data(valueRole));
        // Cards read RAM against the same thresholds as CPU.
        return role == CpuGaugeRole
                   ? fleet::loadGauge(value, fleet::cpuUpper, fleet::cpuLower).toVariantMap()
                   : fleet::loadGauge(value, fleet::ramCardUpper, fleet::ramCardLower)
                         .toVariantMap();
    }
    if (role == FaceRole) {
        const auto *fleetModel = qobject_cast<const FleetModel *>(sourceModel());
        const int row = mapToSource(index).row();
        // The proxy row is mapped back to the source and bounds-checked against the entries before
        // indexing; otherwise the face is an empty variant.
        if (!fleetModel || row < 0 || row >= fleetModel->entries().size())
            return QVariant();
        return dashboard::cardFace(fleetModel->entries().at(row)).toVariantMap();
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> DashboardMachines::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(CpuGaugeRole, "cpuGauge");
    names.insert(RamGaugeRole, "ramGauge");
    names.insert(FaceRole, "face");
    return names;
}

bool DashboardMachines::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *fleetModel = qobject_cast<const FleetModel *>(sourceModel());
    // Rows past the end of the entries, and every row when the source is not a FleetModel, are
    // hidden.
    if (!fleetModel || sourceRow >= fleetModel->entries().size())
        return false;
    return dashboard::matchesSearch(fleetModel->entries().at(sourceRow), m_search);
}

const QString DashboardModel::activityPath = QStringLiteral("/api/activity/summary");
const QString DashboardModel::activityFailure = QStringLiteral("Failed to load analytics.");

DashboardModel::DashboardModel(QObject *parent)
    : QObject(parent)
    , m_machines(new DashboardMachines(this))
    , m_activityPoll([this] { return fetchActivity(); })
{
    // Resets, inserts, removals and layout changes of the proxy, filtering included, can change
    // the match count.
    const auto matches = [this] { emit matchesChanged(); };
    connect(m_machines, &QAbstractItemModel::modelReset, this, matches);
    connect(m_machines, &QAbstractItemModel::rowsInserted, this, matches);
    connect(m_machines, &QAbstractItemModel::rowsRemoved, this, matches);
    connect(m_machines, &QAbstractItemModel::layoutChanged, this, matches);
    recompute();
}

void DashboardModel::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    // Cuts every connection from the old fleet to this object before wiring the new one, so the
    // old fleet's changes stop triggering recompute.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    m_machines->setSourceModel(fleet);
    if (fleet) {
        const auto update = [this] { recompute(); };
        connect(fleet, &QAbstractItemModel::modelReset, this, update);
        connect(fleet, &QAbstractItemModel::dataChanged, this, update);
        connect(fleet, &QAbstractItemModel::rowsInserted, this, update);
        connect(fleet, &QAbstractItemModel::rowsRemoved, this, update);
    }
    // Runs and signals even for a null fleet, which resets the figures to the empty-fleet values.
    recompute();
    emit fleetChanged();
    emit matchesChanged();
}

void DashboardModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    m_machines->setSearchText(text);
    emit searchTextChanged();
    emit matchesChanged();
}

void DashboardModel::setAdministrator(const QVariantMap &record)
{
    if (m_administrator == record)
        return;
    m_administrator = record;
    emit administratorChanged();
}

QString DashboardModel::greeting() const
{
    return dashboard::greeting(m_administrator.value(QStringLiteral("displayName")).toString());
}

QString DashboardModel::profileName() const
{
    return dashboard::profileName(m_administrator.value(QStringLiteral("displayName")).toString());
}

QString DashboardModel::lastSignInText() const
{
    return dashboard::lastSignInText(
        localDateTime(m_administrator.value(QStringLiteral("lastLoginUtc")).toString()));
}

QString DashboardModel::attentionFootnote() const
{
    return dashboard::attentionFootnote(m_figures.attentionRows.size(), m_figures.connecting);
}

QString DashboardModel::attentionEmptyText() const
{
    return dashboard::attentionEmptyText(m_figures.connecting);
}

QVariantList DashboardModel::attention() const
{
    return m_attention;
}

QString DashboardModel::healthLabel() const
{
    return m_healthLabel;
}

QString DashboardModel::healthTone() const
{
    return m_healthTone;
}

QVariantList DashboardModel::insights() const
{
    QVariantList list;
    for (const dashboard::Insight &insight : m_insights)
        list.append(insight.toVariantMap());
    return list;
}

QString DashboardModel::resultsText() const
{
    return searching() ? dashboard::resultsText(matchCount(), m_searchText) : QString();
}

QString DashboardModel::trackedText() const
{
    // An em dash until activity has loaded; a failed load also leaves it empty.
    return m_activity ? dashboard::hoursMinutesText(m_activity->total) : QStringLiteral("—");
}

QString DashboardModel::productiveText() const
{
    // Zero tracked time shows "no data" rather than a zero duration.
    if (!m_activity || !(m_activity->total > 0))
        return QStringLiteral("no data");
    return dashboard::hoursMinutesText(m_activity->productive);
}

int DashboardModel::focus() const
{
    return m_activity ? dashboard::focusOf(m_activity->productive, m_activity->total) : 0;
}

QVariantList DashboardModel::activityColumns() const
{
    // Without loaded activity the columns are built from a default Activity.
    const Activity a = m_activity.value_or(Activity{});
    struct Column
    {
        const char *label;
        const char *tone;
        double seconds;
    };
    const Column columns[] = {{"Productive", "success", a.productive},
                              {"Neutral", "primary", a.neutral},
                              {"Unprod.", "warning", a.unproductive},
                              {"Unknown", "neutral", a.unknown}};
    // largest starts at 1, so the ratios never divide by zero. Example: 7200, 3600, 0 and 0
    // seconds give ratios 1, 0.5, 0 and 0 and hour texts "2h", "1h", "0h" and "0h".
    double largest = 1;
    for (const Column &column : columns)
        largest = std::max(largest, column.seconds);
    QVariantList list;
    for (const Column &column : columns) {
        const double hours = column.seconds / 3600;
        const QString label = QString::fromLatin1(column.label);
        list.append(QVariantMap{
            {QStringLiteral("label"), label},
            {QStringLiteral("tone"), QString::fromLatin1(column.tone)},
            {QStringLiteral("seconds"), column.seconds},
            {QStringLiteral("hasTime"), column.seconds > 0},
            {QStringLiteral("ratio"), std::max(0.0, column.seconds / largest)},
            {QStringLiteral("hoursText"), QString::number(std::lround(hours)) + QLatin1Char('h')},
            {QStringLiteral("tooltip"),
             label + QStringLiteral(": ") + QString::number(hours, 'f', 1) + QLatin1Char('h')},
        });
    }
    return list;
}

void DashboardModel::loadActivity()
{
    m_activityPoll.request();
}

Services *DashboardModel::services() const
{
    return m_services ? m_services.data() : Services::of(this);
}

QCoro::Task<> DashboardModel::fetchActivity()
{
    // The counter is bumped before the guard is built from it; after the await, the guard decides
    // whether this fetch's result is applied.
    ++m_activityRequest;
    const tasks::Guard guard(this, m_activityRequest);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Asks for the last seven days: 10080 minutes is 7 × 24 × 60, ending now in UTC.
    const QString path =
        activityPath + buildQuery({{QStringLiteral("fromUtc"), isoUtc(now.addSecs(-10080 * 60))},
                                   {QStringLiteral("toUtc"), isoUtc(now)}});
    std::optional<Activity> activity;
    try {
        Services *given = services();
        ApiClient *api = given ? given->api() : nullptr;
        // A missing client goes through the same UserError path as a failed request.
        if (!api)
            throw UserError(activityFailure);
        QCoro::Task<ApiResponse> fetch = api->apiFetch(path);
        const ApiResponse response = co_await std::move(fetch);
        requireSuccess(response, activityFailure);
        const QJsonObject answer = jsonObject(response, activityFailure);
        const auto seconds = [&answer](const char *key) {
            const double value = answer.value(QLatin1String(key)).toDouble();
            // Non-finite, zero or negative values are read as 0, so a bad field never yields a
            // negative column.
            return std::isfinite(value) && value > 0 ? value : 0.0;
        };
        activity = Activity{seconds("totalSeconds"), seconds("productiveSeconds"),
                            seconds("neutralSeconds"), seconds("unproductiveSeconds"),
                            seconds("unknownSeconds")};
    } catch (const UserError &) {
        // The figures stay empty: no tracked time is shown rather than an error.
    }
    // Checked only after the await; when the guard fails, neither the result nor the signal is
    // applied. A failed request that is still current stores the empty result, which clears
    // earlier figures.
    if (!guard)
        co_return;
    m_activity = activity;
    emit activityChanged();
}

QString DashboardModel::dateLine()
{
    return dashboard::dateLine(QDate::currentDate(), QLocale());
}

QString DashboardModel::greetingName(const QString &displayName)
{
    return dashboard::greetingName(displayName);
}

QString DashboardModel::localDateTime(const QString &utc)
{
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    // Empty or unparsable input shows an em dash instead of a local time.
    if (utc.isEmpty() || !time.isValid())
        return QStringLiteral("—");
    return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

void DashboardModel::recompute()
{
    static const QList<FleetEntry> noFleet;
    const QList<FleetEntry> &entries = m_fleet ? m_fleet->entries() : noFleet;
    m_figures = dashboard::figuresOf(entries);
    m_insights = dashboard::fleetInsights(entries);
    m_chip = dashboard::intelligenceChip(entries);
    m_attention.clear();
    // Keeps at most the first six attention rows, in the order figuresOf returned them, each with
    // the card's employee text added.
    for (qsizetype row : std::as_const(m_figures.attentionRows)) {
        if (m_attention.size() == 6)
            break;
        QVariantMap item = entries.at(row).toVariantMap();
        item.insert(QStringLiteral("employeeText"),
                    dashboard::cardFace(entries.at(row)).employeeText);
        m_attention.append(item);
    }
    const alerts::Health health = alerts::fleetHealth(entries);
    // Unlike the pill, a healthy fleet reads "All systems healthy" rather than its VM count; the
    // tone still goes through designTone, so ok is drawn as success.
    m_healthLabel = health.tone == u"ok" ? QStringLiteral("All systems healthy") : health.label;
    m_healthTone = alerts::designTone(health.tone);
    emit figuresChanged();
}

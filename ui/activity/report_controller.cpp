/*
 * Shows one workstation's report for one UTC day and asks the service to generate it. A change of
 * workstation or day goes through restart(), which bumps the generation, clears the report and
 * loads again, but only after the QML component is complete. load() and generateNow() each bump
 * the generation themselves, so the later call wins and the earlier answer is dropped. The clock
 * is injectable, and it sets both today's day and the latest day that may be chosen.
 */
#include "activity/report_controller.h"

#include "activity/activity_format.h"
#include "activity/activity_log.h"
#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"

namespace {

QString reportPath(const QString &vmId, const QDate &day)
{
    // The day goes into the path as an ISO yyyy-MM-dd date.
    return QStringLiteral("/api/vms/") + pathSegment(vmId) + QStringLiteral("/reports/") +
           day.toString(Qt::ISODate);
}

QString generatePath(const QString &vmId)
{
    return QStringLiteral("/api/vms/") + pathSegment(vmId) + QStringLiteral("/reports/generate");
}

QVariantList topRows(const QList<reports::TopItem> &items)
{
    QVariantList rows;
    // Shows at most reports::topShown rows; shorter lists show whole.
    for (const reports::TopItem &item : items.first(std::min(items.size(), reports::topShown)))
        rows.append(
            QVariantMap{{QStringLiteral("name"), item.name},
                        {QStringLiteral("duration"), activity::reportDuration(item.seconds)}});
    return rows;
}

} // namespace

const QString ReportController::loadFailure = QStringLiteral("Failed to load the report.");
const QString ReportController::generateFailure = QStringLiteral("Failed to generate the report.");

ReportController::ReportController(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_day(reports::utcDay(m_now()))
{}

ReportController::~ReportController() = default;

void ReportController::setServices(Services *services)
{
    m_services = services;
}

void ReportController::setClock(Clock now)
{
    m_now = std::move(now);
    // Resets the day to the new clock's today but does not reload.
    m_day = reports::utcDay(m_now());
    emit dayChanged();
}

ApiClient *ReportController::api() const
{
    Services *services = m_services ? m_services.data() : Services::of(this);
    return services ? services->api() : nullptr;
}

void ReportController::setVmId(const QString &vmId)
{
    if (m_vmId == vmId)
        return;
    m_vmId = vmId;
    emit vmIdChanged();
    restart();
}

bool ReportController::setDay(QDate day)
{
    // Refuses invalid dates and days after today in UTC. Choosing the current day again returns
    // true without reloading.
    if (!day.isValid() || day > reports::utcDay(m_now()))
        return false;
    if (day != m_day) {
        m_day = day;
        emit dayChanged();
        restart();
    }
    return true;
}

void ReportController::setDayText(const QString &iso)
{
    if (!setDay(QDate::fromString(iso, Qt::ISODate)))
        emit dayChanged(); // the field goes back to the day kept
}

QString ReportController::latestDay() const
{
    return reports::utcDay(m_now()).toString(Qt::ISODate);
}

void ReportController::restart()
{
    ++m_generation;
    m_loading = false;
    m_generating = false;
    m_error.clear();
    setReport(std::nullopt);
    emit stateChanged();
    // Before componentComplete, changes only reset state; the single load comes from
    // componentComplete.
    if (m_complete)
        reload();
}

void ReportController::classBegin()
{
    m_complete = false;
}

void ReportController::componentComplete()
{
    m_complete = true;
    reload();
}

QString ReportController::generateLabel() const
{
    return reports::generateLabel(m_generating, m_report.has_value());
}

void ReportController::setReport(std::optional<reports::Report> report)
{
    m_report = std::move(report);
    // With no report the split is the default, empty one.
    m_split = m_report ? reports::splitOf(m_report->productiveSeconds, m_report->neutralSeconds,
                                          m_report->unproductiveSeconds, m_report->totalSeconds)
                       : reports::Split{};
    emit reportChanged();
}

QString ReportController::pillText() const
{
    return m_report ? reports::pillText(m_report->model) : QString();
}

QString ReportController::pillTooltip() const
{
    return m_report ? reports::pillTooltip(m_report->model) : QString();
}

QString ReportController::narrative() const
{
    return m_report ? m_report->narrative : QString();
}

QString ReportController::productivityText() const
{
    return m_report ? reports::productivityText(m_report->totalSeconds) : QString();
}

QString ReportController::breaksText() const
{
    return m_report ? reports::breaksText(m_report->breakCount, m_report->breakSeconds) : QString();
}

QVariantList ReportController::topApps() const
{
    return m_report ? topRows(m_report->topApps) : QVariantList();
}

QVariantList ReportController::topSites() const
{
    return m_report ? topRows(m_report->topSites) : QVariantList();
}

QStringList ReportController::tasks() const
{
    return m_report ? m_report->taskHighlights : QStringList();
}

QString ReportController::generatedText() const
{
    return m_report ? reports::generatedText(m_report->generatedUtc) : QString();
}

void ReportController::reload()
{
    tasks::start(this, load(), lcActivity(), "load the report");
}

void ReportController::generate()
{
    tasks::start(this, generateNow(), lcActivity(), "generate the report");
}

QCoro::Task<> ReportController::load()
{
    // With no workstation nothing changes, not even the loading flag.
    if (m_vmId.isEmpty())
        co_return;
    ++m_generation;
    const tasks::Guard guard(this, m_generation);
    m_loading = true;
    m_generating = false;
    m_error.clear();
    emit stateChanged();

    std::optional<reports::Report> report;
    QString failure;
    ApiClient *client = api();
    try {
        // A missing client goes through the same failure path as a failed request.
        if (!client)
            throw UserError(loadFailure);
        QCoro::Task<ApiResponse> request = client->apiFetch(reportPath(m_vmId, m_day));
        const ApiResponse response = co_await std::move(request);
        // No report for this day yet: the day's normal state.
        if (response.status != 404) {
            requireSuccess(response, loadFailure);
            report = reports::readReport(jsonObject(response, loadFailure));
        }
    } catch (const UserError &error) {
        failure = error.message().isEmpty() ? loadFailure : error.message();
    }
    if (!guard)
        co_return;
    m_loading = false;
    // A 404 leaves report empty with no error, so the shown report is cleared rather than marked
    // failed.
    m_error = failure;
    // Any report shown before is replaced, even by none.
    setReport(std::move(report));
    emit stateChanged();
}

QCoro::Task<> ReportController::generateNow()
{
    // A second generate while one runs is ignored, but a load started meanwhile bumps the
    // generation and drops this one's answer.
    if (m_vmId.isEmpty() || m_generating)
        co_return;
    ++m_generation;
    const tasks::Guard guard(this, m_generation);
    m_loading = false;
    m_generating = true;
    m_error.clear();
    emit stateChanged();

    std::optional<reports::Report> report;
    QString failure;
    try {
        QCoro::Task<ApiResponse> request = callService(
            api(), generatePath(m_vmId),
            RequestOptions::json("POST", QJsonObject{{QStringLiteral("date"), dayText()}}),
            generateFailure);
        const ApiResponse response = co_await std::move(request);
        report = reports::readReport(jsonObject(response, generateFailure));
    } catch (const UserError &error) {
        failure = error.message().isEmpty() ? generateFailure : error.message();
    }
    if (!guard)
        co_return;
    m_generating = false;
    m_error = failure;
    // A failed generation keeps what was shown.
    if (report)
        setReport(std::move(report));
    emit stateChanged();
}

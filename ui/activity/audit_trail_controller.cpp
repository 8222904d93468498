/*
 * Holds the Audit Trail tab's state for QML. Every query change goes through setQuery, which emits
 * queryChanged and calls reload; reload starts load only once start() has run. load, loadNames,
 * loadAccount and exportToPath run as tasks behind tasks::Guard checks, stopping there without
 * touching state once the guard fails. rows() rebuilds display maps on each read from the stored
 * events and the two name maps, so names that arrive later relabel the rows already shown when
 * loaded is emitted. Export permission is first set from the token's role, then revised from the
 * own account.
 */
#include "activity/audit_trail_controller.h"

#include "activity/activity_log.h"
#include "activity/audit_rules.h"
#include "core/api_client.h"
#include "core/audit_labels.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "core/token_claims.h"
#include "shell/design/save_as.h"

namespace {

const QString allEventTypes = QStringLiteral("All Event Types");
const QString exportFallback = QStringLiteral("Export failed.");
const QString superAdministrator = QStringLiteral("SuperAdministrator");

// The time of an event in the table: UTC, as the column's header says.
QString utcText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("—");
}

} // namespace

const QString AuditTrailController::namesNoteText = QStringLiteral(
    "Administrator and VM names could not be loaded, so the Actor and VM columns show "
    "identifiers instead. The audit rows themselves are complete and unaffected.");

AuditTrailController::AuditTrailController(QObject *parent)
    : QObject(parent)
{}

AuditTrailController::~AuditTrailController() = default;

ApiClient *AuditTrailController::api() const
{
    // Services given through setServices take precedence; otherwise they are looked up from this
    // object.
    Services *services = m_services ? m_services.data() : Services::of(this);
    return services ? services->api() : nullptr;
}

int AuditTrailController::pages() const
{
    return audit_rules::pageCount(m_total);
}

QString AuditTrailController::footerText() const
{
    return audit_rules::footerText(m_page, m_total);
}

void AuditTrailController::setDraftSearch(const QString &text)
{
    // An unchanged draft emits nothing.
    if (text == m_draft)
        return;
    m_draft = text;
    emit draftSearchChanged();
}

QVariantList AuditTrailController::eventTypeOptions() const
{
    // The first option has an empty value, meaning no type filter.
    QVariantList options{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("label"), allEventTypes}}};
    for (const QString &type : audit_labels::knownTypes())
        options.append(QVariantMap{{QStringLiteral("value"), type},
                                   {QStringLiteral("label"), audit_labels::label(type)}});
    return options;
}

QVariantList AuditTrailController::rows() const
{
    QVariantList rows;
    rows.reserve(m_events.size());
    for (const audit::Event &e : m_events) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), e.id},
            {QStringLiteral("time"), utcText(e.utcTimestamp)},
            {QStringLiteral("event"), audit_rules::eventText(e.eventType, QStringLiteral("—"))},
            {QStringLiteral("administrator"), audit_rules::namedId(e.actorId, m_adminNames)},
            {QStringLiteral("vm"), audit_rules::namedId(e.vmId, m_vmNames)},
            {QStringLiteral("source"), e.sourceAddress && !e.sourceAddress->isEmpty()
                                           ? *e.sourceAddress
                                           : QStringLiteral("—")},
            {QStringLiteral("result"), e.result},
            {QStringLiteral("resultTone"), audit_rules::resultTone(e.result)},
        });
    }
    return rows;
}

QString AuditTrailController::exportFileName() const
{
    // The injected clock lets tests fix the date; otherwise the current UTC time is used.
    return audit_rules::exportFileName(m_clock ? m_clock() : QDateTime::currentDateTimeUtc());
}

void AuditTrailController::start()
{
    // Later calls do nothing, so the names and account are read only once.
    if (m_started)
        return;
    m_started = true;
    // May export: the token's role first, then the own account.
    const std::optional<QString> role =
        api() ? TokenClaims::role(api()->accessToken()) : std::nullopt;
    // A token without a role gives nullopt, which never equals the role, so export starts
    // disallowed.
    m_mayExport = role == superAdministrator;
    emit mayExportChanged();
    tasks::start(this, loadAccount(), lcActivity(), "read the own account");
    tasks::start(this, loadNames(), lcActivity(), "load the names of the audit trail");
    // The VeltraDNS tab (its event log, from the VeltraDNS status and the VeltraDnsViewLogs
    // capability) arrives with the DNS module's views.
    reload();
}

void AuditTrailController::setQuery(int page, QString search, QString eventType)
{
    // A page below 1 is raised to 1.
    m_page = qMax(1, page);
    m_search = std::move(search);
    m_eventType = std::move(eventType);
    emit queryChanged();
    reload();
}

void AuditTrailController::applySearch()
{
    // Only the applied search is trimmed; the draft keeps what was typed.
    setQuery(1, m_draft.trimmed(), m_eventType);
}

void AuditTrailController::chooseResult(const QString &term)
{
    setDraftSearch(term);
    // The draft is set first so the box shows the chosen term along with the new search.
    setQuery(1, term, m_eventType);
}

void AuditTrailController::chooseEventType(const QString &type)
{
    setQuery(1, m_search, type);
}

void AuditTrailController::clear()
{
    setDraftSearch({});
    setQuery(1, {}, {});
}

void AuditTrailController::previousPage()
{
    if (canGoBack())
        setQuery(m_page - 1, m_search, m_eventType);
}

void AuditTrailController::nextPage()
{
    if (canGoOn())
        setQuery(m_page + 1, m_search, m_eventType);
}

void AuditTrailController::reload()
{
    // Before start(), query changes are stored but not loaded.
    if (!m_started)
        return;
    tasks::start(this, load(), lcActivity(), "load audit events");
}

void AuditTrailController::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QCoro::Task<> AuditTrailController::load()
{
    // Taking a new generation is what lets a newer load supersede this one; the guard checks below
    // are where a superseded load stops.
    const tasks::Guard guard(this, ++m_loadGeneration);
    setLoading(true);
    audit::Query query;
    query.page = m_page;
    query.pageSize = audit_rules::pageSize;
    query.search = m_search;
    query.eventType = m_eventType;
    std::optional<audit::Page> answer;
    QString error;
    try {
        QCoro::Task<audit::Page> request = audit::queryEvents(api(), std::move(query));
        answer = co_await std::move(request);
    } catch (const UserError &failure) {
        // A failure without text falls back to the fixed load sentence.
        error = failure.message().isEmpty() ? audit::loadFailure : failure.message();
    }
    if (!guard)
        co_return; // a newer query is under way, or the view went
    if (answer) {
        m_total = answer->totalCount;
        const int last = audit_rules::pageCount(m_total);
        // Example: on page 4, the total drops to 60, so the last page is 3. setQuery(3, …) starts
        // a new load, and this one returns with loading still true for the new load to clear.
        if (m_page > last) {
            // The trail shrank under the page: show the last page instead.
            setQuery(last, m_search, m_eventType);
            co_return;
        }
        m_events = std::move(answer->items);
        m_loadError.clear();
    } else {
        // A failed load empties the rows but keeps the previous total.
        m_events.clear();
        m_loadError = error;
    }
    setLoading(false);
    emit loaded();
}

QCoro::Task<> AuditTrailController::loadNames()
{
    // Uses the lifetime generation rather than the load one, so query changes do not drop the
    // names.
    const tasks::Guard guard(this, m_lifeGeneration);
    ApiClient *client = api();
    // The administrator list is asked for only by a Super Administrator; others see actor ids.
    const bool super = client && TokenClaims::role(client->accessToken()) == superAdministrator;
    bool failed = false;
    if (super) {
        try {
            QCoro::Task<QHash<QString, QString>> reading = audit::administratorNames(client);
            QHash<QString, QString> names = co_await std::move(reading);
            if (!guard)
                co_return;
            m_adminNames = std::move(names);
        } catch (const UserError &) {
            // One list failing still lets the other load; only the combined outcome is reported.
            failed = true;
        }
        if (!guard)
            co_return;
    }
    try {
        QCoro::Task<QHash<QString, QString>> reading = audit::workstationNames(api());
        QHash<QString, QString> names = co_await std::move(reading);
        if (!guard)
            co_return;
        m_vmNames = std::move(names);
    } catch (const UserError &) {
        failed = true;
    }
    if (!guard)
        co_return;
    // True when either list failed, which shows the names note.
    m_namesFailed = failed;
    emit namesChanged();
    emit loaded(); // the rows name what they can now
}

QCoro::Task<> AuditTrailController::loadAccount()
{
    const tasks::Guard guard(this, m_lifeGeneration);
    try {
        QCoro::Task<audit::OwnAccount> reading = audit::ownAccount(api());
        const audit::OwnAccount me = co_await std::move(reading);
        if (!guard)
            co_return;
        // Either the role or the explicit capability allows export.
        const bool may = me.role == superAdministrator || me.canExportLogs;
        if (may != m_mayExport) {
            m_mayExport = may;
            emit mayExportChanged();
        }
    } catch (const UserError &) {
        // The first decision (from the token) stands.
    }
}

void AuditTrailController::exportTo(const QUrl &file)
{
    const QString path = save_as::localPath(file);
    // A non-local URL is reported as an export error without starting a task.
    if (path.isEmpty()) {
        m_exportError = QStringLiteral("Choose a file on this computer to save the export.");
        emit exportChanged();
        return;
    }
    tasks::start(this, exportToPath(path), lcActivity(), "export audit events");
}

QCoro::Task<> AuditTrailController::exportToPath(QString path)
{
    // A second export while one is running is ignored.
    if (m_exporting)
        co_return;
    const tasks::Guard guard(this, m_lifeGeneration);
    m_exporting = true;
    m_exportError.clear();
    m_exportedFile.clear();
    emit exportChanged();
    audit::Query query;
    // The export uses the applied search and type, not the page or the draft.
    query.search = m_search;
    query.eventType = m_eventType;
    QString error;
    try {
        QCoro::Task<qint64> writing = audit::exportToFile(api(), std::move(query), path);
        co_await std::move(writing);
    } catch (const UserError &failure) {
        error = failure.message().isEmpty() ? exportFallback : failure.message();
    }
    if (!guard)
        co_return;
    m_exporting = false;
    m_exportError = error;
    // The saved path is recorded only on success, so a failed export leaves exportedFile empty.
    if (error.isEmpty())
        m_exportedFile = path;
    emit exportChanged();
}

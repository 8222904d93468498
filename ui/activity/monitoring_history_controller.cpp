/*
 * Loads the first page of audit events for one workstation and turns them into rows and two counts
 * for display. Each setVmId or reload bumps a generation, clears the shown events and error, and
 * starts load(). load() drops its answer when the guard's check fails after the await. State
 * separates no workstation (Idle), waiting, failure, an empty page and a filled one. The counts
 * read "…" while loading and "—" after a failure, so neither is mistaken for zero.
 */
#include "activity/monitoring_history_controller.h"

#include "activity/activity_log.h"
#include "activity/audit_rules.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"

#include <QLocale>

#include <algorithm>

namespace {

const QString streamAuthorized = QStringLiteral("StreamAuthorized");
const QString streamDenied = QStringLiteral("StreamDenied");

bool succeeded(const audit::Event &event)
{
    // Case-insensitive, so "success" and "SUCCESS" both count as succeeded.
    return event.result.compare(u"Success", Qt::CaseInsensitive) == 0;
}

} // namespace

const QString MonitoringHistoryController::loadFailure = QStringLiteral("Failed to load activity.");

MonitoringHistoryController::MonitoringHistoryController(QObject *parent)
    : QObject(parent)
{}

ApiClient *MonitoringHistoryController::api() const
{
    Services *services = m_services ? m_services.data() : Services::of(this);
    return services ? services->api() : nullptr;
}

void MonitoringHistoryController::setVmId(const QString &id)
{
    if (id == m_vmId)
        return;
    m_vmId = id;
    emit vmIdChanged();
    reload();
}

void MonitoringHistoryController::reload()
{
    // Bumped before clearing, so the guard of a load still waiting fails its check and its answer
    // is dropped.
    ++m_generation;
    m_events.clear();
    m_error.clear();
    // An empty id stops here as Idle with nothing requested.
    m_state = m_vmId.isEmpty() ? State::Idle : State::Loading;
    emit changed();
    if (!m_vmId.isEmpty())
        tasks::start(this, load(), lcActivity(), "load a monitoring history");
}

QCoro::Task<> MonitoringHistoryController::load()
{
    // Takes the generation reload() set and does not bump it itself, so it has to be started
    // through reload().
    const tasks::Guard guard(this, m_generation);
    audit::Query query;
    query.virtualMachineId = m_vmId;
    query.pageSize = audit_rules::pageSize;
    // An optional page tells a failed request apart from an empty page.
    std::optional<audit::Page> page;
    QString error;
    try {
        QCoro::Task<audit::Page> request = audit::queryEvents(api(), std::move(query));
        page = co_await std::move(request);
    } catch (const UserError &failure) {
        error = failure.message();
    }
    if (!guard)
        co_return;
    if (page) {
        m_events = std::move(page->items);
        m_state = m_events.isEmpty() ? State::Empty : State::Loaded;
    } else {
        // The audit call's own sentence means nothing more here than the drawer's.
        m_error = error.isEmpty() || error == audit::loadFailure ? loadFailure : error;
        m_state = State::Failed;
    }
    emit changed();
}

QVariantList MonitoringHistoryController::events() const
{
    QVariantList list;
    const QLocale locale;
    for (const audit::Event &e : m_events) {
        const QDateTime local = e.utcTimestamp.toLocalTime();
        list.append(QVariantMap{
            {QStringLiteral("id"), e.id},
            {QStringLiteral("label"), audit_rules::eventText(e.eventType, QStringLiteral("Event"))},
            {QStringLiteral("time"), e.utcTimestamp.isValid()
                                         ? locale.toString(local.time(), QLocale::ShortFormat)
                                         : QStringLiteral("—")},
            {QStringLiteral("date"), e.utcTimestamp.isValid()
                                         ? locale.toString(local.date(), QLocale::ShortFormat)
                                         : QStringLiteral("—")},
            {QStringLiteral("source"), e.sourceAddress && !e.sourceAddress->isEmpty()
                                           ? *e.sourceAddress
                                           : QStringLiteral("—")},
            {QStringLiteral("result"), e.result},
            {QStringLiteral("success"), succeeded(e)},
        });
    }
    return list;
}

QString MonitoringHistoryController::sessionsStarted() const
{
    if (m_state == State::Loading)
        return QStringLiteral("…");
    if (m_state == State::Failed)
        return QStringLiteral("—"); // unknown, not none
    // In Idle and Empty states there are no events, so this reads "0".
    return QString::number(std::count_if(m_events.cbegin(), m_events.cend(), [](const auto &e) {
        return e.eventType == streamAuthorized;
    }));
}

QString MonitoringHistoryController::deniedAttempts() const
{
    if (m_state == State::Loading)
        return QStringLiteral("…");
    if (m_state == State::Failed)
        return QStringLiteral("—"); // unknown, not none
    return QString::number(std::count_if(m_events.cbegin(), m_events.cend(), [](const auto &e) {
        // Failed events count as denied whatever their type, and a failed StreamDenied counts
        // once.
        return e.eventType == streamDenied || !succeeded(e);
    }));
}

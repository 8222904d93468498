/*
 * Polls one VM's presence endpoint on a fixed interval while its id is set and its status is
 * connected, and exposes the last reading. Each change of id or status restarts: the generation
 * rises, the reading is cleared and polling resumes only if both conditions hold. A poll that
 * returns after such a restart is dropped through the generation guard, so an old VM's answer
 * never lands on the new one.
 */
#include "live/presence_watcher.h"

#include "core/api_client.h"
#include "core/services.h"
#include "core/tasks.h"

#include <QJsonObject>

namespace {

const QString presenceFailure = QStringLiteral("Failed to load VM presence.");

} // namespace

PresenceWatcher::PresenceWatcher(QObject *parent)
    : QObject(parent)
    , m_poll([this] { return poll(); })
{
    m_poll.setInterval(std::chrono::milliseconds(intervalMs));
}

void PresenceWatcher::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    emit vmIdChanged();
    restart();
}

void PresenceWatcher::setVmStatus(const QString &status)
{
    if (m_vmStatus == status)
        return;
    m_vmStatus = status;
    emit vmStatusChanged();
    restart();
}

bool PresenceWatcher::liveMonitoringActive() const
{
    return m_hasPresence && m_notificationState == u"LiveMonitoringActive";
}

void PresenceWatcher::restart()
{
    // Any poll already in flight becomes stale.
    ++m_generation;
    const bool wasPolling = m_poll.active();
    m_poll.stop();
    // presenceChanged fires only when there was something to clear.
    if (m_hasPresence || m_failed) {
        m_hasPresence = false;
        m_failed = false;
        m_notificationState.clear();
        m_activeViewerCount = 0;
        emit presenceChanged();
    }
    if (!m_vmId.isEmpty() && m_vmStatus == u"connected")
        m_poll.start();
    if (wasPolling != m_poll.active())
        emit pollingChanged();
}

Services *PresenceWatcher::services() const
{
    // Services set explicitly win; otherwise Services::of(this) supplies them.
    return m_services ? m_services.data() : Services::of(this);
}

QCoro::Task<> PresenceWatcher::poll()
{
    Services *given = services();
    ApiClient *api = given ? given->api() : nullptr;
    if (m_vmId.isEmpty() || m_vmStatus != u"connected" || !api)
        co_return;
    const tasks::Guard guard(this, m_generation);
    QJsonObject presence;
    bool ok = true;
    try {
        QCoro::Task<ApiResponse> request =
            api->apiFetch(QStringLiteral("/api/vms/") + m_vmId + QStringLiteral("/presence"));
        const ApiResponse response = co_await std::move(request);
        requireSuccess(response, presenceFailure);
        presence = jsonObject(response, presenceFailure);
    } catch (const UserError &) {
        ok = false;
    }
    // A restart during the request leaves the guard false and the answer is discarded.
    if (!guard)
        co_return;
    if (ok) {
        m_hasPresence = true;
        m_failed = false;
        m_notificationState = presence.value(QLatin1String("notificationState")).toString();
        m_activeViewerCount = presence.value(QLatin1String("activeViewerCount")).toInt();
    } else {
        m_failed = true; // the last presence stays
    }
    emit presenceChanged();
}

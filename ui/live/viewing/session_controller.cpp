/*
 * Holds one workstation's stream ticket and current session id for a viewer window, and sends the
 * session calls through the viewing API functions. requestTicket bumps a generation counter so
 * only the newest request's answer is applied; an older answer that still opened a session gets
 * that session stopped. A new ticket replaces the current session id and stops the session left,
 * while stop, stopOnClose and forgetSession clear the id before anything is sent. recordEvent and
 * changeQuality act on whichever session id is current.
 */
#include "live/viewing/session_controller.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "live/viewing/viewing_api.h"

#include <utility>

namespace {

const QString ticketFailure = QStringLiteral("Not authorized to view this VM.");
const QString notStreaming = QStringLiteral("Not streaming yet.");

} // namespace

SessionController::SessionController(QString vmId, ApiClient *api, QObject *parent)
    : QObject(parent)
    , m_vmId(std::move(vmId))
    , m_api(api)
{}

ApiClient *SessionController::api() const
{
    return m_api;
}

QCoro::Task<> SessionController::requestTicket(std::optional<QString> displayId,
                                               std::optional<QString> qualityMode)
{
    if (m_vmId.isEmpty())
        co_return;
    // Any later requestTicket call increments the generation and makes this answer stale.
    const quint64 generation = ++m_requestGeneration;
    const QPointer<SessionController> self(this);

    // Leaving `authorized` drops the ticket; the current session id stays until a new ticket
    // replaces it, so events can still be recorded on the session being left.
    const bool hadTicket = m_ticket.has_value();
    m_ticket.reset();
    m_error.clear();
    m_state = TicketState::Requesting;
    // ticketChanged fires only when a ticket was actually dropped; ticketStateChanged always
    // fires.
    if (hadTicket)
        emit ticketChanged();
    emit ticketStateChanged();

    // If the ApiClient is destroyed during the await, this pointer becomes null and the later stop
    // sends nothing.
    const QPointer<ApiClient> client(api());
    std::optional<viewing::StreamTicket> ticket;
    QString failure;
    try {
        if (!client)
            throw UserError(ticketFailure);
        QCoro::Task<viewing::StreamTicket> request =
            viewing::requestTicket(*client, m_vmId, std::move(displayId), std::move(qualityMode));
        ticket = co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message();
    }
    if (!self || generation != m_requestGeneration) {
        // Nobody will use the session this answer opened: it ends at once.
        if (ticket)
            tasks::start(self,
                         viewing::stopSession(client, ticket->viewingSessionId,
                                              QString(viewing::stopClosed)),
                         lcViewing(), "stop a session nobody uses");
        co_return;
    }

    if (ticket) {
        // The session being left ends here; events about leaving it were sent before.
        const QString left = std::exchange(m_currentSessionId, ticket->viewingSessionId);
        // If the same id comes back, nothing is stopped; for example, current "a" with new "b"
        // stops "a", but new "a" stops nothing.
        if (!left.isEmpty() && left != m_currentSessionId)
            tasks::start(this, viewing::stopSession(client, left, QString(viewing::stopClosed)),
                         lcViewing(), "stop the session left");
        m_ticket = std::move(ticket);
        m_state = TicketState::Authorized;
        emit ticketChanged();
    } else {
        // An empty or whitespace-only failure text falls back to the fixed text.
        m_error = failure.trimmed().isEmpty() ? ticketFailure : failure;
        m_state = TicketState::Denied;
    }
    emit ticketStateChanged();
}

void SessionController::stop(const QString &reason)
{
    if (m_currentSessionId.isEmpty())
        return;
    // Cleared before the stop starts, so a second stop() finds no id and returns.
    const QString sessionId = std::exchange(m_currentSessionId, QString());
    tasks::start(this, viewing::stopSession(api(), sessionId, reason), lcViewing(),
                 "stop the session");
}

void SessionController::stopOnClose(const QString &reason)
{
    if (m_currentSessionId.isEmpty())
        return;
    const QString sessionId = std::exchange(m_currentSessionId, QString());
    tasks::start(this,
                 viewing::stopSession(api(), sessionId, reason, viewing::StopDelivery::Detached),
                 lcViewing(), "stop the session on close");
}

void SessionController::forgetSession()
{
    m_currentSessionId.clear();
}

void SessionController::recordEvent(const QString &eventType, std::optional<QJsonObject> metadata)
{
    if (m_currentSessionId.isEmpty())
        return;
    // Null once the ApiClient is gone, because m_api is a QPointer.
    ApiClient *client = api();
    if (!client)
        return;
    // Never throws; a failure is a warning only.
    tasks::start(
        this,
        viewing::recordSessionEvent(*client, m_currentSessionId, eventType, std::move(metadata)),
        lcViewing(), "record a session event");
}

QCoro::Task<viewing::AppliedQuality> SessionController::changeQuality(QString qualityMode)
{
    if (m_currentSessionId.isEmpty() || !m_api)
        throw UserError(notStreaming);
    QCoro::Task<viewing::AppliedQuality> change =
        viewing::changeSessionQuality(*api(), m_currentSessionId, std::move(qualityMode));
    co_return co_await std::move(change);
}

#pragma once

#include "live/viewing/viewing_types.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

// The viewer window's side of one workstation's viewing sessions: the ticket request and its
// state, and the calls on the current session (stop, stop on close, events, quality). The
// current session id is forgotten before a stop is sent, so a session is stopped at most once.
class SessionController : public QObject
{
    Q_OBJECT

public:
    enum class TicketState { Idle, Requesting, Authorized, Denied };
    Q_ENUM(TicketState)

    // Calls go to `api` (its owner's; without one every ticket is refused).
    SessionController(QString vmId, ApiClient *api, QObject *parent = nullptr);

    QString vmId() const { return m_vmId; }
    TicketState ticketState() const { return m_state; }
    // The ticket while authorised.
    const std::optional<viewing::StreamTicket> &ticket() const { return m_ticket; }
    // Why the ticket was refused (while denied).
    QString error() const { return m_error; }
    // The session that is current: set by a ticket, cleared by a stop or by forgetSession().
    QString currentSessionId() const { return m_currentSessionId; }

    // Requests a new ticket (nothing without a workstation id). A newer request makes the
    // answer of an older one count for nothing.
    [[nodiscard]] QCoro::Task<> requestTicket(std::optional<QString> displayId = {},
                                              std::optional<QString> qualityMode = {});
    // Forgets the current session and stops it on the service (failure ignored).
    void stop(const QString &reason);
    // The same, sent so that it completes while the window closes.
    void stopOnClose(const QString &reason = QStringLiteral("Closed"));
    // The service ended the current session: forget it without stopping it.
    void forgetSession();
    // Records an event on the current session (nothing without one; failures only warn).
    void recordEvent(const QString &eventType, std::optional<QJsonObject> metadata = {});
    // Changes the current session's quality; throws UserError "Not streaming yet." without a
    // session, else the service's text.
    [[nodiscard]] QCoro::Task<viewing::AppliedQuality> changeQuality(QString qualityMode);

signals:
    void ticketStateChanged();
    // A new ticket arrived (or the ticket was dropped).
    void ticketChanged();

private:
    ApiClient *api() const;

    QString m_vmId;
    QPointer<ApiClient> m_api;
    TicketState m_state = TicketState::Idle;
    std::optional<viewing::StreamTicket> m_ticket;
    QString m_error;
    QString m_currentSessionId;
    quint64 m_requestGeneration = 0;
};

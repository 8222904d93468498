#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QHttpServer;
class QWebSocket;

namespace sim {

class Router;
class SessionService;

// A failure a hub method reports to its caller; the text reaches the client.
class HubError : public std::runtime_error
{
public:
    explicit HubError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Who is on the other end of a hub connection.
struct HubCaller
{
    QString connectionId;
    QString administratorId;
    QString organizationId; // empty: not tied to one organisation
    QString role;
};

// The monitor hub at /hubs/monitor: the SignalR hub protocol, JSON encoding, WebSocket
// transport, on the service's own port. Negotiation needs an administrator bearer token (header);
// the WebSocket takes it from the header or the `access_token` query key, and it must be the
// administrator who negotiated. Which connections an event published for an organisation
// reaches is decided per event by the audience rule (setAudience), so an administrator placed in
// another organisation stops receiving the old one's events at once; without a rule an event
// reaches the connections of its organisation and those tied to none.
class MonitorHub : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1String path{"/hubs/monitor"};

    struct Timing
    {
        std::chrono::milliseconds keepAliveInterval{15000}; // ping after this much silence
        std::chrono::milliseconds clientTimeout{30000};     // drop a client unheard this long
        std::chrono::milliseconds handshakeTimeout{15000};
        std::chrono::milliseconds negotiationLifetime{
            60000}; // a negotiated id unused this long expires
    };

    // Returns the method's result (null for none); throws HubError to fail the call.
    using Method = std::function<QJsonValue(const HubCaller &caller, const QJsonArray &arguments)>;
    // Whether an event of the organisation (empty: of a workstation of none) goes to the caller.
    using Audience = std::function<bool(const HubCaller &caller, const QString &organizationId)>;

    explicit MonitorHub(SessionService &sessions, QObject *parent = nullptr);
    ~MonitorHub() override;

    // Adds negotiation to the router and the WebSocket endpoint to the server.
    void install(QHttpServer &server, Router &router);
    void setTiming(Timing timing) { m_timing = timing; }
    void setAudience(Audience audience) { m_audience = std::move(audience); }

    // A method clients may invoke; names compare without regard to case. `argumentCount` is
    // how many arguments the method takes.
    void addMethod(const QString &name, int argumentCount, Method method);

    // Sends an event to every connection of the organisation (see above). Answers how many
    // connections it reached.
    int publish(const QString &organizationId, const QString &target, const QJsonArray &arguments);
    int publishVmStatusChanged(const QString &organizationId, const QJsonObject &change)
    {
        return publish(organizationId, QStringLiteral("VmStatusChanged"), {change});
    }
    int publishBreakChanged(const QString &organizationId, const QJsonObject &event)
    {
        return publish(organizationId, QStringLiteral("BreakChanged"), {event});
    }

    // Sends an event to one connection. False when that connection is not open (closed, or
    // still before its handshake).
    bool sendTo(const QString &connectionId, const QString &target, const QJsonArray &arguments);

    // Connections that completed the handshake.
    int connectionCount() const;
    // Ends every connection with a close message (error text may be empty).
    int closeAll(const QString &error, bool allowReconnect);
    // Ends every connection abruptly, as a failing network would.
    int dropAll();
    // Ends every connection of one administrator (and forgets the ones still negotiating), with
    // a close message that does not invite a reconnect. Answers how many it closed.
    int closeAdministrator(const QString &administratorId, const QString &error);

signals:
    void connectionOpened(const QString &connectionId);
    // A connection that completed its handshake ended, for whatever reason.
    void connectionClosed(const QString &connectionId);
    // An event went out through publish(), whether or not a connection received it.
    void published(const QString &organizationId, const QString &target,
                   const QJsonArray &arguments);

private:
    struct Negotiated
    {
        HubCaller caller;
        QElapsedTimer age;
    };
    struct Peer;

    void onNewSocket(QHttpServer &server);
    void onText(Peer &peer, const QString &text);
    bool handleHandshake(Peer &peer, const QByteArray &record);
    bool handleMessage(Peer &peer, const QByteArray &record);
    void invoke(Peer &peer, const QJsonObject &message);
    void send(Peer &peer, const QJsonObject &message);
    void closeWithError(Peer &peer, const QString &error, bool allowReconnect);
    void forget(const QString &connectionId);
    void expireNegotiations();

    SessionService &m_sessions;
    Timing m_timing;
    QHash<QString, Negotiated> m_negotiated;          // by connection token, until the socket comes
    QHash<QString, HubCaller> m_upgrading;            // by connection token, accepted upgrades
    QHash<QString, QString> m_refusedUpgrades;        // by connection token: why it was refused
    QHash<QString, std::shared_ptr<Peer>> m_peers;    // by connection id
    QHash<QString, std::pair<int, Method>> m_methods; // by lower-case name
    Audience m_audience;
};

} // namespace sim

#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class ApiClient;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebSocket;

Q_DECLARE_LOGGING_CATEGORY(lcHub)

// A client of a service hub spoken with the SignalR hub protocol in its JSON encoding over the
// WebSocket transport (negotiate version 1, streams not supported). It is what the live status
// feed and every viewing session talk to the monitor hub with; each user owns its own
// connection.
//
// Lifetime of a connection: start() negotiates, opens the WebSocket and exchanges the handshake.
// Once connected, a lost connection (socket closed, a frame that is not valid JSON, server
// silent for the server time-out, a close message that allows reconnecting) is retried after
// each of the reconnect delays in turn, with a fresh access token each time; when the last
// retry fails the connection closes for good. stop() ends it at any point; a start() still in
// progress then fails. Everything happens on the thread the object lives on.
class HubConnection : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Disconnected,
        Connecting,
        Connected,
        Reconnecting,
    };
    Q_ENUM(State)

    // Timing of the protocol. Tests shorten it; the defaults are the protocol's own.
    struct Timing
    {
        std::chrono::milliseconds keepAliveInterval{15000}; // a ping after this much silence
        std::chrono::milliseconds serverTimeout{30000};     // lost after this long unheard
        std::chrono::milliseconds handshakeTimeout{15000};
        // Wait before each reconnect attempt; empty: no automatic reconnect.
        QList<std::chrono::milliseconds> reconnectDelays{
            std::chrono::milliseconds(0), std::chrono::milliseconds(2000),
            std::chrono::milliseconds(10000), std::chrono::milliseconds(30000)};
        // A negotiation on which no byte moved for this long fails.
        std::chrono::milliseconds negotiateInactivity{60000};
    };

    // The longest hub message (and WebSocket frame) accepted: the socket refuses a longer one
    // before reading it, and the connection is then lost and retried like after any invalid
    // message.
    static constexpr qint64 maxMessageBytes = qint64(16) << 20;
    // The longest negotiation answer accepted.
    static constexpr qint64 maxNegotiateBytes = qint64(1) << 20;

    // Asked for the access token before every connection attempt; an empty text sends none.
    using TokenFactory = std::function<QCoro::Task<QString>()>;
    // Receives the arguments of a server-to-client invocation.
    using Handler = std::function<void(const QJsonArray &arguments)>;

    // `hubUrl` is the hub's absolute http(s) address, e.g. "https://host/hubs/monitor".
    explicit HubConnection(QUrl hubUrl, TokenFactory tokenFactory = {}, QObject *parent = nullptr);
    ~HubConnection() override;

    // A connection to `hubPath` ("/hubs/monitor") of the service `api` talks to, authenticated
    // with the administrator's access token it holds at each attempt (none once it is gone).
    static HubConnection *forService(ApiClient *api, const QString &hubPath,
                                     QObject *parent = nullptr);

    void setTiming(Timing timing) { m_timing = std::move(timing); }
    const Timing &timing() const { return m_timing; }

    QUrl hubUrl() const { return m_hubUrl; }
    State state() const { return m_state; }
    // The id the server gave the current connection; empty when not connected.
    QString connectionId() const { return m_connectionId; }

    // Registers a handler for a server-to-client invocation (names compare without regard to
    // case, as the protocol's clients do). Several handlers may share a name; they run in
    // registration order. Invocations of names without a handler are ignored.
    void on(const QString &target, Handler handler);
    // Removes every handler of the name.
    void off(const QString &target);

    // Connects. Throws UserError when negotiation, the WebSocket or the handshake fails, when
    // the connection is not disconnected, or when stop() (or the object's end) comes first.
    [[nodiscard]] QCoro::Task<> start();

    // Ends the connection now: a connection still starting fails its start(), calls waiting
    // for completion fail, a pending reconnect is abandoned. closed() follows unless the
    // connection was still starting. Does nothing when already disconnected.
    void stop();

    // Calls a hub method and returns its result (null when it returns none). Throws UserError
    // with the server's error text when the method fails, or when the connection is not
    // connected or is lost before the answer.
    [[nodiscard]] QCoro::Task<QJsonValue> invoke(QString target, QJsonArray arguments = {});

    // Calls a hub method without waiting for or receiving a result. Throws UserError when the
    // connection is not connected.
    void send(const QString &target, const QJsonArray &arguments = {});

signals:
    void stateChanged(HubConnection::State state);
    // The connection was lost and is being retried; `error` says why it was lost.
    void reconnecting(const QString &error);
    // A retry succeeded; the server gave the connection a new id.
    void reconnected(const QString &connectionId);
    // The connection ended for good: stopped (no error), or lost and not recovered.
    void closed(const QString &error);

private:
    struct Pending;
    struct Negotiation;
    enum class Phase { Idle, Opening, Handshaking, Open };

    [[nodiscard]] QCoro::Task<> connectOnce(quint64 generation);
    [[nodiscard]] QCoro::Task<Negotiation> negotiate(quint64 generation, QString token);
    [[nodiscard]] QCoro::Task<> reconnect(quint64 generation, QString error);
    static void ensureCurrent(const QPointer<HubConnection> &self, quint64 generation);
    std::shared_ptr<Pending> beginStep();
    void failStep(const QString &error);

    void onSocketConnected();
    void onSocketClosed();
    void onTextMessage(const QString &message);
    void onKeepAlive();
    void onServerTimeout();
    bool handleHandshakeResponse(const QByteArray &record);
    bool handleMessage(const QByteArray &record);
    bool dispatchInvocation(const QJsonObject &message);
    void finishConnecting();

    void sendRecord(const QJsonObject &message);
    void connectionLost(const QString &error, bool allowReconnect = true);
    void discardTransport(bool sendClose);
    void failPendingCalls(const QString &error);
    void setState(State state);

    QUrl m_hubUrl;
    TokenFactory m_tokenFactory;
    Timing m_timing;
    State m_state = State::Disconnected;
    quint64 m_generation = 0; // bumped by stop(): work of an older generation gives up
    QString m_connectionId;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_negotiateReply;
    QWebSocket *m_socket = nullptr;
    Phase m_phase = Phase::Idle;
    QByteArray m_receiveBuffer;
    QTimer *m_keepAlive;
    QTimer *m_serverTimeout;
    std::shared_ptr<Pending> m_step;           // what the current connect attempt waits for
    QHash<QString, QList<Handler>> m_handlers; // keyed by lower-case name
    QHash<QString, std::shared_ptr<Pending>> m_pendingCalls;
    quint64 m_nextInvocationId = 0;
};

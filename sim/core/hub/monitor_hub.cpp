/*
 * Serves the monitor hub. An administrator first negotiates over HTTP and receives a connection
 * token, then opens a WebSocket that carries the token in the `id` query key, and after a JSON
 * handshake both sides exchange JSON records, each ended by a separator. A token passes through
 * three tables in order: m_negotiated after negotiation (until negotiationLifetime runs out),
 * m_upgrading once the upgrade request is authorised, and m_peers, keyed by connection id, once
 * the socket arrives. A refused upgrade leaves its reason in m_refusedUpgrades, so the socket can
 * be closed with it. Each Peer is owned by a shared_ptr in m_peers, while socket slots hold only
 * weak pointers, and per-peer timers ping after silence and abort a client that stays quiet or
 * never completes the handshake.
 */
#include "core/hub/monitor_hub.h"

#include "core/auth/crypto.h"
#include "core/auth/sessions.h"
#include "core/http/api_failure.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_log.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace sim {

namespace {

// Ends every record in both directions; onText splits incoming text on it, and encode appends it.
constexpr char recordSeparator = '\x1e';
// This is 1 MiB (1024 × 1024 bytes); an unterminated remainder larger than this closes the
// connection.
constexpr qsizetype maxRecordBytes = 1024 * 1024;

namespace message_type {
// These are the codes carried in each record's type field; handleMessage dispatches on them and
// closes the connection on any code not listed here.
constexpr int invocation = 1;
constexpr int streamInvocation = 4;
constexpr int completion = 3;
constexpr int ping = 6;
constexpr int close = 7;
constexpr int ack = 8;
constexpr int sequence = 9;
} // namespace message_type

// Serialises one message compactly and appends the separator so the receiver can split the stream;
// an empty object gives the handshake's success answer.
QByteArray encode(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + recordSeparator;
}

// Fails an invocation; it carries the caller's invocationId so the client can match it, and an
// error text in place of a result.
QJsonObject completionError(const QString &invocationId, const QString &error)
{
    return {{QStringLiteral("type"), message_type::completion},
            {QStringLiteral("invocationId"), invocationId},
            {QStringLiteral("error"), error}};
}

// The bearer token of a hub request: the Authorization header, else the access_token query key
// (browsers cannot put headers on a WebSocket).
QByteArray bearerOf(const QHttpServerRequest &request)
{
    // A present header is returned as it is, scheme included.
    const QByteArray header = request.value("Authorization");
    if (!header.isEmpty())
        return header;
    const QString token =
        QUrlQuery(request.url()).queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    // Wraps the query token in the header's form so both sources reach authentication in the same
    // shape; a missing key gives an empty array.
    return token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8();
}

// Answers a plain HTTP request with the failure's status and body, consuming the responder.
void writeFailure(QHttpServerResponder &responder, const ApiFailure &failure)
{
    QHttpServerResponse response = http::failure(failure);
    response.write(std::move(responder));
}

} // namespace

// Holds the state of one accepted socket. buffer keeps text not yet ended by a separator, and
// handshakeDone switches onText from handshake to message handling and gates publish, sendTo and
// pings. Both timers are children of the socket and go with it.
struct MonitorHub::Peer
{
    HubCaller caller;
    QWebSocket *socket = nullptr;
    QByteArray buffer;
    bool handshakeDone = false;
    QTimer *keepAlive = nullptr;
    QTimer *timeout = nullptr;
};

MonitorHub::MonitorHub(SessionService &sessions, QObject *parent)
    : QObject(parent)
    , m_sessions(sessions)
{}

// Disconnecting from this first keeps the disconnected slot from calling forget on a hub being
// destroyed; abort then drops the connection without a closing handshake.
MonitorHub::~MonitorHub()
{
    for (const std::shared_ptr<Peer> &peer : std::as_const(m_peers)) {
        if (peer->socket) {
            peer->socket->disconnect(this);
            peer->socket->abort();
            delete peer->socket;
        }
    }
}

void MonitorHub::install(QHttpServer &server, Router &router)
{
    router.add(
        Router::Method::Post, QString(path) + QStringLiteral("/negotiate"),
        Router::Access::Administrator, [this](ApiRequest &request) {
            // Each negotiation first drops stale entries so abandoned ones do not pile up.
            expireNegotiations();
            const AdminPrincipal &admin = request.requireAdmin();
            Negotiated negotiated;
            // The connection id is a fresh random token, and the caller records the administrator
            // and organisation that later decide who may upgrade and which events the connection
            // receives.
            negotiated.caller = {crypto::randomToken(16), admin.administrator.id,
                                 admin.administrator.organizationId, admin.administrator.role};
            negotiated.age.start();
            // negotiateVersion 1 or higher gets a separate connectionToken; absent, 0 or
            // non-numeric values get version 0.
            const bool version1 =
                request.query().queryItemValue(QStringLiteral("negotiateVersion")).toInt() >= 1;
            // Version 0 clients connect with the id itself.
            const QString token =
                version1 ? crypto::randomToken(16) : negotiated.caller.connectionId;
            // Only the WebSocket transport is offered; binary frames are still closed with an
            // error once connected.
            QJsonObject answer{
                {QStringLiteral("negotiateVersion"), version1 ? 1 : 0},
                {QStringLiteral("connectionId"), negotiated.caller.connectionId},
                {QStringLiteral("availableTransports"),
                 QJsonArray{
                     QJsonObject{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                 {QStringLiteral("transferFormats"),
                                  QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}}}}};
            if (version1)
                answer.insert(QStringLiteral("connectionToken"), token);
            // The entry is keyed by the token the client will send as `id`, which for version 0 is
            // the connection id itself.
            m_negotiated.insert(token, std::move(negotiated));
            return http::json(answer);
        });

    // The upgrade goes to the WebSocket side only when this route writes nothing, so a refusal
    // cannot be an HTTP status here: it is noted, and the socket is closed with the reason as
    // soon as it opens.
    server.route(QString(path), [this](const QHttpServerRequest &request,
                                       QHttpServerResponder &&responder) {
        // A request without Upgrade gets an ordinary 400, and because a response is written it is
        // not handed to the WebSocket side.
        if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
            writeFailure(responder, ApiFailure(ApiFailure::Status::BadRequest,
                                               QStringLiteral("Connect with a WebSocket after "
                                                              "negotiating."),
                                               QStringLiteral("websocket_required")));
            return;
        }
        // Expiring here means a token older than the lifetime is not found and is refused.
        expireNegotiations();
        const QString token =
            QUrlQuery(request.url()).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        try {
            // Any ApiFailure from authentication or from the checks below is recorded as a refusal
            // instead of being answered.
            const AdminPrincipal admin = m_sessions.authenticateAdministrator(bearerOf(request));
            const auto negotiated = m_negotiated.constFind(token);
            if (token.isEmpty() || negotiated == m_negotiated.constEnd())
                throw ApiFailure(ApiFailure::Status::NotFound,
                                 QStringLiteral("No connection with that ID."));
            if (negotiated->caller.administratorId != admin.administrator.id)
                throw ApiFailure(ApiFailure::Status::Forbidden,
                                 QStringLiteral("The connection belongs to someone else."));
            // The token is single-use: it moves from negotiated to upgrading, so a second upgrade
            // with it finds nothing.
            m_upgrading.insert(token, negotiated->caller);
            m_negotiated.remove(token);
            qCInfo(lcSimHttp).noquote() << "GET" << path << "-> WebSocket";
        } catch (const ApiFailure &failure) {
            qCInfo(lcSimHttp).noquote() << "GET" << path << "-> refused:" << failure.message();
            // Nothing has been written, so the upgrade still proceeds, and onNewSocket later finds
            // this reason under the same token.
            m_refusedUpgrades.insert(token, failure.message());
        }
    });
    // Each hand-over of sockets triggers onNewSocket, which drains every pending one.
    connect(&server, &QHttpServer::newWebSocketConnection, this,
            [this, &server] { onNewSocket(server); });
}

void MonitorHub::addMethod(const QString &name, int argumentCount, Method method)
{
    // invoke also lowercases the target, so "GetState" and "getstate" reach the same method;
    // adding a name that differs only by case replaces the earlier method.
    m_methods.insert(name.toLower(), {argumentCount, std::move(method)});
}

int MonitorHub::publish(const QString &organizationId, const QString &target,
                        const QJsonArray &arguments)
{
    const QJsonObject message{{QStringLiteral("type"), message_type::invocation},
                              {QStringLiteral("target"), target},
                              {QStringLiteral("arguments"), arguments}};
    int reached = 0;
    // Iterates a copy, so the loop does not depend on m_peers staying unchanged while messages go
    // out.
    for (const std::shared_ptr<Peer> &peer : QList(m_peers.values())) {
        if (!peer->handshakeDone || !peer->socket)
            continue;
        // Without a rule, an event for organisation A reaches callers of A and callers with an
        // empty organisationId, but not callers of B.
        const bool reaches = m_audience ? m_audience(peer->caller, organizationId)
                                        : (peer->caller.organizationId.isEmpty() ||
                                           peer->caller.organizationId == organizationId);
        if (!reaches)
            continue;
        send(*peer, message);
        ++reached;
    }
    // Emitted even when reached is 0.
    emit published(organizationId, target, arguments);
    return reached;
}

bool MonitorHub::sendTo(const QString &connectionId, const QString &target,
                        const QJsonArray &arguments)
{
    // An unknown id gives a null pointer; only a handshaken peer with a connected socket counts.
    const std::shared_ptr<Peer> peer = m_peers.value(connectionId);
    if (!peer || !peer->handshakeDone || !peer->socket ||
        peer->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    send(*peer, {{QStringLiteral("type"), message_type::invocation},
                 {QStringLiteral("target"), target},
                 {QStringLiteral("arguments"), arguments}});
    return true;
}

int MonitorHub::connectionCount() const
{
    int count = 0;
    // Sockets still before their handshake are in m_peers but are not counted.
    for (const std::shared_ptr<Peer> &peer : m_peers)
        count += peer->handshakeDone ? 1 : 0;
    return count;
}

int MonitorHub::closeAll(const QString &error, bool allowReconnect)
{
    // Snapshot first, because closing leads through disconnected to forget, which removes peers;
    // the returned count includes sockets still in their handshake, which get no close message.
    const QList<std::shared_ptr<Peer>> peers = m_peers.values();
    for (const std::shared_ptr<Peer> &peer : peers)
        closeWithError(*peer, error, allowReconnect);
    return static_cast<int>(peers.size());
}

int MonitorHub::dropAll()
{
    // Aborting sends no close message; forget follows from the disconnected signal.
    const QList<std::shared_ptr<Peer>> peers = m_peers.values();
    for (const std::shared_ptr<Peer> &peer : peers) {
        if (peer->socket)
            peer->socket->abort();
    }
    return static_cast<int>(peers.size());
}

int MonitorHub::closeAdministrator(const QString &administratorId, const QString &error)
{
    // Pending negotiations and accepted upgrades of the administrator go too, so a socket arriving
    // later with their token is refused.
    for (auto it = m_negotiated.begin(); it != m_negotiated.end();) {
        if (it->caller.administratorId == administratorId)
            it = m_negotiated.erase(it);
        else
            ++it;
    }
    for (auto it = m_upgrading.begin(); it != m_upgrading.end();) {
        if (it->administratorId == administratorId)
            it = m_upgrading.erase(it);
        else
            ++it;
    }
    int closed = 0;
    for (const std::shared_ptr<Peer> &peer : QList(m_peers.values())) {
        if (peer->caller.administratorId != administratorId)
            continue;
        // Passing false means the close message does not invite the client to reconnect.
        closeWithError(*peer, error, false);
        ++closed;
    }
    return closed;
}

void MonitorHub::onNewSocket(QHttpServer &server)
{
    // release takes ownership from the server, and the loop ends when no socket is pending.
    while (QWebSocket *socket = server.nextPendingWebSocketConnection().release()) {
        const QString token = QUrlQuery(socket->requestUrl())
                                  .queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        const auto accepted = m_upgrading.constFind(token);
        // A token never accepted (refused, expired or unknown) still arrives as a socket; take
        // both reads and removes the recorded reason.
        if (token.isEmpty() || accepted == m_upgrading.constEnd()) {
            const QString reason = m_refusedUpgrades.take(token);
            socket->setParent(this);
            // No Peer owns this socket, so it deletes itself once closed.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // Closed from the event loop: closing inside the hand-over trips the socket's own
            // pending read.
            QTimer::singleShot(0, socket, [socket, reason] {
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                              reason.isEmpty() ? QStringLiteral("No connection with that ID.")
                                               : reason);
            });
            continue;
        }
        auto peer = std::make_shared<Peer>();
        // Erasing the entry consumes it, giving one socket per accepted upgrade.
        peer->caller = *accepted;
        m_upgrading.erase(accepted);
        peer->socket = socket;
        socket->setParent(this);
        // Parenting the timers to the socket ties their lifetime to it.
        peer->keepAlive = new QTimer(socket);
        peer->keepAlive->setSingleShot(true);
        peer->timeout = new QTimer(socket);
        peer->timeout->setSingleShot(true);
        // The peer is in m_peers now, but handshakeDone is false, so publish and sendTo skip it
        // until the handshake.
        m_peers.insert(peer->caller.connectionId, peer);

        const QString id = peer->caller.connectionId;
        // Slots capture a weak pointer, so a signal arriving after forget removed the peer finds
        // nothing and does nothing.
        const std::weak_ptr<Peer> weak = peer;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, weak](const QString &text) {
            if (const std::shared_ptr<Peer> held = weak.lock())
                onText(*held, text);
        });
        // Only text frames are accepted; any binary frame closes the connection with reconnect
        // allowed.
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, weak](const QByteArray &) {
            if (const std::shared_ptr<Peer> held = weak.lock())
                closeWithError(*held, QStringLiteral("Connection closed with an error."), true);
        });
        // Captures the id rather than the peer because forget looks the peer up and takes it out
        // of m_peers.
        connect(socket, &QWebSocket::disconnected, this, [this, id] { forget(id); });
        // send restarts this timer on every message after the handshake, so pings go out only
        // after keepAliveInterval of silence.
        connect(peer->keepAlive, &QTimer::timeout, this, [this, weak] {
            if (const std::shared_ptr<Peer> held = weak.lock())
                send(*held, {{QStringLiteral("type"), message_type::ping}});
        });
        connect(peer->timeout, &QTimer::timeout, this, [weak] {
            // The handshake never came, or the client went silent.
            const std::shared_ptr<Peer> held = weak.lock();
            if (held && held->socket)
                held->socket->abort();
        });
        // Before the handshake only this deadline runs; handleHandshake replaces it with
        // clientTimeout.
        peer->timeout->start(m_timing.handshakeTimeout);
    }
}

void MonitorHub::onText(Peer &peer, const QString &text)
{
    if (!peer.socket)
        return;
    // Any text from a handshaken client resets the silence deadline.
    if (peer.handshakeDone)
        peer.timeout->start(m_timing.clientTimeout);
    peer.buffer += text.toUtf8();
    // The caller holds the peer, so it outlives a close that happens on the way.
    const QPointer<QWebSocket> socket(peer.socket);
    for (;;) {
        // For one frame holding two records and half a third, the loop handles the two and leaves
        // the half in buffer for the next frame.
        const qsizetype end = peer.buffer.indexOf(recordSeparator);
        if (end < 0)
            break;
        const QByteArray record = peer.buffer.left(end);
        peer.buffer.remove(0, end + 1);
        // The first record is the handshake and later ones are hub messages; a false result means
        // the connection is ending, so the rest of the buffer is dropped.
        const bool goOn =
            peer.handshakeDone ? handleMessage(peer, record) : handleHandshake(peer, record);
        if (!goOn || !socket || !m_peers.contains(peer.caller.connectionId))
            return;
    }
    // Only the unterminated remainder is measured, so a record split over many frames is refused
    // once it grows past the limit, without a reconnect invitation.
    if (peer.buffer.size() > maxRecordBytes)
        closeWithError(peer, QStringLiteral("Connection closed with an error."), false);
}

bool MonitorHub::handleHandshake(Peer &peer, const QByteArray &record)
{
    // A record that is not a JSON object yields an empty object and fails the first check.
    const QJsonObject request = QJsonDocument::fromJson(record).object();
    const QString protocol = request.value(QLatin1String("protocol")).toString();
    const QJsonValue version = request.value(QLatin1String("version"));
    QString error;
    // The checks run in order: a protocol and a numeric version are present, the protocol is json,
    // and the version is 1. For example, {"protocol":"json","version":2} fails at the third check,
    // with 2 in the message.
    if (protocol.isEmpty() || !version.isDouble())
        error = QStringLiteral("The handshake request is not valid.");
    else if (protocol != QLatin1String("json"))
        error = QStringLiteral("The protocol '%1' is not supported.").arg(protocol);
    else if (version.toInt() != 1)
        error = QStringLiteral("The server does not support version %1 of the 'json' protocol.")
                    .arg(version.toInt());
    if (!error.isEmpty()) {
        // The error goes out as a handshake answer before the close so the client can read why.
        peer.socket->sendTextMessage(QString::fromUtf8(encode({{QStringLiteral("error"), error}})));
        peer.socket->close(QWebSocketProtocol::CloseCodeProtocolError, error);
        return false;
    }
    peer.handshakeDone = true;
    peer.socket->sendTextMessage(QString::fromUtf8(encode(QJsonObject())));
    // From here the connection is live: keep-alive starts and clientTimeout replaces the handshake
    // deadline.
    peer.keepAlive->start(m_timing.keepAliveInterval);
    peer.timeout->start(m_timing.clientTimeout);
    qCInfo(lcSim).noquote() << "hub connection" << peer.caller.connectionId << "opened";
    emit connectionOpened(peer.caller.connectionId);
    return true;
}

bool MonitorHub::handleMessage(Peer &peer, const QByteArray &record)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(record, &parseError);
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QLatin1String("type"));
    // Malformed JSON, a non-object or a missing numeric type all close the connection with
    // reconnect allowed.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !type.isDouble()) {
        closeWithError(peer, QStringLiteral("Connection closed with an error."), true);
        return false;
    }
    switch (type.toInt()) {
    case message_type::invocation:
        // Arguments may be absent, and invoke then reads them as an empty array.
        if (!message.value(QLatin1String("target")).isString() ||
            !(message.value(QLatin1String("arguments")).isArray() ||
              message.value(QLatin1String("arguments")).isUndefined())) {
            closeWithError(peer, QStringLiteral("Connection closed with an error."), true);
            return false;
        }
        invoke(peer, message);
        return true;
    // Streaming is not served; the caller gets a failing completion under its invocation id, and
    // the connection stays open.
    case message_type::streamInvocation: {
        const QString id = message.value(QLatin1String("invocationId")).toString();
        send(peer, completionError(
                       id, QStringLiteral("Failed to invoke '%1' due to an error on the server.")
                               .arg(message.value(QLatin1String("target")).toString())));
        return true;
    }
    case message_type::close:
        // A close from the client ends the socket without sending a close message back.
        peer.socket->close();
        return false;
    case message_type::ping:
    case message_type::completion: // results of client methods: none are asked for
    case message_type::ack:
    case message_type::sequence:
        return true;
    // An unknown type ends the connection.
    default:
        closeWithError(peer, QStringLiteral("Connection closed with an error."), true);
        return false;
    }
}

void MonitorHub::invoke(Peer &peer, const QJsonObject &message)
{
    const QString target = message.value(QLatin1String("target")).toString();
    const QString invocationId = message.value(QLatin1String("invocationId")).toString();
    const QJsonArray arguments = message.value(QLatin1String("arguments")).toArray();
    const auto method = m_methods.constFind(target.toLower());

    QJsonObject answer;
    if (method == m_methods.constEnd()) {
        answer = completionError(invocationId, QStringLiteral("Failed to invoke '%1' due to an "
                                                              "error on the server. HubException: "
                                                              "Method does not exist.")
                                                   .arg(target));
    } else if (arguments.size() != method->first) {
        // The argument count must match exactly; a method added with 2 arguments and invoked with
        // 1 or 3 fails without being called.
        answer = completionError(
            invocationId,
            QStringLiteral("Failed to invoke '%1' due to an error on the server.").arg(target));
    } else {
        // A HubError's text reaches the client, while any other std::exception is only logged and
        // the client gets a generic text.
        try {
            const QJsonValue result = method->second(peer.caller, arguments);
            answer = {{QStringLiteral("type"), message_type::completion},
                      {QStringLiteral("invocationId"), invocationId},
                      {QStringLiteral("result"), result}};
        } catch (const HubError &error) {
            answer = completionError(invocationId,
                                     QStringLiteral("An unexpected error occurred invoking '%1' on "
                                                    "the server. HubException: %2")
                                         .arg(target, error.message()));
        } catch (const std::exception &error) {
            qCWarning(lcSim) << "hub method" << target << "failed:" << error.what();
            answer = completionError(
                invocationId,
                QStringLiteral("An unexpected error occurred invoking '%1' on the server.")
                    .arg(target));
        }
    }
    // A send (no invocation id) gets no answer, whatever happened.
    if (!invocationId.isEmpty() && peer.socket)
        send(peer, answer);
}

void MonitorHub::send(Peer &peer, const QJsonObject &message)
{
    // A message to a closed or closing socket is dropped, so callers need not check its state.
    if (!peer.socket || peer.socket->state() != QAbstractSocket::ConnectedState)
        return;
    peer.socket->sendTextMessage(QString::fromUtf8(encode(message)));
    // Every message sent postpones the next ping.
    if (peer.handshakeDone)
        peer.keepAlive->start(m_timing.keepAliveInterval);
}

void MonitorHub::closeWithError(Peer &peer, const QString &error, bool allowReconnect)
{
    if (!peer.socket)
        return;
    // Only a handshaken client gets the close message; before the handshake the socket is simply
    // closed.
    if (peer.handshakeDone) {
        QJsonObject close{{QStringLiteral("type"), message_type::close}};
        if (!error.isEmpty())
            close.insert(QStringLiteral("error"), error);
        if (allowReconnect)
            close.insert(QStringLiteral("allowReconnect"), true);
        send(peer, close);
    }
    // forget runs later from the disconnected signal, not here.
    peer.socket->close();
}

void MonitorHub::forget(const QString &connectionId)
{
    // take removes the peer, so a repeated call for the same id finds nothing and returns.
    const std::shared_ptr<Peer> peer = m_peers.take(connectionId);
    if (!peer)
        return;
    if (peer->socket) {
        // Timers stop so neither fires before the deferred deletion. Disconnecting keeps socket
        // signals from reaching the hub, and the null socket makes send and closeWithError no-ops
        // for anyone still holding the peer.
        peer->keepAlive->stop();
        peer->timeout->stop();
        peer->socket->disconnect(this);
        peer->socket->deleteLater();
        peer->socket = nullptr;
    }
    // A socket that never finished the handshake emits neither connectionOpened nor
    // connectionClosed.
    if (peer->handshakeDone) {
        qCInfo(lcSim).noquote() << "hub connection" << connectionId << "closed";
        emit connectionClosed(connectionId);
    }
}

void MonitorHub::expireNegotiations()
{
    for (auto it = m_negotiated.begin(); it != m_negotiated.end();) {
        // With the default 60000 ms lifetime, an id negotiated 61 s ago is dropped here.
        if (it->age.hasExpired(m_timing.negotiationLifetime.count()))
            it = m_negotiated.erase(it);
        else
            ++it;
    }
}

} // namespace sim

/*
 * Runs a hub server on a QHttpServer with two routes. "<path>/negotiate" records each call's
 * Authorization header, query and elapsed time, then answers with the override if one is set, or
 * else with a fresh connection id and token offering WebSockets. The plain path accepts only
 * WebSocket upgrades. onNewSocket keeps each WebSocket in a shared Socket record. onText splits
 * incoming text on the 0x1E separator, takes the first record as the handshake, and answers
 * invocations carrying an id with a type 3 completion from the registered methods. Records outlive
 * their connections, so received() still includes closed sockets.
 */
#include "fake_hub.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QWebSocket>

namespace {

QByteArray record(const QJsonObject &message)
{
    // Each outgoing message is compact JSON ended by the 0x1E separator that frames the protocol's
    // records.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\x1e';
}

} // namespace

FakeHub::FakeHub(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_server(new QHttpServer(this))
{
    // Started here so that each negotiation's atMs counts from construction.
    m_clock.start();
    m_server->route(
        m_path + QStringLiteral("/negotiate"), [this](const QHttpServerRequest &request) {
            m_negotiations.append(
                {request.value("Authorization"), QUrlQuery(request.url()), m_clock.elapsed()});
            // The override answers every negotiation while it is set and uses up no id.
            if (m_negotiateAnswer) {
                return QHttpServerResponse(
                    "application/json", m_negotiateAnswer->second,
                    static_cast<QHttpServerResponse::StatusCode>(m_negotiateAnswer->first));
            }
            // Ids rise only with standard answers: the first gives "connection-1" and "token-1".
            const QString id = QString::number(++m_nextId);
            const QJsonObject answer{
                {"negotiateVersion", 1},
                {"connectionId", "connection-" + id},
                {"connectionToken", "token-" + id},
                {"availableTransports",
                 QJsonArray{QJsonObject{{"transport", "WebSockets"},
                                        {"transferFormats", QJsonArray{"Text", "Binary"}}}}}};
            return QHttpServerResponse(answer);
        });
    // The upgrade is handed to the WebSocket side only when this writes nothing.
    m_server->route(m_path,
                    [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                        // The Upgrade header compares without regard to case; any other request is
                        // answered 400.
                        if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                            responder.write(QHttpServerResponder::StatusCode::BadRequest);
                    });
    connect(m_server, &QHttpServer::newWebSocketConnection, this, &FakeHub::onNewSocket);
}

FakeHub::~FakeHub() = default;

bool FakeHub::listen()
{
    // listen yields 0 on failure, which doubles as the stored port.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString FakeHub::url() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(m_path);
}

QList<QJsonObject> FakeHub::received() const
{
    QList<QJsonObject> all;
    // Messages are grouped socket by socket, in the order the sockets connected, not interleaved
    // by time.
    for (const auto &socket : m_sockets)
        all += socket->received;
    return all;
}

void FakeHub::sendRaw(const QByteArray &text)
{
    for (const auto &socket : std::as_const(m_sockets)) {
        // Skips records whose socket has disconnected (nulled) or is not connected yet.
        if (socket->socket && socket->socket->state() == QAbstractSocket::ConnectedState)
            socket->socket->sendTextMessage(QString::fromUtf8(text));
    }
}

void FakeHub::invokeClient(const QString &target, const QJsonArray &arguments,
                           const QString &invocationId)
{
    QJsonObject message{{"type", 1}, {"target", target}, {"arguments", arguments}};
    // Without an id, the message carries no invocationId field at all.
    if (!invocationId.isEmpty())
        message.insert("invocationId", invocationId);
    sendRaw(record(message));
}

void FakeHub::dropAll()
{
    for (const auto &socket : std::as_const(m_sockets)) {
        if (socket->socket)
            socket->socket->abort();
    }
}

void FakeHub::onNewSocket()
{
    // Ownership is released from the unique pointer and given to this object as the parent.
    while (QWebSocket *webSocket = m_server->nextPendingWebSocketConnection().release()) {
        webSocket->setParent(this);
        auto socket = std::make_shared<Socket>();
        socket->socket = webSocket;
        socket->query = QUrlQuery(webSocket->requestUrl());
        m_sockets.append(socket);
        connect(webSocket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onText(socket, text); });
        // Nulling the pointer marks the record closed for the other methods, while the record
        // itself stays listed.
        connect(webSocket, &QWebSocket::disconnected, this, [socket] {
            socket->socket->deleteLater();
            socket->socket = nullptr;
        });
    }
}

void FakeHub::onText(const std::shared_ptr<Socket> &socket, const QString &text)
{
    // A text frame may hold several records or only part of one; the unfinished rest stays
    // buffered.
    socket->buffer += text.toUtf8();
    for (;;) {
        const qsizetype end = socket->buffer.indexOf('\x1e');
        // Stops if the socket closed, possibly from code run by a signal emitted in an earlier
        // turn.
        if (end < 0 || !socket->socket)
            return;
        // A record that is not a JSON object reads as an empty object, and it is still consumed.
        const QJsonObject message = QJsonDocument::fromJson(socket->buffer.left(end)).object();
        socket->buffer.remove(0, end + 1);
        if (!socket->handshakeDone) {
            socket->handshakeDone = true;
            socket->received.clear();
            // The handshake request itself is kept as the first "received" message.
            socket->received.append(message);
            // A test reacting to this signal may close the socket, hence the check that follows.
            emit handshakeReceived();
            if (!socket->socket)
                return;
            // With no handshake answer set, nothing is sent back and handshakeCompleted is not
            // emitted.
            if (m_handshakeAnswer) {
                socket->socket->sendTextMessage(QString::fromUtf8(*m_handshakeAnswer + '\x1e'));
                emit handshakeCompleted();
            }
            continue;
        }
        socket->received.append(message);
        emit messageReceived(message);
        const QString invocationId = message.value("invocationId").toString();
        // Only invocations that carry an id get a completion; other messages are just recorded.
        if (message.value("type").toInt() != 1 || invocationId.isEmpty())
            continue;
        const auto method = m_methods.constFind(message.value("target").toString());
        QJsonObject completion{{"type", 3}, {"invocationId", invocationId}};
        if (method == m_methods.constEnd()) {
            completion.insert("error", "Unknown method");
        } else {
            const Outcome outcome = (*method)(message.value("arguments").toArray());
            // The method may have closed the socket, and then no completion is sent.
            if (!socket->socket)
                return;
            if (outcome.error)
                completion.insert("error", *outcome.error);
            else
                completion.insert("result", outcome.result);
        }
        socket->socket->sendTextMessage(QString::fromUtf8(record(completion)));
    }
}

/*
 * Runs a client of a hub protocol whose messages are JSON text records, each ended by a record
 * separator byte. `start` obtains a token, negotiates over HTTP POST (following the service's own
 * redirects and retrying once on 401), opens a WebSocket, sends a JSON handshake and then moves to
 * the open phase. Shared state ties the coroutines to the socket's signal handlers: `m_generation`
 * invalidates every older coroutine after a stop or a new start, `m_step` is the single Pending
 * the connect or reconnect sequence is waiting on, and `m_pendingCalls` maps invocation ids to
 * their results. Incoming text goes through `onTextMessage` to the handshake or message handlers.
 * `connectionLost` either fails the current step or tears the connection down and may start
 * `reconnect` with the configured delays.
 */
#include "core/hub_connection.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/tasks.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <coroutine>
#include <optional>
#include <vector>

// With QtWarningMsg as the threshold, the qCInfo and qCDebug messages of this category are hidden
// unless they are enabled.
Q_LOGGING_CATEGORY(lcHub, "veltrateam.hub", QtWarningMsg)

namespace {

// Every record sent or received ends with this byte, and JSON text never contains it unescaped, so
// it splits records safely.
constexpr char recordSeparator = '\x1e';
// A record this long without its separator is not a hub message.
constexpr qsizetype maxRecordBytes = qsizetype(HubConnection::maxMessageBytes);
// Negotiation may send the client elsewhere; this many hops at most.
constexpr int maxRedirects = 100;

namespace message_type {
// The message type numbers on the wire. Only these five are recognised, and a stream item is
// logged and ignored.
constexpr int invocation = 1;
constexpr int streamItem = 2;
constexpr int completion = 3;
constexpr int ping = 6;
constexpr int close = 7;
} // namespace message_type

QString stoppedText()
{
    return QStringLiteral("The live connection was stopped.");
}

QString notConnectedText()
{
    return QStringLiteral("The live connection to the service is not open.");
}

QString lostText()
{
    return QStringLiteral("The live connection to the service was lost.");
}

// Compact JSON followed by the separator; for example a ping is {"type":6} with the separator byte
// appended.
QByteArray encode(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + recordSeparator;
}

// Adds an already percent-encoded query item, keeping the address's own query as it is.
void appendQueryItem(QUrl &url, const QString &name, const QString &value)
{
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    url.setQuery(query, QUrl::TolerantMode);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(defaultPort) == b.port(defaultPort);
}

bool isHttpAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The error text of a refused negotiation: the service's own when it gave one.
QString refusalText(int status, const QByteArray &body)
{
    // A body that is not a JSON object gives an empty object, which falls through to the generic
    // text with the status code; "message" is tried before "error".
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    for (const QLatin1String key : {QLatin1String("message"), QLatin1String("error")}) {
        const QString text = answer.value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("The service refused the live connection (HTTP %1).").arg(status);
}

} // namespace

// Something the connection waits for: one step of a connect attempt, or the completion of an
// invocation. Waiters are resumed from the event loop, never from inside the socket's signal
// that finished the wait.
struct HubConnection::Pending
{
    // Set once: a later call to finish is ignored, so the first outcome (success, failure or stop)
    // is the one every waiter sees.
    bool done = false;
    std::optional<QString> error;
    QJsonValue value;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(std::optional<QString> failure, QJsonValue result = {})
    {
        if (done)
            return;
        done = true;
        error = std::move(failure);
        value = std::move(result);
        // The waiter list is emptied before any resumption is queued. Queuing on the application
        // object defers each resume to the event loop, so a waiter never runs inside the signal
        // handler that called finish.
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }
};

namespace {

template<typename Pending> struct PendingWait
{
    std::shared_ptr<Pending> pending;

    // A Pending already finished does not suspend, so a step that ended before the coroutine
    // reached its co_await is still seen.
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
    QJsonValue await_resume() const
    {
        // A failure reaches the awaiting coroutine as a UserError carrying the stored text.
        if (pending->error)
            throw UserError(*pending->error);
        return pending->value;
    }
};

} // namespace

struct HubConnection::Negotiation
{
    QUrl url; // where the WebSocket goes (the hub, or where negotiation redirected)
    QString connectionId;
    QString connectionToken;
    QString accessToken;
};

HubConnection::HubConnection(QUrl hubUrl, TokenFactory tokenFactory, QObject *parent)
    : QObject(parent)
    , m_hubUrl(std::move(hubUrl))
    , m_tokenFactory(std::move(tokenFactory))
    , m_keepAlive(new QTimer(this))
    , m_serverTimeout(new QTimer(this))
{
    // Both timers are single-shot and are restarted on activity, so each measures idle time rather
    // than firing periodically.
    m_keepAlive->setSingleShot(true);
    m_serverTimeout->setSingleShot(true);
    connect(m_keepAlive, &QTimer::timeout, this, &HubConnection::onKeepAlive);
    connect(m_serverTimeout, &QTimer::timeout, this, &HubConnection::onServerTimeout);
}

HubConnection::~HubConnection()
{
    // A new generation makes every suspended coroutine of this object give up when it resumes;
    // because resumptions are queued, they run after destruction and find their QPointer empty.
    ++m_generation;
    failStep(stoppedText());
    failPendingCalls(stoppedText());
    if (m_socket) {
        // The socket is detached from this object before the abort, so the abort's disconnected
        // signal does not reach a handler of an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

HubConnection *HubConnection::forService(ApiClient *api, const QString &hubPath, QObject *parent)
{
    // The guarded pointer lets the token factory answer an empty token once the client is gone. A
    // null client leaves only `hubPath` as the address, which negotiation refuses unless it is a
    // full http or https address.
    const QPointer<ApiClient> client(api);
    const QUrl url((client ? client->baseAddress() : QString()) + hubPath);
    TokenFactory tokens = [client]() -> QCoro::Task<QString> {
        co_return client ? client->accessToken() : QString();
    };
    return new HubConnection(url, std::move(tokens), parent);
}

void HubConnection::on(const QString &target, Handler handler)
{
    // Targets are kept in lower case, so matching is case-insensitive. Null handlers are dropped,
    // and several handlers for one target run in the order they were added.
    if (handler)
        m_handlers[target.toLower()].append(std::move(handler));
}

void HubConnection::off(const QString &target)
{
    m_handlers.remove(target.toLower());
}

QCoro::Task<> HubConnection::start()
{
    // Starting is allowed only from Disconnected; Connecting, Connected and Reconnecting all
    // refuse.
    if (m_state != State::Disconnected)
        throw UserError(QStringLiteral("The live connection is already started."));
    const QPointer<HubConnection> self(this);
    // The generation taken here identifies this attempt, and every later check compares against
    // it.
    const quint64 generation = ++m_generation;
    setState(State::Connecting);
    try {
        QCoro::Task<> attempt = connectOnce(generation);
        co_await attempt;
    } catch (const UserError &) {
        // A stop (or a newer start) has already put everything in order.
        if (self && generation == m_generation) {
            // The reset happens only while this attempt is still current. The rethrow happens in
            // every case, so the caller of start always sees the failure.
            discardTransport(false);
            m_connectionId.clear();
            setState(State::Disconnected);
        }
        throw;
    }
}

void HubConnection::stop()
{
    if (m_state == State::Disconnected)
        return;
    // A stop during Connecting emits no closed signal, because the caller of start learns of it
    // from the UserError its attempt throws.
    const bool wasStarting = m_state == State::Connecting;
    ++m_generation;
    failStep(stoppedText());
    // The pointer is cleared before the abort; the abort's finished signal then only reaches a
    // step that failStep has already ended, which ignores it.
    if (m_negotiateReply) {
        QNetworkReply *reply = m_negotiateReply;
        m_negotiateReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    // A close message is sent only once the handshake has completed; a half-open socket is simply
    // aborted.
    discardTransport(m_phase == Phase::Open);
    failPendingCalls(QStringLiteral("The live connection was stopped before the call finished."));
    m_connectionId.clear();
    setState(State::Disconnected);
    // An empty reason marks a deliberate stop.
    if (!wasStarting)
        emit closed(QString());
}

QCoro::Task<QJsonValue> HubConnection::invoke(QString target, QJsonArray arguments)
{
    if (m_state != State::Connected || !m_socket)
        throw UserError(notConnectedText());
    // Ids are increasing decimal strings unique within this object; the Pending is shared between
    // the map and the waiting coroutine, so failPendingCalls can end the wait.
    const QString invocationId = QString::number(m_nextInvocationId++);
    auto pending = std::make_shared<Pending>();
    m_pendingCalls.insert(invocationId, pending);
    const QJsonObject message{{QStringLiteral("type"), message_type::invocation},
                              {QStringLiteral("invocationId"), invocationId},
                              {QStringLiteral("target"), target},
                              {QStringLiteral("arguments"), arguments}};
    sendRecord(message);
    PendingWait<Pending> wait{pending};
    // Without a completion the wait lasts until a lost connection or a stop fails every pending
    // call.
    co_return co_await wait;
}

// No invocationId is sent, so the server sends no completion and nothing is waited for.
void HubConnection::send(const QString &target, const QJsonArray &arguments)
{
    if (m_state != State::Connected || !m_socket)
        throw UserError(notConnectedText());
    sendRecord({{QStringLiteral("type"), message_type::invocation},
                {QStringLiteral("target"), target},
                {QStringLiteral("arguments"), arguments}});
}

void HubConnection::ensureCurrent(const QPointer<HubConnection> &self, quint64 generation)
{
    // Static: the object may be gone, and nothing may be called on it then.
    if (!self || generation != self->m_generation)
        throw UserError(stoppedText());
}

// Replaces any earlier step without finishing it; only one step is current at a time, and it is
// the one onSocketConnected, the handshake, timers and failStep act on.
std::shared_ptr<HubConnection::Pending> HubConnection::beginStep()
{
    m_step = std::make_shared<Pending>();
    return m_step;
}

void HubConnection::failStep(const QString &error)
{
    // m_step is cleared before finishing, so a second failStep finds nothing to fail.
    if (const std::shared_ptr<Pending> step = std::exchange(m_step, {}))
        step->finish(error);
}

QCoro::Task<> HubConnection::connectOnce(quint64 generation)
{
    const QPointer<HubConnection> self(this);

    QString token;
    // Without a factory the token stays empty and no Authorization header or access_token query
    // item is added.
    if (m_tokenFactory) {
        QCoro::Task<QString> tokenTask = m_tokenFactory();
        try {
            token = co_await tokenTask;
        } catch (const UserError &) {
            ensureCurrent(self, generation);
            throw;
        } catch (const std::exception &error) {
            ensureCurrent(self, generation);
            // Other exceptions become UserError, because start and reconnect catch only UserError.
            throw UserError(QString::fromLocal8Bit(error.what()));
        }
    }
    // The token coroutine may have finished after a stop or a newer start, which this check
    // catches.
    ensureCurrent(self, generation);

    QCoro::Task<Negotiation> negotiation = negotiate(generation, token);
    const Negotiation negotiated = co_await negotiation;
    ensureCurrent(self, generation);

    QUrl socketUrl = negotiated.url;
    // An https address becomes wss; any other scheme becomes ws.
    socketUrl.setScheme(socketUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                     : QStringLiteral("ws"));
    // The query carries the connection token (which equals the id for version 0 servers), not the
    // connection id.
    appendQueryItem(socketUrl, QStringLiteral("id"), negotiated.connectionToken);
    // Browsers cannot set headers on a WebSocket; hubs take the token from the query instead.
    if (!negotiated.accessToken.isEmpty())
        appendQueryItem(socketUrl, QStringLiteral("access_token"), negotiated.accessToken);

    // Drops any socket left by an earlier attempt, as happens during a reconnection.
    discardTransport(false);
    m_connectionId = negotiated.connectionId;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The socket checks a frame's announced length before it reads the frame, so an oversized
    // one never reaches memory.
    m_socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
    m_socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
    connect(m_socket, &QWebSocket::connected, this, &HubConnection::onSocketConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &HubConnection::onSocketClosed);
    // An error counts as a close only once the socket is unconnected; an error on a socket that is
    // still connected waits for its disconnected signal.
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
                    onSocketClosed();
            });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &HubConnection::onTextMessage);
    // A binary frame ends the connection, since the handshake asked for the JSON text protocol.
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &) {
        connectionLost(QStringLiteral("The live service sent a binary message on a JSON "
                                      "connection."));
    });

    m_phase = Phase::Opening;
    // The step exists before open is called. It ends when onSocketConnected finishes it, or when a
    // close or error reaches connectionLost and fails it.
    PendingWait<Pending> opened{beginStep()};
    m_socket->open(QNetworkRequest(socketUrl));
    co_await opened;
    ensureCurrent(self, generation);
    // The socket may have opened and closed again before this resumed: the closing found the
    // step already done, so nothing else says so.
    if (!m_socket)
        throw UserError(QStringLiteral("The live service closed the connection."));

    m_phase = Phase::Handshaking;
    PendingWait<Pending> handshake{beginStep()};
    const QJsonObject handshakeRequest{{QStringLiteral("protocol"), QStringLiteral("json")},
                                       {QStringLiteral("version"), 1}};
    // Sends {"protocol":"json","version":1} followed by the separator; the answer is handled by
    // handleHandshakeResponse.
    m_socket->sendTextMessage(QString::fromUtf8(encode(handshakeRequest)));
    // The server-timeout timer bounds the handshake; in the Handshaking phase it fails the step.
    m_serverTimeout->start(m_timing.handshakeTimeout);
    // The step ends after finishConnecting has already set the state to Connected.
    co_await handshake;
    ensureCurrent(self, generation);
}

QCoro::Task<HubConnection::Negotiation> HubConnection::negotiate(quint64 generation, QString token)
{
    const QPointer<HubConnection> self(this);
    // The manager is created on first use. Manual redirects mean an HTTP 3xx is not followed but
    // reaches the status check and is refused; only redirects inside the negotiation answer are
    // followed.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    QUrl url = m_hubUrl;
    if (!isHttpAddress(url))
        throw UserError(QStringLiteral("The live service address is not usable."));
    bool renewedToken = false;
    // Only a redirect in the answer advances the counter, allowing up to 101 negotiation
    // addresses; the retry on 401 does not count but happens at most once.
    for (int redirects = 0; redirects <= maxRedirects;) {
        QUrl negotiateUrl = url;
        QString path = negotiateUrl.path();
        // Trailing slashes are removed, so "/hub/" and "/hub" both give "/hub/negotiate".
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        negotiateUrl.setPath(path + QStringLiteral("/negotiate"));
        appendQueryItem(negotiateUrl, QStringLiteral("negotiateVersion"), QStringLiteral("1"));

        QNetworkRequest request(negotiateUrl);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("text/plain;charset=UTF-8"));
        request.setRawHeader("X-Requested-With", "XMLHttpRequest");
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // The transfer timeout counts inactivity; when it expires the reply ends with
        // TimeoutError.
        request.setTransferTimeout(int(m_timing.negotiateInactivity.count()));
        QNetworkReply *reply = m_network->post(request, QByteArray());
        // Kept so that stop can abort a negotiation in flight.
        m_negotiateReply = reply;
        // An answer past its limit is not read on: the reply is ended from the event loop.
        const auto tooLarge = std::make_shared<bool>(false);
        const auto checkLength = [reply, tooLarge] {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            // The check passes while both the buffered bytes and any announced Content-Length stay
            // within the limit. Otherwise it marks the reply and queues the abort rather than
            // aborting inside the reply's own signal.
            if (*tooLarge ||
                (reply->bytesAvailable() <= maxNegotiateBytes &&
                 (!announced.isValid() || announced.toLongLong() <= maxNegotiateBytes)))
                return;
            *tooLarge = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        };
        // One byte over the limit lets an oversized body show itself to the check while the reply
        // buffers no more than that.
        reply->setReadBufferSize(maxNegotiateBytes + 1);
        connect(reply, &QNetworkReply::metaDataChanged, reply, checkLength);
        connect(reply, &QNetworkReply::readyRead, reply, checkLength);
        PendingWait<Pending> answered{beginStep()};
        // The step is captured by value, so a late finished signal can only end its own round's
        // step. Finishing always succeeds, and the reply itself is judged afterwards.
        connect(reply, &QNetworkReply::finished, this, [step = m_step] { step->finish({}); });
        co_await answered;
        ensureCurrent(self, generation);
        // After a stop the reply has already been taken, aborted and released by stop, which is
        // why the pointer is cleared only here.
        m_negotiateReply = nullptr;
        // Releases the reply on every way out of this round, whether it throws, continues or
        // returns.
        const auto disposeReply = qScopeGuard([reply] { reply->deleteLater(); });

        if (*tooLarge)
            throw UserError(QStringLiteral("The live service sent an answer that is too long."));
        // Cancellation comes from an abort and a timeout from the inactivity limit; both are
        // reported as the service having stopped answering.
        if (reply->error() == QNetworkReply::OperationCanceledError ||
            reply->error() == QNetworkReply::TimeoutError)
            throw UserError(QStringLiteral("The live service stopped answering."));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No HTTP status means no answer came at all (no connection, name or TLS failure), so the
        // network error text is shown.
        if (!status.isValid())
            throw UserError(reply->errorString());
        const QByteArray body = reply->readAll();
        const int code = status.toInt();
        // An empty token or one equal to the old one is not retried; it falls through to the
        // refusal below, since 401 is outside 200 to 299.
        if (code == 401 && !renewedToken && m_tokenFactory) {
            // The token may have run out just now: ask once more, and try again with a new one.
            renewedToken = true;
            QCoro::Task<QString> tokenTask = m_tokenFactory();
            QString renewed;
            try {
                renewed = co_await tokenTask;
            } catch (const std::exception &) {
                ensureCurrent(self, generation);
                throw UserError(refusalText(code, body));
            }
            ensureCurrent(self, generation);
            if (!renewed.isEmpty() && renewed != token) {
                token = renewed;
                continue;
            }
        }
        // Also refuses the 3xx answers that the manual redirect policy leaves unfollowed.
        if (code < 200 || code > 299)
            throw UserError(refusalText(code, body));

        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject())
            throw UserError(QStringLiteral("The live service sent an unreadable answer."));
        const QJsonObject answer = document.object();
        // A 2xx answer with a non-empty "error" field is still a failure.
        const QString error = answer.value(QLatin1String("error")).toString();
        if (!error.isEmpty())
            throw UserError(error);

        const QString redirect = answer.value(QLatin1String("url")).toString();
        if (!redirect.isEmpty()) {
            const QUrl next = url.resolved(QUrl(redirect));
            if (!isHttpAddress(next))
                throw UserError(QStringLiteral("The live service sent an unusable address."));
            const QString redirectToken = answer.value(QLatin1String("accessToken")).toString();
            // The token in hand belongs to this origin: another origin is followed only with
            // the token the service issued for it.
            if (redirectToken.isEmpty() && !token.isEmpty() && !sameOrigin(next, url))
                throw UserError(QStringLiteral("The live service sent the connection to another "
                                               "address without a token for it."));
            url = next;
            // Without a new token the old one is kept, which the check above allows only on the
            // same origin or when there is no token.
            if (!redirectToken.isEmpty())
                token = redirectToken;
            ++redirects;
            continue;
        }

        Negotiation result;
        result.url = url;
        result.accessToken = token;
        result.connectionId = answer.value(QLatin1String("connectionId")).toString();
        // Version 0 servers have no separate token: the id is the token.
        result.connectionToken = answer.value(QLatin1String("negotiateVersion")).toInt() >= 1
                                     ? answer.value(QLatin1String("connectionToken")).toString()
                                     : result.connectionId;
        if (result.connectionId.isEmpty() || result.connectionToken.isEmpty())
            throw UserError(QStringLiteral("The live service sent an unreadable answer."));

        bool webSockets = false;
        // The service must offer the WebSockets transport with the Text format; other transports
        // are ignored.
        for (const QJsonValue transport :
             answer.value(QLatin1String("availableTransports")).toArray()) {
            const QJsonObject entry = transport.toObject();
            if (entry.value(QLatin1String("transport")).toString() == QLatin1String("WebSockets") &&
                entry.value(QLatin1String("transferFormats"))
                    .toArray()
                    .contains(QJsonValue(QStringLiteral("Text"))))
                webSockets = true;
        }
        if (!webSockets)
            throw UserError(QStringLiteral("The live service does not offer a WebSocket "
                                           "connection."));
        co_return result;
    }
    throw UserError(QStringLiteral("The live service redirected the connection too often."));
}

QCoro::Task<> HubConnection::reconnect(quint64 generation, QString error)
{
    const QPointer<HubConnection> self(this);
    // The reconnecting signal carries the error that ended the open connection.
    setState(State::Reconnecting);
    emit reconnecting(error);
    QString lastError = error;
    // The delays are copied, so a change to m_timing during a wait does not alter the loop. There
    // is one attempt per entry: delays of 0, 2 s and 10 s give an immediate attempt, then one
    // after 2 s, then one after 10 s, then closed.
    for (const std::chrono::milliseconds delay : QList(m_timing.reconnectDelays)) {
        if (!self || generation != m_generation)
            co_return;
        if (delay.count() > 0) {
            // The wait is a step so that stop's failStep can cut it short; the UserError it then
            // throws ends the reconnection.
            PendingWait<Pending> waited{beginStep()};
            QTimer::singleShot(delay, this, [step = m_step] { step->finish({}); });
            try {
                co_await waited;
            } catch (const UserError &) {
                co_return; // stopped
            }
            if (!self || generation != m_generation)
                co_return;
        }
        try {
            QCoro::Task<> attempt = connectOnce(generation);
            co_await attempt;
            co_return; // finishConnecting() has reported the reconnection
        } catch (const UserError &failure) {
            if (!self || generation != m_generation)
                co_return;
            lastError = failure.message();
            qCInfo(lcHub) << "reconnect attempt failed:" << lastError;
            // A failed attempt is cleaned up before the next delay, so each attempt starts without
            // a socket or connection id.
            discardTransport(false);
            m_connectionId.clear();
        }
    }
    if (!self || generation != m_generation)
        co_return;
    // When every attempt has failed, closed carries the last attempt's error.
    setState(State::Disconnected);
    emit closed(lastError);
}

void HubConnection::onSocketConnected()
{
    // A connected signal counts only while the socket is opening and a step is waiting for it.
    if (m_phase == Phase::Opening && m_step)
        std::exchange(m_step, {})->finish({});
}

void HubConnection::onSocketClosed()
{
    // A signal that arrives after the socket was discarded is ignored.
    if (!m_socket)
        return;
    // The reason is the server's close reason, then the socket's error text, then a generic text
    // chosen by whether the connection was open.
    QString reason = m_socket->closeReason();
    if (reason.isEmpty())
        reason = m_socket->errorString();
    if (reason.isEmpty())
        reason = m_phase == Phase::Open ? lostText()
                                        : QStringLiteral("The live service closed the connection.");
    connectionLost(reason);
}

void HubConnection::onTextMessage(const QString &message)
{
    // Any message in the open phase restarts the server timeout.
    if (m_phase == Phase::Open)
        m_serverTimeout->start(m_timing.serverTimeout);
    // Messages are buffered as UTF-8 bytes, because one record may span several messages and one
    // message may hold several records.
    m_receiveBuffer += message.toUtf8();

    const QPointer<HubConnection> self(this);
    const quint64 generation = m_generation;
    // A stop, a new generation or a replaced socket during a handler ends the loop, so no record
    // is read from a buffer that no longer belongs to this connection (discardTransport clears
    // it).
    QWebSocket *const socket = m_socket;
    for (;;) {
        const qsizetype end = m_receiveBuffer.indexOf(recordSeparator);
        if (end < 0)
            break;
        const QByteArray record = m_receiveBuffer.left(end);
        m_receiveBuffer.remove(0, end + 1);
        // In the handshaking phase the first record is the handshake answer; finishConnecting then
        // switches to the open phase, so later records in the same message go to handleMessage.
        const bool goOn =
            m_phase == Phase::Handshaking ? handleHandshakeResponse(record) : handleMessage(record);
        if (!goOn || !self || generation != m_generation || socket != m_socket)
            return;
    }
    // Only an unfinished record is left in the buffer here, and one longer than the message limit
    // ends the connection.
    if (m_receiveBuffer.size() > maxRecordBytes)
        connectionLost(QStringLiteral("The live service sent a message that is too long."));
}

bool HubConnection::handleHandshakeResponse(const QByteArray &record)
{
    const QJsonDocument document = QJsonDocument::fromJson(record);
    if (!document.isObject()) {
        connectionLost(QStringLiteral("The live service answered the handshake with something "
                                      "unreadable."));
        return false;
    }
    const QJsonValue error = document.object().value(QLatin1String("error"));
    // A null "error" counts as no error.
    if (!error.isUndefined() && !error.isNull()) {
        connectionLost(QStringLiteral("The live service refused the handshake: %1")
                           .arg(error.toVariant().toString()));
        return false;
    }
    // The step is taken before finishConnecting, whose stateChanged signal runs first; the
    // connecting coroutine resumes only afterwards, from the event loop.
    const std::shared_ptr<Pending> step = std::exchange(m_step, {});
    finishConnecting();
    if (step)
        step->finish({});
    return true;
}

void HubConnection::finishConnecting()
{
    m_phase = Phase::Open;
    m_serverTimeout->start(m_timing.serverTimeout);
    m_keepAlive->start(m_timing.keepAliveInterval);
    const bool wasReconnecting = m_state == State::Reconnecting;
    const QPointer<HubConnection> self(this);
    setState(State::Connected);
    // Reconnected is emitted only after a reconnection, and only if no slot of stateChanged
    // destroyed the object or changed the state again.
    if (self && wasReconnecting && m_state == State::Connected)
        emit reconnected(m_connectionId);
}

bool HubConnection::handleMessage(const QByteArray &record)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(record, &parseError);
    // A parse error or any JSON that is not an object ends the connection.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        connectionLost(QStringLiteral("The live service sent a message that is not valid JSON."));
        return false;
    }
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QLatin1String("type"));
    // The type must be a JSON number; for example a type written as "1" ends the connection.
    if (!type.isDouble()) {
        connectionLost(QStringLiteral("The live service sent a message without a type."));
        return false;
    }
    switch (type.toInt()) {
    case message_type::invocation:
        return dispatchInvocation(message);
    case message_type::completion: {
        const QString invocationId = message.value(QLatin1String("invocationId")).toString();
        // The entry is removed, so a repeated completion for the same id is treated as unknown: it
        // is logged and ignored.
        const std::shared_ptr<Pending> call = m_pendingCalls.take(invocationId);
        if (!call) {
            qCDebug(lcHub) << "completion for an unknown invocation" << invocationId;
            return true;
        }
        const QJsonValue error = message.value(QLatin1String("error"));
        if (!error.isUndefined() && !error.isNull()) {
            // The error is converted through a variant, so a numeric error reads as its digits; an
            // empty text gets the generic message.
            QString text = error.toVariant().toString();
            if (text.isEmpty())
                text = QStringLiteral("The service could not complete the call.");
            call->finish(text);
        } else {
            const QJsonValue result = message.value(QLatin1String("result"));
            // A missing result becomes a null value.
            call->finish(std::nullopt, result.isUndefined() ? QJsonValue() : result);
        }
        return true;
    }
    case message_type::ping:
        return true;
    case message_type::close: {
        const QJsonValue error = message.value(QLatin1String("error"));
        const QString text =
            error.isString() && !error.toString().isEmpty()
                ? QStringLiteral("The live service closed the connection: %1").arg(error.toString())
                : QString();
        // allowReconnect defaults to false when the field is absent, and the text stays empty when
        // the server gave no error string.
        connectionLost(text, message.value(QLatin1String("allowReconnect")).toBool(false));
        return false;
    }
    case message_type::streamItem:
    default:
        // Streams are not used; other kinds belong to features this client does not ask for.
        qCDebug(lcHub) << "ignored a hub message of type" << type.toInt();
        return true;
    }
}

bool HubConnection::dispatchInvocation(const QJsonObject &message)
{
    const QJsonValue target = message.value(QLatin1String("target"));
    const QJsonValue arguments = message.value(QLatin1String("arguments"));
    // The target must be a non-empty string, and the arguments either an array or absent; absent
    // arguments give an empty array.
    if (!target.isString() || target.toString().isEmpty() ||
        !(arguments.isArray() || arguments.isUndefined())) {
        connectionLost(QStringLiteral("The live service sent an invocation that is not valid."));
        return false;
    }
    const QString invocationId = message.value(QLatin1String("invocationId")).toString();
    // The handler list is copied, so handlers can call on or off during dispatch without
    // disturbing this loop.
    const QList<Handler> handlers = m_handlers.value(target.toString().toLower());
    if (handlers.isEmpty())
        qCDebug(lcHub) << "no handler for the hub event" << target.toString();

    const QPointer<HubConnection> self(this);
    const quint64 generation = m_generation;
    const QJsonArray args = arguments.toArray();
    for (const Handler &handler : handlers) {
        try {
            // A handler's exception is logged, and the remaining handlers still run.
            handler(args);
        } catch (const std::exception &error) {
            qCInfo(lcHub) << "a handler of" << target.toString() << "failed:" << error.what();
        }
        // A handler that stopped, destroyed or disconnected the connection ends the dispatch; then
        // no completion is sent, and the record loop stops.
        if (!self || generation != m_generation || m_state != State::Connected)
            return false;
    }
    // The server waits for a result that these handlers never give.
    if (!invocationId.isEmpty()) {
        // Only invocations that carry an id get this error completion; those without an id expect
        // no answer.
        sendRecord({{QStringLiteral("type"), message_type::completion},
                    {QStringLiteral("invocationId"), invocationId},
                    {QStringLiteral("error"), QStringLiteral("Client didn't provide a result.")}});
    }
    return true;
}

void HubConnection::onKeepAlive()
{
    if (m_phase == Phase::Open)
        sendRecord({{QStringLiteral("type"), message_type::ping}});
}

void HubConnection::onServerTimeout()
{
    // A timeout firing in any other phase is stale and is ignored.
    if (m_phase == Phase::Open)
        connectionLost(
            QStringLiteral("Server timeout elapsed without receiving a message from the server."));
    else if (m_phase == Phase::Handshaking)
        connectionLost(QStringLiteral("The live service did not answer the handshake in time."));
}

void HubConnection::sendRecord(const QJsonObject &message)
{
    if (!m_socket)
        return;
    m_socket->sendTextMessage(QString::fromUtf8(encode(message)));
    // Every send in the open phase postpones the next ping, so pings go out only after a full
    // keep-alive interval with nothing sent.
    if (m_phase == Phase::Open)
        m_keepAlive->start(m_timing.keepAliveInterval);
}

void HubConnection::connectionLost(const QString &error, bool allowReconnect)
{
    // State and pending calls are left alone here, because start or reconnect deals with them when
    // the failed step reaches them.
    if (m_state != State::Connected || m_phase != Phase::Open) {
        // Still starting or reconnecting: the attempt fails.
        discardTransport(false);
        failStep(error.isEmpty() ? lostText() : error);
        return;
    }
    qCInfo(lcHub) << "connection lost:" << error;
    discardTransport(false);
    failPendingCalls(error.isEmpty() ? lostText() : error);
    m_connectionId.clear();
    if (allowReconnect && !m_timing.reconnectDelays.isEmpty()) {
        // The reconnection runs as a separate task tied to the current generation, and a stop ends
        // it by advancing the generation.
        tasks::start(this, reconnect(m_generation, error), lcHub(), "reconnect");
        return;
    }
    // Without reconnection, or with no delays configured, this is the final close, carrying the
    // error.
    setState(State::Disconnected);
    emit closed(error);
}

void HubConnection::discardTransport(bool sendClose)
{
    m_keepAlive->stop();
    m_serverTimeout->stop();
    // The idle phase makes late timer and socket handlers do nothing.
    m_phase = Phase::Idle;
    m_receiveBuffer.clear();
    QWebSocket *const socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    // Detached first, so neither the closing nor the abort calls back into onSocketClosed.
    socket->disconnect(this);
    if (sendClose && socket->state() == QAbstractSocket::ConnectedState) {
        // Say goodbye, then let the socket finish its closing handshake on its own.
        socket->sendTextMessage(
            QString::fromUtf8(encode({{QStringLiteral("type"), message_type::close}})));
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // Five seconds is the fallback when the closing handshake never ends; the timer has the
        // socket as its context, so it lapses if the socket is already deleted.
        QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
        socket->close();
        return;
    }
    // Any other socket is dropped at once, without a closing handshake.
    socket->abort();
    socket->deleteLater();
}

void HubConnection::failPendingCalls(const QString &error)
{
    // The map is emptied before any call is failed, so an invocation made while they are being
    // failed is not failed with them.
    for (const std::shared_ptr<Pending> &call : std::exchange(m_pendingCalls, {}))
        call->finish(error);
}

void HubConnection::setState(State state)
{
    // The signal fires only on a real change of state.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

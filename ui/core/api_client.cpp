#include "core/api_client.h"

#include "core/core_log.h"
#include "core/request_abort.h"
#include "core/tasks.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The most a download's announced length reserves up front; longer bodies grow as they come.
constexpr qint64 maximumReservation = qint64(256) << 20;
// The most a reply holds for the window to read (the transfer waits while it is full).
constexpr qint64 readBufferSize = qint64(1) << 20;

const QByteArray contentTypeHeader = QByteArrayLiteral("Content-Type");
const QByteArray authorizationHeader = QByteArrayLiteral("Authorization");

// Thrown to the callers still waiting when their client goes away.
UserError clientGone()
{
    return UserError(QStringLiteral("The request was cancelled."));
}

// "16 MB", or the bytes of a smaller limit.
QString sizeText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(defaultPort) == b.port(defaultPort) && a.userInfo() == b.userInfo();
}

bool isRefresh(const QString &path)
{
    return QStringView(path).left(path.indexOf(QLatin1Char('?'))) == ApiClient::refreshPath;
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// Whether the reply ended without an answer from the service (no connection, TLS failure,
// connection lost mid-answer…) rather than with an HTTP status.
bool gotNoAnswer(const QNetworkReply &reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    const QNetworkReply::NetworkError error = reply.error();
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

} // namespace

// The renewal in flight: every request that needs a new token waits for this one outcome.
struct ApiClient::Renewal
{
    bool finished = false;
    bool renewed = false;
    std::optional<QString> failure; // the network's error text when there was no answer
    std::vector<std::coroutine_handle<>> waiters;
};

struct ApiClient::RenewalWait
{
    std::shared_ptr<Renewal> renewal;

    bool await_ready() const noexcept { return renewal->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { renewal->waiters.push_back(waiter); }
    bool await_resume() const
    {
        if (renewal->failure)
            throw UserError(*renewal->failure);
        return renewal->renewed;
    }
};

const QByteArray ApiClient::clientHeaderName = QByteArrayLiteral("X-VeltraTeam-Client");
const QByteArray ApiClient::clientHeaderValue = QByteArrayLiteral("admin-web (web)");
const QString ApiClient::refreshPath = QStringLiteral("/api/auth/refresh");
const QString ApiClient::otherOriginFailure =
    QStringLiteral("The service gave an address outside its own; the request was not sent.");
const QString ApiClient::redirectFailure =
    QStringLiteral("The service sent the request on to another address; it was not followed.");
const QString ApiClient::abortedFailure = QStringLiteral("The request was stopped.");
const QString ApiClient::endedEarlyFailure =
    QStringLiteral("The service's answer ended before it was complete.");
const QString ApiClient::sinkFailure =
    QStringLiteral("The answer could not be written, so the request was stopped.");

QString ApiClient::answerTooLargeFailure(qint64 limit)
{
    return QStringLiteral("The service's answer is larger than %1; it was not read.")
        .arg(sizeText(limit));
}

QString ApiClient::inactivityFailure(std::chrono::milliseconds limit)
{
    const qint64 seconds = qMax<qint64>(1, (limit.count() + 999) / 1000);
    return QStringLiteral("The service stopped answering (nothing arrived for %1 %2).")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

ApiClient::ApiClient(QString baseAddress, QObject *parent)
    : QObject(parent)
    , m_baseAddress(withoutTrailingSlash(std::move(baseAddress)))
    , m_network(new QNetworkAccessManager(this))
{
    // One jar for every administrator request of this client; employee requests bypass it.
    m_network->setCookieJar(new QNetworkCookieJar(m_network));
    // Every request sets these itself; the manager's own are for anything else sent through it.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network->setTransferTimeout(int(m_limits.inactivity.count()));
}

ApiClient::~ApiClient() = default;

void ApiClient::setLimits(Limits limits)
{
    m_limits = limits;
    m_network->setTransferTimeout(int(m_limits.inactivity.count()));
}

void ApiClient::setBaseAddress(QString address)
{
    m_baseAddress = withoutTrailingSlash(std::move(address));
}

void ApiClient::setAccessToken(QString token)
{
    if (token == m_accessToken)
        return;
    m_accessToken = std::move(token);
    emit accessTokenChanged();
}

void ApiClient::setEmployeeToken(QString token)
{
    if (token == m_employeeToken)
        return;
    m_employeeToken = std::move(token);
    emit employeeTokenChanged();
}

void ApiClient::setSessionExpiredListener(std::function<void()> listener)
{
    m_sessionExpired = std::move(listener);
}

void ApiClient::notifySessionExpired()
{
    // A copy: the listener may replace itself.
    if (const std::function<void()> listener = m_sessionExpired)
        listener();
}

std::optional<QUrl> ApiClient::resolve(const QString &path) const
{
    QUrl base(m_baseAddress);
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;
    // The base as a folder, so that the service's absolute paths land under its own path.
    QString basePath = base.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    base.setPath(basePath);
    // "/api/…" is the service's own form; "//host/…", "scheme:…" and the like resolve as they
    // say and are then refused unless they name the service itself.
    const bool underBase =
        path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//"));
    const QUrl reference(underBase ? QLatin1Char('.') + path : path);
    if (!reference.isValid())
        return std::nullopt;
    QUrl target = base.resolved(reference);
    if (!target.isValid() || !sameOrigin(target, base))
        return std::nullopt;
    return target;
}

QNetworkRequest ApiClient::buildRequest(const QString &path, const RequestOptions &options,
                                        const RequestTraits &traits) const
{
    const std::optional<QUrl> target = resolve(path);
    if (!target)
        throw UserError(otherOriginFailure);
    QNetworkRequest request(*target);
    for (const auto &[name, value] : options.headers)
        request.setRawHeader(name, value);
    if (traits.clientHeader)
        request.setRawHeader(clientHeaderName, clientHeaderValue);

    const QString &token = traits.bearer == BearerToken::Administrator ? m_accessToken
                           : traits.bearer == BearerToken::Employee    ? m_employeeToken
                                                                       : QString();
    if (!token.isEmpty())
        request.setRawHeader(authorizationHeader, "Bearer " + token.toUtf8());

    if (options.body && !options.multipart && !findHeader(options.headers, contentTypeHeader))
        request.setRawHeader(contentTypeHeader, QByteArrayLiteral("application/json"));

    // Every answer comes from the service, never from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect elsewhere would carry the bearer there: only the service's own are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(int(m_limits.inactivity.count()));
    if (!traits.cookies) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    return request;
}

QCoro::Task<ApiResponse> ApiClient::send(QString path, RequestOptions options, RequestTraits traits)
{
    const QPointer<ApiClient> self(this);
    const QNetworkRequest request = buildRequest(path, options, traits);
    const std::shared_ptr<RequestAbort> abort = options.abort;
    if (abort && abort->isAborted())
        throw UserError(abortedFailure);
    const qint64 limit = options.answerLimit.value_or(m_limits.answerBytes);
    const std::chrono::milliseconds inactivity = m_limits.inactivity;
    QNetworkReply *reply =
        options.body ? m_network->sendCustomRequest(request, options.method, *options.body)
                     : m_network->sendCustomRequest(request, options.method);
    const QPointer<QNetworkReply> guard(reply);
    // The body is taken as it arrives, into one buffer sized by Content-Length: a large
    // download (a 20 MB recording) then costs the window many small copies instead of one long
    // one at the end, and is never held twice.
    // At most this much waits in the reply between two reads, so one read stays short even
    // when the window was kept busy for a while.
    reply->setReadBufferSize(readBufferSize);
    const auto body = std::make_shared<QByteArray>();
    const auto tooLarge = std::make_shared<bool>(false);
    // A successful answer of a request with a sink goes to the sink as it arrives and is not
    // bounded by the limit; the decision is taken at its first bytes, by its status.
    const std::function<bool(QByteArrayView)> sink = options.sink;
    const auto sinking = std::make_shared<bool>(false);
    const auto sinkRefused = std::make_shared<bool>(false);
    const auto sunk = std::make_shared<qint64>(0);
    const auto sinks = [reply, sink] {
        if (!sink)
            return false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status <= 299;
    };
    // Past the limit nothing more is read, and the reply is ended from the event loop (not
    // inside its own signal); the transfer stalls meanwhile on the full read buffer.
    const auto refuse = [reply, tooLarge] {
        if (*tooLarge)
            return;
        *tooLarge = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, refuse, sinks] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limit && !sinks())
            refuse();
    });
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply,
        [reply, body, limit, tooLarge, refuse, sink, sinking, sinkRefused, sunk, sinks] {
            if (*tooLarge || *sinkRefused)
                return;
            if (!*sinking && body->isEmpty() && sinks())
                *sinking = true;
            if (*sinking) {
                const QByteArray chunk = reply->readAll();
                *sunk += chunk.size();
                if (!chunk.isEmpty() && !sink(chunk)) {
                    *sinkRefused = true;
                    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                }
                return;
            }
            if (body->isEmpty()) {
                const qint64 announced =
                    reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                if (announced > limit) {
                    refuse();
                    return;
                }
                if (announced > 0)
                    body->reserve(qMin(announced, maximumReservation));
            }
            const qint64 available = reply->bytesAvailable();
            if (available <= 0)
                return;
            const qsizetype start = body->size();
            if (start + available > limit) {
                refuse();
                return;
            }
            body->resize(start + available);
            const qint64 read = reply->read(body->data() + start, available);
            body->resize(start + qMax<qint64>(read, 0));
        });
    if (abort) {
        // Thrown on any thread: the reply is ended on its own. Thrown before the connection
        // was made: ended from the event loop, not before it is awaited.
        QObject::connect(abort.get(), &RequestAbort::aborted, reply, &QNetworkReply::abort);
        if (abort->isAborted())
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    co_await reply;
    if (!self || !guard)
        throw clientGone();
    const auto release = qScopeGuard([reply] { reply->deleteLater(); });
    if (abort && abort->isAborted())
        throw UserError(abortedFailure);
    if (*sinkRefused)
        throw UserError(sinkFailure);

    if (!*sinking && body->isEmpty() && sinks())
        *sinking = true; // a body that came whole at the end, or none
    if (*sinking) {
        // Whatever the sink already took, an answer cut short is a failed call.
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->error() == QNetworkReply::OperationCanceledError ||
                reply->error() == QNetworkReply::TimeoutError)
                throw UserError(inactivityFailure(inactivity));
            throw UserError(reply->errorString());
        }
        const QByteArray rest = reply->readAll();
        *sunk += rest.size();
        if (!rest.isEmpty() && !sink(rest))
            throw UserError(sinkFailure);
        // The network does not always report a connection closed before the announced length.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != *sunk)
            throw UserError(endedEarlyFailure);
        ApiResponse response;
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.headers = reply->rawHeaderPairs();
        co_return response;
    }

    if (*tooLarge || body->size() + reply->bytesAvailable() > limit)
        throw UserError(answerTooLargeFailure(limit));
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        throw UserError(redirectFailure);
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        throw UserError(inactivityFailure(inactivity)); // the transfer time-out ended it
    if (gotNoAnswer(*reply))
        throw UserError(reply->errorString());

    ApiResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply->rawHeaderPairs();
    body->append(reply->readAll());
    response.body = std::move(*body);
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::apiFetch(QString path, RequestOptions options,
                                             bool allowRenewal)
{
    const QPointer<ApiClient> self(this);
    const bool mayRenew = allowRenewal && !isRefresh(path);
    ApiResponse response = co_await send(
        path, options,
        {.clientHeader = true, .cookies = true, .bearer = BearerToken::Administrator});
    if (response.status != 401 || !mayRenew)
        co_return response;

    const bool renewed = co_await refreshAccessToken();
    if (!self)
        throw clientGone();
    if (renewed)
        co_return co_await apiFetch(std::move(path), std::move(options), false);
    notifySessionExpired();
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::employeeFetch(QString path, RequestOptions options)
{
    const QString sentToken = m_employeeToken;
    ApiResponse response =
        co_await send(std::move(path), std::move(options),
                      {.clientHeader = true, .cookies = false, .bearer = BearerToken::Employee});
    // A token that changed meanwhile (a new sign-in) is not the one refused.
    if (response.status == 401 && m_employeeToken == sentToken)
        clearEmployeeToken();
    co_return response;
}

QCoro::Task<bool> ApiClient::refreshAccessToken()
{
    std::shared_ptr<Renewal> renewal = m_renewal;
    if (!renewal) {
        renewal = std::make_shared<Renewal>();
        m_renewal = renewal;
        // Runs on by itself; the outcome arrives through the renewal.
        tasks::start(this, runRenewal(renewal), lcCore(), "renew the access token");
    }
    // A named awaiter: the renewal must stay alive across the suspension.
    RenewalWait wait{renewal};
    co_return co_await wait;
}

QCoro::Task<> ApiClient::runRenewal(std::shared_ptr<Renewal> renewal)
{
    const QPointer<ApiClient> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    try {
        const ApiResponse response =
            co_await send(refreshPath, std::move(options),
                          {.clientHeader = true, .cookies = true, .bearer = BearerToken::None});
        if (self) {
            QString token;
            if (response.ok()) {
                const QJsonObject body = QJsonDocument::fromJson(response.body).object();
                token = body.value(QLatin1String("accessToken")).toString();
            }
            // A success without a token renews nothing.
            renewal->renewed = !token.isEmpty();
            setAccessToken(std::move(token));
        }
    } catch (const UserError &error) {
        renewal->failure = error.message();
    } catch (const std::exception &error) {
        renewal->failure = QString::fromLocal8Bit(error.what());
    }

    if (self && m_renewal == renewal)
        m_renewal.reset();
    renewal->finished = true;
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(renewal->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

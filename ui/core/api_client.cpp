#include "api_client.h"

#include "service_address.h"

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

ApiClient::ApiClient(QString baseAddress, QObject *parent)
    : QObject(parent)
    , m_baseAddress(withoutTrailingSlash(std::move(baseAddress)))
    , m_network(new QNetworkAccessManager(this))
{
    // One jar for every administrator request of this client; employee requests bypass it.
    m_network->setCookieJar(new QNetworkCookieJar(m_network));
}

ApiClient::~ApiClient() = default;

ApiClient *ApiClient::instance()
{
    static ApiClient *client = new ApiClient(ServiceAddress::current());
    return client;
}

ApiClient *ApiClient::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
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

QNetworkRequest ApiClient::buildRequest(const QString &path, const RequestOptions &options,
                                        const RequestTraits &traits) const
{
    QNetworkRequest request(QUrl(m_baseAddress + path));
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
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        if (body->isEmpty()) {
            const qint64 announced =
                reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > 0)
                body->reserve(qMin(announced, maximumReservation));
        }
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype start = body->size();
        body->resize(start + available);
        const qint64 read = reply->read(body->data() + start, available);
        body->resize(start + qMax<qint64>(read, 0));
    });
    co_await reply;
    if (!self || !guard)
        throw clientGone();
    const auto release = qScopeGuard([reply] { reply->deleteLater(); });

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
        runRenewal(renewal); // runs on by itself; the outcome arrives through the renewal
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

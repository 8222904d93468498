/*
 * A blocking HTTP client for tests against the simulated service. get and post go through send,
 * which resolves the path against the base address and hands it to sendTo. sendTo turns off
 * redirect following, runs a local event loop until the reply finishes or 15 seconds pass, and
 * reads the whole answer into a SimReply. A body that is a JSON object or array is parsed into it
 * as well. Unless cookies are kept, a jar that neither gives nor keeps cookies is installed. Free
 * helpers build bearer and cookie headers and sign in as an administrator.
 */
#include "sim_client.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>

namespace {

class NoCookies : public QNetworkCookieJar
{
public:
    // No cookies are ever offered or stored, so a request carries only the headers it is given.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

// Compares names case-insensitively, returns the first match, and returns an empty array when
// there is none.
QByteArray SimReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<QNetworkCookie> SimReply::setCookie(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare("set-cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Several cookies can arrive in one Set-Cookie entry as separate lines, so each line is
        // parsed on its own.
        for (const QByteArray &line : value.split('\n')) {
            for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(line)) {
                if (cookie.name() == name)
                    return cookie;
            }
        }
    }
    return std::nullopt;
}

SimClient::SimClient(QUrl base, bool keepCookies)
    : m_base(std::move(base))
{
    if (!keepCookies)
        m_nam.setCookieJar(new NoCookies);
}

SimReply SimClient::get(const QString &path, const HeaderList &headers)
{
    return send("GET", path, {}, headers);
}

SimReply SimClient::post(const QString &path, const QJsonObject &body, const HeaderList &headers)
{
    HeaderList all = headers;
    // The JSON content type is appended after the caller's headers.
    all.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), all);
}

SimReply SimClient::send(const QByteArray &method, const QString &path, const QByteArray &body,
                         const HeaderList &headers)
{
    return sendTo(method, m_base.resolved(QUrl(path)), body, headers);
}

SimReply SimClient::sendTo(const QByteArray &method, const QUrl &url, const QByteArray &body,
                           const HeaderList &headers)
{
    QNetworkRequest request(url);
    // Manual redirects leave 3xx answers and their Location header for the test to inspect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);

    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // When the guard fires first, the reply is read as it stands; with no HTTP status the status
    // becomes 0.
    guard.start(15000);
    // The loop is only entered when the reply has not already finished, so it does not sit idle
    // until the guard fires.
    if (!reply->isFinished())
        loop.exec();

    SimReply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    // Other bodies leave both json and array empty.
    if (doc.isObject())
        answer.json = doc.object();
    else if (doc.isArray())
        answer.array = doc.array();
    // The reply belongs to the network access manager, so it is released through the event loop
    // rather than deleted here.
    reply->deleteLater();
    return answer;
}

HeaderList bearer(const QString &token)
{
    return {{"Authorization", "Bearer " + token.toLatin1()}};
}

HeaderList cookieHeader(const QNetworkCookie &cookie)
{
    return {{"Cookie", cookie.toRawForm(QNetworkCookie::NameAndValueOnly)}};
}

sim::SimConfig quickSimConfig()
{
    sim::SimConfig config;
    // Fewer hashing iterations make the frequent sign-ins in tests faster.
    config.passwordIterations = 1000;
    return config;
}

QString signInAs(SimClient &client, const QString &email, const QString &password)
{
    const SimReply login =
        client.post(QStringLiteral("/api/auth/login"),
                    {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    // Any status other than 200 gives an empty token.
    return login.status == 200 ? login.json.value(QStringLiteral("accessToken")).toString()
                               : QString();
}

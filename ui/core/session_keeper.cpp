/*
 * Mirrors the renewal cookie of the client's cookie jar into the credential store. keep(),
 * forget() and the constructor's watchers only record the latest wish through want(); drain()
 * writes or removes it, looping until no wish is left, so one store operation runs at a time.
 * restore() waits for that loop to settle before loading the kept cookie into the jar. An
 * unreachable store clears m_available, after which want() and restore() do nothing.
 */
#include "core/session_keeper.h"

#include "core/api_client.h"
#include "core/credential_store.h"
#include "core/tasks.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <utility>

Q_LOGGING_CATEGORY(lcSession, "veltrateam.session", QtInfoMsg)

namespace {

const QString keyPrefix = QStringLiteral("renewal-cookie ");

QNetworkCookieJar *jarOf(const ApiClient &client)
{
    return client.networkAccessManager()->cookieJar();
}

// The address the renewal is sent to: the cookies the jar sends there are the renewal cookie.
QUrl renewalAddress(const ApiClient &client)
{
    return QUrl(client.baseAddress() + ApiClient::refreshPath);
}

} // namespace

SessionKeeper::SessionKeeper(ApiClient &client, CredentialStore &store, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
{
    // Every renewal rotates the cookie (the new token may read the same); the jar has taken it
    // by the time the reply finishes.
    connect(m_client.networkAccessManager(), &QNetworkAccessManager::finished, this, [this] {
        // Compared with the text last kept, so replies that leave the cookie untouched cause no
        // store write.
        if (m_following && renewalCookies() != m_keptText)
            keepJarCookies();
    });
    // A dropped token ends the session (a refused renewal, a sign-out).
    connect(&m_client, &ApiClient::accessTokenChanged, this, [this] {
        if (m_following && !m_client.hasAccessToken())
            forget();
    });
}

SessionKeeper::~SessionKeeper() = default;

QString SessionKeeper::keyFor(const QString &baseAddress)
{
    const QUrl address(baseAddress);
    return keyPrefix + address
                           .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::RemoveUserInfo)
                           .toString();
}

QByteArray SessionKeeper::renewalCookies() const
{
    QByteArray text;
    const QList<QNetworkCookie> cookies = jarOf(m_client)->cookiesForUrl(renewalAddress(m_client));
    for (const QNetworkCookie &cookie : cookies) {
        if (!text.isEmpty())
            text += '\n';
        // The full raw form keeps the domain, path and expiry, so the jar can judge the cookie
        // again on restore.
        text += cookie.toRawForm(QNetworkCookie::Full);
    }
    return text;
}

QCoro::Task<bool> SessionKeeper::restore()
{
    const QPointer<SessionKeeper> self(this);
    co_await settled();
    if (!self || !m_available)
        co_return false;
    QNetworkCookieJar *jar = jarOf(m_client);
    const QUrl address = renewalAddress(m_client);
    // A cookie already in the jar wins over the stored one, and following starts if it had not
    // already.
    if (!jar->cookiesForUrl(address).isEmpty()) {
        if (!m_following)
            keep();
        co_return true;
    }

    std::optional<QByteArray> kept;
    try {
        kept = co_await m_store.read(keyFor(m_client.baseAddress()));
    } catch (const CredentialStoreError &error) {
        if (self)
            failed(QStringLiteral("read"), error);
        co_return false;
    }
    if (!self || !kept)
        co_return false;
    // The jar checks each cookie against the service's address as if the service had just set
    // it: a cookie of another host or one past its expiry is not taken.
    QList<QNetworkCookie> cookies;
    // Each stored line is one cookie, as renewalCookies() joined them.
    for (const QByteArray &line : kept->split('\n'))
        cookies += QNetworkCookie::parseCookies(line);
    jar->setCookiesFromUrl(cookies, address);
    // If the jar refused every cookie, as expired or of another host, false is returned and the
    // stored entry is left as it is.
    if (jar->cookiesForUrl(address).isEmpty())
        co_return false;
    m_following = true;
    // Remembered so that the next finished reply does not write the same cookie again.
    m_keptText = renewalCookies();
    co_return true;
}

void SessionKeeper::keep()
{
    m_following = true;
    keepJarCookies();
}

void SessionKeeper::keepJarCookies()
{
    m_keptText = renewalCookies();
    // An empty jar becomes a removal of the kept cookie.
    want(m_keptText.isEmpty() ? std::nullopt : std::optional<QByteArray>(m_keptText));
}

void SessionKeeper::forget()
{
    m_following = false;
    m_keptText.clear();
    want(std::nullopt);
}

void SessionKeeper::want(std::optional<QByteArray> cookies)
{
    if (!m_available)
        return;
    // A newer wish replaces one not yet carried out, and a running drain() picks it up on its next
    // turn.
    m_wanted = std::move(cookies);
    if (!m_running)
        tasks::start(this, drain(), lcSession(), "keep the renewal cookie");
}

QCoro::Task<> SessionKeeper::drain()
{
    const QPointer<SessionKeeper> self(this);
    CredentialStore &store = m_store;
    m_running = true;
    while (m_wanted) {
        // Taken out before the wait, so a wish that arrives during the store call is seen by the
        // loop.
        const std::optional<QByteArray> next = *std::exchange(m_wanted, std::nullopt);
        const QString key = keyFor(m_client.baseAddress());
        try {
            if (next)
                co_await store.write(key, *next);
            else
                co_await store.remove(key);
        } catch (const CredentialStoreError &error) {
            if (self)
                failed(next ? QStringLiteral("write") : QStringLiteral("remove"), error);
        }
        // The keeper may be deleted during a store call; then m_running and idle() are left alone.
        if (!self)
            co_return;
    }
    m_running = false;
    emit idle();
}

QCoro::Task<> SessionKeeper::settled()
{
    if (m_running)
        co_await qCoro(this, &SessionKeeper::idle);
}

void SessionKeeper::failed(const QString &operation, const CredentialStoreError &error)
{
    // With an unreachable store, the keeper turns off for good and drops the pending wish, so the
    // drain loop ends after this turn.
    if (error.unreachable()) {
        m_available = false;
        m_following = false;
        m_wanted.reset();
        qCWarning(lcSession).noquote()
            << QStringLiteral("No credential store can be reached (%1): administrator sessions "
                              "will not be kept across restarts.")
                   .arg(error.message());
        return;
    }
    qCWarning(lcSession).noquote()
        << QStringLiteral("The credential store failed to %1 the kept session: %2")
               .arg(operation, error.message());
}

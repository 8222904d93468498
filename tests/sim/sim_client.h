#pragma once

#include "core/sim_config.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QPair>
#include <QUrl>

#include <optional>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The stand-in's settings for tests: password hashing with few iterations (tests sign in often,
// and hashing is not what they are about).
sim::SimConfig quickSimConfig();

// One answer of the stand-in service, read whole.
struct SimReply
{
    int status = 0;
    QByteArray body;
    QJsonObject json; // when the body is a JSON object
    QJsonArray array; // when the body is a JSON array
    HeaderList headers;

    QByteArray header(const QByteArray &name) const;
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
    QString code() const { return json.value(QStringLiteral("code")).toString(); }
    // The cookie of that name among the Set-Cookie headers.
    std::optional<QNetworkCookie> setCookie(const QByteArray &name) const;
};

// A blocking HTTP client for tests. Without a cookie jar (the default) a request carries
// exactly the headers it is given; with one it keeps and sends cookies as a browser does.
// Redirects are never followed.
class SimClient
{
public:
    explicit SimClient(QUrl base, bool keepCookies = false);

    SimReply get(const QString &path, const HeaderList &headers = {});
    SimReply post(const QString &path, const QJsonObject &body = {},
                  const HeaderList &headers = {});
    SimReply send(const QByteArray &method, const QString &path, const QByteArray &body,
                  const HeaderList &headers);
    // A full address, e.g. an address the service handed out.
    SimReply sendTo(const QByteArray &method, const QUrl &url, const QByteArray &body,
                    const HeaderList &headers);

    QNetworkCookieJar *cookieJar() const { return m_nam.cookieJar(); }

private:
    QUrl m_base;
    QNetworkAccessManager m_nam;
};

HeaderList bearer(const QString &token);

// The demo's Super Administrator.
inline const QString demoSuperAdmin = QStringLiteral("avery.stone@northwind.example");
inline const QString demoSuperAdminPassword = QStringLiteral("SuperDemo-1");
// Signs in as an administrator; answers the access token, empty when the sign-in failed.
QString signInAs(SimClient &client, const QString &email = demoSuperAdmin,
                 const QString &password = demoSuperAdminPassword);
HeaderList cookieHeader(const QNetworkCookie &cookie);

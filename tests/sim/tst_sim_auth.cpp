#include "sim_client.h"

#include "areas/administrators/administrators.h"
#include "core/auth/crypto.h"
#include "core/auth/jwt.h"
#include "core/auth/totp.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/outbox.h"
#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkCookieJar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace sim;

namespace {

const QString avery = QStringLiteral("avery.stone@northwind.example");
const QString blake = QStringLiteral("blake.rivera@northwind.example");
const QString dana = QStringLiteral("dana.okafor@contoso.example");
const QString eli = QStringLiteral("eli.novak@northwind.example");
const QString jordan = QStringLiteral("jordan.rivera@northwind.example");
const QString morgan = QStringLiteral("morgan.lee@northwind.example");
const QString sam = QStringLiteral("sam.patel@northwind.example");
const QString danaSecret = QStringLiteral("T6L4TEK2HT3RX3772QNM5NI5AOP34UOQ");

const QString tooManyAttempts = QStringLiteral("Too many attempts. Please wait a minute and try "
                                               "again.");

QJsonObject claimsOf(const QString &token)
{
    const auto payload = crypto::fromBase64Url(token.section(QLatin1Char('.'), 1, 1).toLatin1());
    return payload ? QJsonDocument::fromJson(*payload).object() : QJsonObject();
}

QJsonObject credentials(const QString &email, const QString &password)
{
    return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

QUrlQuery queryOf(const QByteArray &location)
{
    return QUrlQuery(QUrl::fromEncoded(location));
}

} // namespace

class TestSimAuth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void adminSignIn_data();
    void adminSignIn();
    void repeatedFailuresAreLimited();
    void secondFactor();
    void renewalRotatesTheCookie();
    void signOutEndsTheSession();
    void protectedCallsCheckTheToken_data();
    void protectedCallsCheckTheToken();
    void passwordChangeRequired();
    void employeeSession();
    void employeeFirstLoginPasswordChange();
    void registration_data();
    void registration();
    void passwordReset();
    void singleSignOn();
    void singleSignOnRefused();
    void dataFileKeepsState();

private:
    SimReply adminLogin(const QString &email, const QString &password,
                        const QJsonValue &code = QJsonValue::Null);
    QString adminToken(const QString &email, const QString &password);
    QString employeeToken(const QString &email, const QString &password);
    QString currentCode(const QString &secret) const;

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
};

void TestSimAuth::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimAuth::init()
{
    m_server = std::make_unique<SimServer>(quickSimConfig());
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
}

void TestSimAuth::cleanup()
{
    m_client.reset();
    m_server.reset();
}

SimReply TestSimAuth::adminLogin(const QString &email, const QString &password,
                                 const QJsonValue &code)
{
    QJsonObject body = credentials(email, password);
    body.insert(QStringLiteral("totpCode"), code);
    return m_client->post(QStringLiteral("/api/auth/login"), body,
                          {{"X-VeltraTeam-Client", "admin-web (web)"}});
}

QString TestSimAuth::adminToken(const QString &email, const QString &password)
{
    const SimReply reply = adminLogin(email, password);
    if (reply.status != 200)
        qWarning() << "sign-in failed" << reply.status << reply.body;
    return reply.json.value(QStringLiteral("accessToken")).toString();
}

QString TestSimAuth::employeeToken(const QString &email, const QString &password)
{
    const SimReply reply =
        m_client->post(QStringLiteral("/api/employee/auth/login"), credentials(email, password));
    return reply.json.value(QStringLiteral("accessToken")).toString();
}

QString TestSimAuth::currentCode(const QString &secret) const
{
    return totp::code(*totp::base32Decode(secret), totp::stepAt(m_server->clock().nowSeconds()));
}

void TestSimAuth::adminSignIn_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("role"); // on success
    QTest::addColumn<QString>("code"); // on failure

    QTest::newRow("super administrator")
        << avery << "SuperDemo-1" << 200 << "SuperAdministrator" << QString();
    QTest::newRow("administrator") << blake << "AdminDemo-1" << 200 << "Administrator" << QString();
    QTest::newRow("read-only monitor") << "casey.lin@northwind.example"
                                       << "MonitorDemo-1" << 200 << "ReadOnlyMonitor" << QString();
    QTest::newRow("address in other case, with spaces")
        << "  Avery.Stone@Northwind.example "
        << "SuperDemo-1" << 200 << "SuperAdministrator" << QString();
    QTest::newRow("wrong password")
        << avery << "SuperDemo-2" << 401 << QString() << "invalid_credentials";
    QTest::newRow("unknown address") << "nobody@northwind.example"
                                     << "SuperDemo-1" << 401 << QString() << "invalid_credentials";
    QTest::newRow("employee's credentials")
        << jordan << "EmployeeDemo-1" << 401 << QString() << "invalid_credentials";
    QTest::newRow("no password") << avery << "" << 400 << QString() << "validation_failed";
    QTest::newRow("disabled account") << "frances.hale@northwind.example"
                                      << "DisabledDemo-1" << 403 << QString() << "account_disabled";
    QTest::newRow("locked account") << "gray.moss@contoso.example"
                                    << "LockedDemo-1" << 403 << QString() << "account_locked";
}

void TestSimAuth::adminSignIn()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, role);
    QFETCH(QString, code);

    const SimReply reply = adminLogin(email, password);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QCOMPARE(reply.code(), code);
        QVERIFY(!reply.message().isEmpty());
        if (code == QLatin1String("invalid_credentials"))
            QCOMPARE(reply.message(), QStringLiteral("Invalid email or password."));
        QVERIFY(!reply.json.contains(QStringLiteral("accessToken")));
        QVERIFY(!reply.setCookie("vt_refresh"));
        return;
    }

    const QString token = reply.json.value(QStringLiteral("accessToken")).toString();
    const QJsonObject claims = claimsOf(token);
    QCOMPARE(claims.value(QStringLiteral("role")).toString(), role);
    QCOMPARE(claims.value(QStringLiteral("email")).toString(), email.trimmed().toLower());
    QVERIFY(!claims.value(QStringLiteral("sub")).toString().isEmpty());
    QCOMPARE(claims.value(QStringLiteral("exp")).toInteger() -
                 claims.value(QStringLiteral("iat")).toInteger(),
             300);

    const auto cookie = reply.setCookie("vt_refresh");
    QVERIFY(cookie);
    QVERIFY(cookie->isHttpOnly());
    QVERIFY(!cookie->isSecure());
    QCOMPARE(cookie->path(), QStringLiteral("/api/auth"));
    QCOMPARE(cookie->sameSitePolicy(), QNetworkCookie::SameSite::Lax);

    const SimReply me = m_client->get(QStringLiteral("/api/administrators/me"), bearer(token));
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json.value(QStringLiteral("id")).toString(),
             claims.value(QStringLiteral("sub")).toString());
    QCOMPARE(me.json.value(QStringLiteral("role")).toString(), role);
    QCOMPARE(me.json.value(QStringLiteral("status")).toString(), QStringLiteral("Active"));
    QVERIFY(me.json.value(QStringLiteral("lastLoginUtc")).toString().endsWith(QLatin1Char('Z')));
    for (const char *key : {"displayName", "email", "organizationId", "createdUtc", "avatarUrl"})
        QVERIFY2(me.json.contains(QLatin1String(key)), key);
}

void TestSimAuth::repeatedFailuresAreLimited()
{
    for (int i = 0; i < 5; ++i)
        QCOMPARE(adminLogin(avery, QStringLiteral("guess-%1").arg(i)).status, 401);

    // Even the right password is refused now.
    const SimReply limited = adminLogin(avery, QStringLiteral("SuperDemo-1"));
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.message(), tooManyAttempts);
    const int retryAfter = limited.header("Retry-After").toInt();
    QVERIFY(retryAfter > 0 && retryAfter <= 60);

    // The limit is per address; employee sign-in counts apart.
    QCOMPARE(adminLogin(blake, QStringLiteral("AdminDemo-1")).status, 200);
    QVERIFY(!employeeToken(jordan, QStringLiteral("EmployeeDemo-1")).isEmpty());

    // Addresses without an account never lock: the shared sign-in screen sends every
    // employee's address here first.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(adminLogin(jordan, QStringLiteral("EmployeeDemo-1")).status, 401);

    m_server->clock().advance(61);
    QCOMPARE(adminLogin(avery, QStringLiteral("SuperDemo-1")).status, 200);

    for (int i = 0; i < 5; ++i) {
        QCOMPARE(m_client
                     ->post(QStringLiteral("/api/employee/auth/login"),
                            credentials(jordan, QStringLiteral("wrong-password")))
                     .status,
                 401);
    }
    const SimReply employeeLimited =
        m_client->post(QStringLiteral("/api/employee/auth/login"),
                       credentials(jordan, QStringLiteral("EmployeeDemo-1")));
    QCOMPARE(employeeLimited.status, 429);
    QCOMPARE(employeeLimited.message(), tooManyAttempts);
}

void TestSimAuth::secondFactor()
{
    const QString password = QStringLiteral("MfaDemo-1");

    const SimReply asked = adminLogin(dana, password);
    QCOMPARE(asked.status, 200);
    QCOMPARE(asked.json.value(QStringLiteral("mfaRequired")), QJsonValue(true));
    QVERIFY(!asked.json.contains(QStringLiteral("accessToken")));
    QVERIFY(!asked.setCookie("vt_refresh"));
    QCOMPARE(adminLogin(dana, password, QString()).json.value(QStringLiteral("mfaRequired")),
             QJsonValue(true));

    const QString code = currentCode(danaSecret);
    const QString wrong =
        QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    const SimReply refused = adminLogin(dana, password, wrong);
    QCOMPARE(refused.status, 401);
    QCOMPARE(refused.code(), QStringLiteral("invalid_mfa_code"));
    QCOMPARE(refused.message(), QStringLiteral("That code is not correct."));
    // A right code never rescues a wrong password.
    QCOMPARE(adminLogin(dana, QStringLiteral("MfaDemo-2"), code).code(),
             QStringLiteral("invalid_credentials"));

    const SimReply accepted = adminLogin(dana, password, code);
    QCOMPARE(accepted.status, 200);
    QVERIFY(!accepted.json.value(QStringLiteral("accessToken")).toString().isEmpty());
    QVERIFY(accepted.setCookie("vt_refresh"));
    // A code signs in once.
    QCOMPARE(adminLogin(dana, password, code).status, 401);

    // Recovery codes: once each, typed in any case and grouping.
    QCOMPARE(adminLogin(dana, password, QStringLiteral("furdj shmr3")).status, 200);
    QCOMPARE(adminLogin(dana, password, QStringLiteral("FURDJ-SHMR3")).status, 401);
    QCOMPARE(adminLogin(dana, password, QStringLiteral("H7WZB-WC7XS")).status, 200);
    const auto danaRecord = AdministratorStore(m_server->database()).byEmail(dana);
    QCOMPARE(AdministratorStore(m_server->database()).recoveryCodesRemaining(danaRecord->id), 6);
}

void TestSimAuth::renewalRotatesTheCookie()
{
    const SimReply login = adminLogin(avery, QStringLiteral("SuperDemo-1"));
    const QNetworkCookie first = *login.setCookie("vt_refresh");
    m_server->clock().advance(10);

    const SimReply renewed =
        m_client->post(QStringLiteral("/api/auth/refresh"), {}, cookieHeader(first));
    QCOMPARE(renewed.status, 200);
    const QString token = renewed.json.value(QStringLiteral("accessToken")).toString();
    QVERIFY(!token.isEmpty());
    QVERIFY(token != login.json.value(QStringLiteral("accessToken")).toString());
    const auto second = renewed.setCookie("vt_refresh");
    QVERIFY(second);
    QVERIFY(second->value() != first.value());
    QCOMPARE(second->path(), QStringLiteral("/api/auth"));
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(token)).status, 200);

    // The replaced cookie is refused, and the answer clears it.
    const SimReply stale =
        m_client->post(QStringLiteral("/api/auth/refresh"), {}, cookieHeader(first));
    QCOMPARE(stale.status, 401);
    QCOMPARE(stale.code(), QStringLiteral("session_expired"));
    QVERIFY(stale.setCookie("vt_refresh"));
    QVERIFY(stale.setCookie("vt_refresh")->value().isEmpty());

    QCOMPARE(m_client->post(QStringLiteral("/api/auth/refresh"), {}, cookieHeader(*second)).status,
             200);
    QCOMPARE(m_client->post(QStringLiteral("/api/auth/refresh")).status, 401);
}

void TestSimAuth::signOutEndsTheSession()
{
    const SimReply login = adminLogin(avery, QStringLiteral("SuperDemo-1"));
    const QString token = login.json.value(QStringLiteral("accessToken")).toString();
    const QNetworkCookie cookie = *login.setCookie("vt_refresh");

    HeaderList headers = bearer(token);
    headers += cookieHeader(cookie);
    const SimReply out = m_client->post(QStringLiteral("/api/auth/logout"), {}, headers);
    QCOMPARE(out.status, 204);
    QVERIFY(out.setCookie("vt_refresh")->value().isEmpty());

    QCOMPARE(m_client->post(QStringLiteral("/api/auth/refresh"), {}, cookieHeader(cookie)).status,
             401);
    const SimReply me = m_client->get(QStringLiteral("/api/administrators/me"), bearer(token));
    QCOMPARE(me.status, 401);
    QCOMPARE(me.code(), QStringLiteral("session_revoked"));
    // Signing out again is harmless.
    QCOMPARE(m_client->post(QStringLiteral("/api/auth/logout"), {}, headers).status, 204);
}

void TestSimAuth::protectedCallsCheckTheToken_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("code");
    QTest::newRow("no header") << "none"
                               << "unauthorized";
    QTest::newRow("other scheme") << "basic"
                                  << "unauthorized";
    QTest::newRow("not a token") << "garbage"
                                 << "invalid_token";
    QTest::newRow("signature changed") << "signature"
                                       << "invalid_token";
    QTest::newRow("signed with another key") << "other-key"
                                             << "invalid_token";
    QTest::newRow("unsigned") << "alg-none"
                              << "invalid_token";
    QTest::newRow("expired") << "expired"
                             << "token_expired";
    QTest::newRow("employee token") << "employee"
                                    << "invalid_token";
}

void TestSimAuth::protectedCallsCheckTheToken()
{
    QFETCH(QString, how);
    QFETCH(QString, code);

    const QString token = adminToken(avery, QStringLiteral("SuperDemo-1"));
    QVERIFY(!token.isEmpty());
    const QStringList parts = token.split(QLatin1Char('.'));
    HeaderList headers;
    if (how == QLatin1String("basic")) {
        headers = {{"Authorization", "Basic YXZlcnk6U3VwZXJEZW1vLTE="}};
    } else if (how == QLatin1String("garbage")) {
        headers = bearer(QStringLiteral("not-a-token"));
    } else if (how == QLatin1String("signature")) {
        QString sig = parts[2];
        sig[5] = sig[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        headers = bearer(parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + sig);
    } else if (how == QLatin1String("other-key")) {
        headers = bearer(JwtCodec("some-other-signing-key-of-32-bytes!!").sign(claimsOf(token)));
    } else if (how == QLatin1String("alg-none")) {
        headers = bearer(QString::fromLatin1(crypto::base64Url(R"({"alg":"none","typ":"JWT"})")) +
                         QLatin1Char('.') + parts[1] + QLatin1Char('.'));
    } else if (how == QLatin1String("expired")) {
        m_server->clock().advance(301);
        headers = bearer(token);
    } else if (how == QLatin1String("employee")) {
        headers = bearer(employeeToken(jordan, QStringLiteral("EmployeeDemo-1")));
    }

    const SimReply reply = m_client->get(QStringLiteral("/api/administrators/me"), headers);
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.code(), code);
    QVERIFY(!reply.message().isEmpty());
    QVERIFY(reply.header("WWW-Authenticate").startsWith("Bearer"));
    // The client header is accepted, never required: the same request without it was refused
    // for the token alone.
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(token)).status,
             how == QLatin1String("expired") ? 401 : 200);
}

void TestSimAuth::passwordChangeRequired()
{
    m_server->router().add(Router::Method::Get, QStringLiteral("/api/probe"),
                           Router::Access::Administrator, [](ApiRequest &) {
                               return http::json(QJsonObject{{QStringLiteral("ok"), true}});
                           });

    const SimReply login = adminLogin(eli, QStringLiteral("TempDemo-1"));
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json.value(QStringLiteral("passwordChangeRequired")), QJsonValue(true));
    const QString token = login.json.value(QStringLiteral("accessToken")).toString();
    const QString otherSession = adminToken(eli, QStringLiteral("TempDemo-1"));

    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(token)).status, 200);
    const SimReply blocked = m_client->get(QStringLiteral("/api/probe"), bearer(token));
    QCOMPARE(blocked.status, 403);
    QCOMPARE(blocked.code(), QStringLiteral("password_change_required"));
    QVERIFY(!blocked.message().isEmpty());

    auto change = [&](const QString &current, const QString &next) {
        return m_client->post(
            QStringLiteral("/api/auth/change-password"),
            {{QStringLiteral("currentPassword"), current}, {QStringLiteral("newPassword"), next}},
            bearer(token));
    };
    const SimReply wrongCurrent =
        change(QStringLiteral("TempDemo-2"), QStringLiteral("Chosen-42a"));
    QCOMPARE(wrongCurrent.status, 400);
    QVERIFY(
        wrongCurrent.message().contains(QStringLiteral("current password"), Qt::CaseInsensitive));
    QCOMPARE(change(QStringLiteral("TempDemo-1"), QStringLiteral("short1A")).code(),
             QStringLiteral("weak_password"));
    QCOMPARE(change(QStringLiteral("TempDemo-1"), QStringLiteral("nouppercase-1")).code(),
             QStringLiteral("weak_password"));
    QCOMPARE(change(QStringLiteral("TempDemo-1"), QStringLiteral("TempDemo-1")).code(),
             QStringLiteral("weak_password"));

    QCOMPARE(change(QStringLiteral("TempDemo-1"), QStringLiteral("Chosen-42a")).status, 204);
    QCOMPARE(m_client->get(QStringLiteral("/api/probe"), bearer(token)).status, 200);
    // Every other session ends with the change.
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(otherSession)).status,
             401);
    QCOMPARE(adminLogin(eli, QStringLiteral("TempDemo-1")).status, 401);
    QCOMPARE(adminLogin(eli, QStringLiteral("Chosen-42a"))
                 .json.value(QStringLiteral("passwordChangeRequired")),
             QJsonValue(false));
}

void TestSimAuth::employeeSession()
{
    const SimReply login = m_client->post(QStringLiteral("/api/employee/auth/login"),
                                          credentials(jordan, QStringLiteral("EmployeeDemo-1")));
    QCOMPARE(login.status, 200);
    QVERIFY(!login.setCookie("vt_refresh"));
    const QString token = login.json.value(QStringLiteral("accessToken")).toString();
    const QJsonObject employee = login.json.value(QStringLiteral("employee")).toObject();
    QCOMPARE(employee.value(QStringLiteral("email")).toString(), jordan);
    QCOMPARE(employee.value(QStringLiteral("displayName")).toString(),
             QStringLiteral("Jordan Rivera"));
    QCOMPARE(employee.value(QStringLiteral("status")).toString(), QStringLiteral("Active"));
    QCOMPARE(employee.value(QStringLiteral("mustChangePassword")), QJsonValue(false));
    for (const char *key : {"jobTitle", "phone", "avatarUrl", "audioConsentGrantedUtc",
                            "remoteControlConsentGrantedUtc", "microphoneConsentGrantedUtc"})
        QVERIFY2(employee.contains(QLatin1String(key)), key);

    const SimReply me = m_client->get(QStringLiteral("/api/employee/me"), bearer(token));
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json.value(QStringLiteral("email")).toString(), jordan);
    // Each kind of token opens only its own side.
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(token)).status, 401);
    QCOMPARE(m_client
                 ->get(QStringLiteral("/api/employee/me"),
                       bearer(adminToken(avery, QStringLiteral("SuperDemo-1"))))
                 .status,
             401);

    QCOMPARE(m_client->post(QStringLiteral("/api/employee/logout"), {}, bearer(token)).status, 204);
    QCOMPARE(m_client->get(QStringLiteral("/api/employee/me"), bearer(token)).status, 401);

    const SimReply wrong = m_client->post(QStringLiteral("/api/employee/auth/login"),
                                          credentials(jordan, QStringLiteral("EmployeeDemo-2")));
    QCOMPARE(wrong.status, 401);
    QCOMPARE(wrong.message(), QStringLiteral("Invalid email or password."));
    const SimReply pending = m_client->post(QStringLiteral("/api/employee/auth/login"),
                                            credentials(sam, QStringLiteral("PendingDemo-1")));
    QCOMPARE(pending.status, 403);
    QCOMPARE(pending.code(), QStringLiteral("account_pending_approval"));
}

void TestSimAuth::employeeFirstLoginPasswordChange()
{
    const SimReply login = m_client->post(QStringLiteral("/api/employee/auth/login"),
                                          credentials(morgan, QStringLiteral("WelcomeTemp-1")));
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json.value(QStringLiteral("employee"))
                 .toObject()
                 .value(QStringLiteral("mustChangePassword")),
             QJsonValue(true));
    const QString token = login.json.value(QStringLiteral("accessToken")).toString();
    QCOMPARE(m_client->get(QStringLiteral("/api/employee/me"), bearer(token)).status, 200);

    auto change = [&](const QString &next) {
        return m_client->post(QStringLiteral("/api/employee/change-password"),
                              {{QStringLiteral("currentPassword"), QStringLiteral("WelcomeTemp-1")},
                               {QStringLiteral("newPassword"), next}},
                              bearer(token));
    };
    const SimReply shortOne = change(QStringLiteral("eleven-char"));
    QCOMPARE(shortOne.status, 400);
    QCOMPARE(shortOne.message(),
             QStringLiteral("Your new password must be at least 12 characters."));
    const SimReply changed = change(QStringLiteral("twelve-chars"));
    QCOMPARE(changed.status, 200);
    QCOMPARE(changed.json.value(QStringLiteral("mustChangePassword")), QJsonValue(false));
    QVERIFY(!employeeToken(morgan, QStringLiteral("twelve-chars")).isEmpty());
}

void TestSimAuth::registration_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vmCode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("new account") << " riley.chen@northwind.example "
                                 << "Twelve-chars"
                                 << " Riley Chen "
                                 << " vm-0044 " << 201 << QString();
    QTest::newRow("no name") << "riley.chen@northwind.example"
                             << "Twelve-chars"
                             << "  "
                             << "VM-0044" << 400 << "validation_failed";
    QTest::newRow("not an address") << "riley.chen"
                                    << "Twelve-chars"
                                    << "Riley Chen"
                                    << "VM-0044" << 400 << "validation_failed";
    QTest::newRow("short password") << "riley.chen@northwind.example"
                                    << "Eleven-char"
                                    << "Riley Chen"
                                    << "VM-0044" << 400 << "weak_password";
    QTest::newRow("unknown workstation") << "riley.chen@northwind.example"
                                         << "Twelve-chars"
                                         << "Riley Chen"
                                         << "VM-9999" << 400 << "unknown_vm_code";
    QTest::newRow("address taken") << jordan << "Twelve-chars"
                                   << "Jordan Rivera"
                                   << "VM-0044" << 409 << "email_taken";
    QTest::newRow("workstation taken") << "riley.chen@northwind.example"
                                       << "Twelve-chars"
                                       << "Riley Chen"
                                       << "VM-0041" << 409 << "workstation_taken";
}

void TestSimAuth::registration()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, name);
    QFETCH(QString, vmCode);
    QFETCH(int, status);
    QFETCH(QString, code);

    const SimReply reply =
        m_client->post(QStringLiteral("/api/employee/auth/register"),
                       {{QStringLiteral("email"), email},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("displayName"), name},
                        {QStringLiteral("vmCode"), vmCode},
                        {QStringLiteral("jobTitle"), QStringLiteral("Analyst")}});
    QCOMPARE(reply.status, status);
    QVERIFY(!reply.message().isEmpty());
    if (status != 201) {
        QCOMPARE(reply.code(), code);
        return;
    }
    QCOMPARE(reply.json.value(QStringLiteral("status")).toString(),
             QStringLiteral("PendingApproval"));
    // Self-registered accounts wait for an administrator before they can sign in.
    const SimReply login = m_client->post(QStringLiteral("/api/employee/auth/login"),
                                          credentials(email.trimmed(), password));
    QCOMPARE(login.status, 403);
    QCOMPARE(login.code(), QStringLiteral("account_pending_approval"));
    // The workstation now has its account.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/employee/auth/register"),
                        {{QStringLiteral("email"), QStringLiteral("someone@northwind.example")},
                         {QStringLiteral("password"), password},
                         {QStringLiteral("displayName"), QStringLiteral("Someone")},
                         {QStringLiteral("vmCode"), QStringLiteral("VM-0044")}})
                 .code(),
             QStringLiteral("workstation_taken"));
}

void TestSimAuth::passwordReset()
{
    const QString oldSession = employeeToken(jordan, QStringLiteral("EmployeeDemo-1"));
    const QString generic =
        QStringLiteral("If that address belongs to an employee account, a reset link is on its "
                       "way.");

    const SimReply unknown =
        m_client->post(QStringLiteral("/api/employee/auth/forgot-password"),
                       {{QStringLiteral("email"), QStringLiteral("nobody@northwind.example")}});
    QCOMPARE(unknown.status, 200);
    QCOMPARE(unknown.message(), generic);
    QVERIFY(m_server->outbox().messagesTo(QStringLiteral("nobody@northwind.example")).isEmpty());

    auto requestLink = [&] {
        const SimReply reply = m_client->post(QStringLiteral("/api/employee/auth/forgot-password"),
                                              {{QStringLiteral("email"), jordan}});
        if (reply.status != 200 || reply.message() != generic)
            return QString();
        const QUrl link(m_server->outbox().messagesTo(jordan).constFirst().link);
        if (link.scheme() != QLatin1String("veltrateam") ||
            link.path() != QLatin1String("/employee"))
            return QString();
        return QUrlQuery(link).queryItemValue(QStringLiteral("reset"), QUrl::FullyDecoded);
    };
    auto reset = [&](const QString &token, const QString &password) {
        return m_client->post(
            QStringLiteral("/api/employee/auth/reset-password"),
            {{QStringLiteral("token"), token}, {QStringLiteral("newPassword"), password}});
    };

    // A link expires.
    const QString expired = requestLink();
    QVERIFY(!expired.isEmpty());
    m_server->clock().advance(3601);
    QCOMPARE(reset(expired, QStringLiteral("brand-new-secret")).code(),
             QStringLiteral("invalid_reset_token"));

    const QString token = requestLink();
    QVERIFY(!token.isEmpty());
    QCOMPARE(reset(QStringLiteral("not-a-token"), QStringLiteral("brand-new-secret")).code(),
             QStringLiteral("invalid_reset_token"));
    // A refused password leaves the link usable.
    QCOMPARE(reset(token, QStringLiteral("too-short")).code(), QStringLiteral("weak_password"));
    const SimReply done = reset(token, QStringLiteral("brand-new-secret"));
    QCOMPARE(done.status, 200);
    QVERIFY(!done.message().isEmpty());
    QCOMPARE(reset(token, QStringLiteral("another-new-secret")).code(),
             QStringLiteral("invalid_reset_token"));

    QVERIFY(employeeToken(jordan, QStringLiteral("EmployeeDemo-1")).isEmpty());
    QVERIFY(!employeeToken(jordan, QStringLiteral("brand-new-secret")).isEmpty());
    QCOMPARE(m_client->get(QStringLiteral("/api/employee/me"), bearer(oldSession)).status, 401);
}

void TestSimAuth::singleSignOn()
{
    SimClient browser(m_server->baseUrl(), true);

    const SimReply list = browser.get(QStringLiteral("/api/auth/sso/connections"));
    QCOMPARE(list.status, 200);
    QCOMPARE(list.array.size(), 1);
    const QJsonObject connection = list.array.first().toObject();
    QCOMPARE(connection.value(QStringLiteral("displayName")).toString(),
             QStringLiteral("Northwind Test IdP"));

    QCOMPARE(browser.get(QStringLiteral("/api/auth/sso/nope/start")).status, 404);
    const SimReply start = browser.get(QStringLiteral("/api/auth/sso/%1/start")
                                           .arg(connection.value(QStringLiteral("id")).toString()));
    QCOMPARE(start.status, 200);
    const QUrl authorize(start.json.value(QStringLiteral("authorizeUrl")).toString());
    QCOMPARE(authorize.adjusted(QUrl::RemoveQuery | QUrl::RemovePath), m_server->baseUrl());
    const QString state = QUrlQuery(authorize).queryItemValue(QStringLiteral("state"));
    QVERIFY(!state.isEmpty());

    const SimReply page = browser.sendTo("GET", authorize, {}, {});
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    QVERIFY(page.body.contains("Sign in as Blake Rivera"));
    QVERIFY(page.body.contains("Refuse"));
    // Only addresses of the connection's domains are offered.
    QVERIFY(!page.body.contains("Dana Okafor"));

    const QString blakeId = AdministratorStore(m_server->database()).byEmail(blake)->id;
    const QByteArray form = "state=" + QUrl::toPercentEncoding(state) +
                            "&administratorId=" + QUrl::toPercentEncoding(blakeId);
    const HeaderList formType{{"Content-Type", "application/x-www-form-urlencoded"}};
    const SimReply signedIn =
        browser.sendTo("POST", authorize.adjusted(QUrl::RemoveQuery), form, formType);
    QCOMPARE(signedIn.status, 302);
    const QUrl back = QUrl::fromEncoded(signedIn.header("Location"));
    QCOMPARE(back.scheme(), QStringLiteral("veltrateam"));
    QCOMPARE(QUrlQuery(back).queryItemValue(QStringLiteral("sso")), QStringLiteral("success"));

    // The console then renews from the cookie that the provider's return set.
    const SimReply renewed = browser.post(QStringLiteral("/api/auth/refresh"));
    QCOMPARE(renewed.status, 200);
    QCOMPARE(claimsOf(renewed.json.value(QStringLiteral("accessToken")).toString())
                 .value(QStringLiteral("sub"))
                 .toString(),
             blakeId);

    // A provider answer counts once.
    const SimReply replay =
        browser.sendTo("POST", authorize.adjusted(QUrl::RemoveQuery), form, formType);
    QCOMPARE(replay.status, 302);
    QCOMPARE(queryOf(replay.header("Location")).queryItemValue(QStringLiteral("sso")),
             QStringLiteral("error"));
}

void TestSimAuth::singleSignOnRefused()
{
    const QString id = m_client->get(QStringLiteral("/api/auth/sso/connections"))
                           .array.first()
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toString();
    const QUrl authorize(m_client->get(QStringLiteral("/api/auth/sso/%1/start").arg(id))
                             .json.value(QStringLiteral("authorizeUrl"))
                             .toString());
    const QString state = QUrlQuery(authorize).queryItemValue(QStringLiteral("state"));
    const SimReply refused =
        m_client->sendTo("POST", authorize.adjusted(QUrl::RemoveQuery),
                         "state=" + QUrl::toPercentEncoding(state) + "&decision=refuse",
                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    QCOMPARE(refused.status, 302);
    QCOMPARE(queryOf(refused.header("Location")).queryItemValue(QStringLiteral("sso")),
             QStringLiteral("error"));
    QVERIFY(!refused.setCookie("vt_refresh"));
    // An unknown or finished flow goes back to the console as a failure too.
    const SimReply unknown = m_client->sendTo("GET", authorize, {}, {});
    QCOMPARE(unknown.status, 302);
    QCOMPARE(queryOf(unknown.header("Location")).queryItemValue(QStringLiteral("sso")),
             QStringLiteral("error"));
}

void TestSimAuth::dataFileKeepsState()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimConfig config = quickSimConfig();
    config.dataFile = dir.filePath(QStringLiteral("sim.db"));
    config.jwtSecret = "a-fixed-signing-key-for-this-test-only";

    {
        SimServer first(config);
        QVERIFY(first.seedReport().seededNow);
        QVERIFY(first.listen(0));
        SimClient client(first.baseUrl());
        const QString token = client
                                  .post(QStringLiteral("/api/auth/login"),
                                        credentials(avery, QStringLiteral("SuperDemo-1")))
                                  .json.value(QStringLiteral("accessToken"))
                                  .toString();
        QCOMPARE(client
                     .post(QStringLiteral("/api/auth/change-password"),
                           {{QStringLiteral("currentPassword"), QStringLiteral("SuperDemo-1")},
                            {QStringLiteral("newPassword"), QStringLiteral("Kept-across-1")}},
                           bearer(token))
                     .status,
                 204);
    }

    SimServer second(config);
    QVERIFY(!second.seedReport().seededNow);
    QCOMPARE(second.seedReport().kind, SeedKind::Demo);
    QVERIFY(second.listen(0));
    SimClient client(second.baseUrl());
    QCOMPARE(client
                 .post(QStringLiteral("/api/auth/login"),
                       credentials(avery, QStringLiteral("Kept-across-1")))
                 .status,
             200);
}

QTEST_GUILESS_MAIN(TestSimAuth)
#include "tst_sim_auth.moc"

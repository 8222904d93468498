// Managing administrators against the stand-in: accounts, disabling (sessions end at once), tab
// levels and the read-only rule, workstation grants, placement and organisation scope.

#include "sim_client.h"

#include "areas/administrators/admin_access.h"
#include "core/hub/monitor_hub.h"
#include "core/sim_clock.h"
#include "core/sim_server.h"
#include "shell/navigation.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

using namespace sim;

namespace {

// Demo accounts seeded by the server. The trailing notes give each account's role or state, which
// the tests below rely on.
const QString avery = QStringLiteral("avery.stone@northwind.example");  // Super Administrator
const QString rowan = QStringLiteral("rowan.ellis@northwind.example");  // Super Administrator
const QString blake = QStringLiteral("blake.rivera@northwind.example"); // Northwind
const QString casey = QStringLiteral("casey.lin@northwind.example");    // Read-Only Monitor
const QString eli = QStringLiteral("eli.novak@northwind.example");      // must change password
const QString gray = QStringLiteral("gray.moss@contoso.example");       // locked
const QString jules = QStringLiteral("jules.moreno@northwind.example"); // no organisation

// Each demo account's password, read by tokenOf. An address missing here yields an empty password.
const QHash<QString, QString> passwords = {
    {avery, QStringLiteral("SuperDemo-1")},      {rowan, QStringLiteral("SuperDemo-2")},
    {blake, QStringLiteral("AdminDemo-1")},      {casey, QStringLiteral("MonitorDemo-1")},
    {eli, QStringLiteral("TempDemo-1")},         {gray, QStringLiteral("LockedDemo-1")},
    {jules, QStringLiteral("UnassignedDemo-1")},
};

// Default configuration with a small passwordIterations value and test hooks switched on.
SimConfig testConfig()
{
    SimConfig config;
    config.passwordIterations = 1000;
    config.testHooks = true;
    return config;
}

// Bearer headers plus a JSON content type, needed because send hands the body over as raw bytes.
HeaderList jsonBearer(const QString &token)
{
    HeaderList headers = bearer(token);
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return headers;
}

// "Tab=Level" in the answer's order.
QStringList levelsOf(const QJsonArray &array)
{
    // Keeps the server's order, so comparing two lists checks both the levels and the tab order.
    QStringList list;
    for (const QJsonValue &v : array)
        list << v[QStringLiteral("tab")].toString() + QLatin1Char('=') +
                    v[QStringLiteral("level")].toString();
    return list;
}

// Expected levels in access::tabKeys order. Each tab takes its level from levels, or fallback when
// it is absent.
QStringList levelsWith(const QString &fallback, const QHash<QString, QString> &levels)
{
    QStringList list;
    for (const QString &tab : access::tabKeys())
        list << tab + QLatin1Char('=') + levels.value(tab, fallback);
    return list;
}

// A hub connection as the console opens it, raw, so that a close by the service shows.
struct HubSocket
{
    QWebSocket socket;
    // Every text frame received, in order, beginning with the handshake reply.
    QStringList frames;

    HubSocket()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { frames.append(text); });
    }
    // Connects, sends the SignalR JSON protocol handshake terminated by the 0x1E record separator,
    // and succeeds only if the first frame is the empty handshake reply. Each wait gives up after
    // 5 s.
    bool open(const QUrl &url)
    {
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(url);
        if (!QTest::qWaitFor([&] { return !connected.isEmpty(); }, 5000))
            return false;
        socket.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
        return QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000) &&
               frames.first() == QStringLiteral("{}\x1e");
    }
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // Counts frames that contain marker, not occurrences, so a frame naming it twice counts once.
    int count(const QString &marker) const
    {
        int n = 0;
        for (const QString &frame : frames)
            n += frame.contains(marker) ? 1 : 0;
        return n;
    }
};

} // namespace

// Every test function gets a fresh server, client and super administrator token from init and
// loses them in cleanup, so no change made by one test reaches the next.
class TestSimAdmins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createAdministrator_data();
    void createAdministrator();
    void onlySuperAdministratorsManage_data();
    void onlySuperAdministratorsManage();
    void resetPassword();
    void disableRefusals();
    void disableEndsEverySessionAtOnce();
    void reactivate();
    void tabLevels_data();
    void tabLevels();
    void sidebarUnchangedByAllTenTabs_data();
    void sidebarUnchangedByAllTenTabs();
    void setTabLevel();
    void writeTabs_data();
    void writeTabs();
    void readOnlyTabRefusesWrites();
    void grantChecks_data();
    void grantChecks();
    void grantsAndExportRight();
    void placement_data();
    void placement();
    void noOrganisationSeesOnlyUnassigned();
    void hubFollowsPlacement();
    void changesAreAudited();

private:
    QString tokenOf(const QString &email);
    QString idOf(const QString &email);
    QString organisationOf(const QString &email);
    SimReply send(const QByteArray &method, const QString &path, const QJsonObject &body,
                  const QString &token);
    QUrl hubUrl(const QString &token);
    QString registerUnassignedWorkstation();

    // Created in init and dropped in cleanup. It stays null during writeTabs, which needs no
    // server.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    // Access token of the super administrator account, used for almost every setup and inspection
    // call.
    QString m_super;
};

void TestSimAdmins::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimAdmins::init()
{
    // The path table needs no service.
    if (QByteArray(QTest::currentTestFunction()) == "writeTabs")
        return;
    m_server = std::make_unique<SimServer>(testConfig());
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_super = tokenOf(avery);
    QVERIFY(!m_super.isEmpty());
}

// The client is released before the server it points at. Resetting null pointers does nothing, as
// happens after writeTabs.
void TestSimAdmins::cleanup()
{
    m_client.reset();
    m_server.reset();
}

// Signs in with the account's demo password. An empty result means the sign-in failed, which
// resetPassword checks for.
QString TestSimAdmins::tokenOf(const QString &email)
{
    return signInAs(*m_client, email, passwords.value(email));
}

// Scans the full administrator list as the super administrator. An unknown address gives an empty
// id.
QString TestSimAdmins::idOf(const QString &email)
{
    const SimReply list = m_client->get(QStringLiteral("/api/administrators"), bearer(m_super));
    for (const QJsonValue &v : list.array) {
        if (v[QStringLiteral("email")].toString() == email)
            return v[QStringLiteral("id")].toString();
    }
    return {};
}

// An account without an organisation and an unknown address both give an empty string, because a
// JSON null reads as empty.
QString TestSimAdmins::organisationOf(const QString &email)
{
    const SimReply list = m_client->get(QStringLiteral("/api/administrators"), bearer(m_super));
    for (const QJsonValue &v : list.array) {
        if (v[QStringLiteral("email")].toString() == email)
            return v[QStringLiteral("organizationId")].toString();
    }
    return {};
}

SimReply TestSimAdmins::send(const QByteArray &method, const QString &path, const QJsonObject &body,
                             const QString &token)
{
    // The body is sent as compact JSON together with the content type from jsonBearer.
    return m_client->send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                          jsonBearer(token));
}

QUrl TestSimAdmins::hubUrl(const QString &token)
{
    const SimReply negotiated = m_client->post(
        QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), {}, bearer(token));
    QUrl url = m_server->baseUrl();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/hubs/monitor"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"),
                       negotiated.json.value(QStringLiteral("connectionToken")).toString());
    query.addQueryItem(QStringLiteral("access_token"), token);
    url.setQuery(query);
    return url;
}

// A Super Administrator's new workstation belongs to no organisation.
QString TestSimAdmins::registerUnassignedWorkstation()
{
    // The super administrator registers the workstation, so it belongs to no organisation.
    const SimReply vm = send("POST", QStringLiteral("/api/vms"),
                             {{QStringLiteral("name"), QStringLiteral("LAB-01")},
                              {QStringLiteral("employeeName"), QStringLiteral("Lee Park")},
                              {QStringLiteral("tailscaleAddress"), QStringLiteral("100.64.0.9")}},
                             m_super);
    // A failed registration is logged with status and body and yields an empty id, which callers
    // check.
    if (vm.status != 201)
        qWarning() << vm.status << vm.body;
    return vm.json.value(QStringLiteral("id")).toString();
}

void TestSimAdmins::createAdministrator_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("role"); // stored role, or the message of a refusal

    // Builds a create body. The default e-mail has surrounding spaces so the tests can show it is
    // trimmed before storing.
    const auto body = [](const QJsonValue &role, const QString &name = QStringLiteral("Kim Lo"),
                         const QString &email = QStringLiteral(" kim.lo@northwind.example "),
                         const QString &password = QStringLiteral("Temp-pass1")) {
        return QJsonObject{{QStringLiteral("displayName"), name},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("role"), role},
                           {QStringLiteral("temporaryPassword"), password}};
    };
    // Roles are accepted as the numbers 0 to 2 or by name. The third column holds the stored role
    // name on success.
    QTest::newRow("0") << body(0) << 201 << QStringLiteral("SuperAdministrator");
    QTest::newRow("1") << body(1) << 201 << QStringLiteral("Administrator");
    QTest::newRow("2") << body(2) << 201 << QStringLiteral("ReadOnlyMonitor");
    QTest::newRow("role name") << body(QStringLiteral("ReadOnlyMonitor")) << 201
                               << QStringLiteral("ReadOnlyMonitor");
    // 3 is out of range and 1.5 is not a whole number. Both get the same message as an unknown
    // role name.
    QTest::newRow("role 3") << body(3) << 400
                            << QStringLiteral("Choose a role: 0 (Super Administrator), 1 "
                                              "(Administrator) or 2 (Read-Only Monitor).");
    QTest::newRow("role 1.5") << body(1.5) << 400
                              << QStringLiteral("Choose a role: 0 (Super Administrator), 1 "
                                                "(Administrator) or 2 (Read-Only Monitor).");
    QTest::newRow("unknown role name")
        << body(QStringLiteral("Owner")) << 400
        << QStringLiteral("Choose a role: 0 (Super Administrator), 1 (Administrator) or 2 "
                          "(Read-Only Monitor).");
    // A name made only of spaces counts as missing, and so does an e-mail of spaces.
    QTest::newRow("name of spaces")
        << body(1, QStringLiteral("   ")) << 400 << QStringLiteral("Full name is required.");
    QTest::newRow("e-mail without @")
        << body(1, QStringLiteral("Kim Lo"), QStringLiteral("kim.lo")) << 400
        << QStringLiteral("A valid e-mail address is required.");
    QTest::newRow("e-mail of spaces")
        << body(1, QStringLiteral("Kim Lo"), QStringLiteral("  ")) << 400
        << QStringLiteral("A valid e-mail address is required.");
    // 'Short-1' has 7 characters, one short of the minimum of 8.
    QTest::newRow("password of 7")
        << body(1, QStringLiteral("Kim Lo"), QStringLiteral("kim.lo@northwind.example"),
                QStringLiteral("Short-1"))
        << 400 << QStringLiteral("The password must be at least 8 characters long.");
    // E-mail uniqueness ignores letter case, so a differently-cased existing address conflicts
    // with 409.
    QTest::newRow("e-mail taken in another case")
        << body(1, QStringLiteral("Avery Again"), QStringLiteral("AVERY.Stone@Northwind.example"))
        << 409 << QStringLiteral("An administrator with this e-mail address already exists.");
}

void TestSimAdmins::createAdministrator()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, role);
    // The list size before and after proves that a refusal creates nothing and a success exactly
    // one account.
    const int before =
        m_client->get(QStringLiteral("/api/administrators"), bearer(m_super)).array.size();

    const SimReply created = send("POST", QStringLiteral("/api/administrators"), body, m_super);
    QCOMPARE(created.status, status);
    const int after =
        m_client->get(QStringLiteral("/api/administrators"), bearer(m_super)).array.size();
    if (status != 201) {
        QCOMPARE(created.message(), role);
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(after, before + 1);
    const QJsonObject &record = created.json;
    // The stored e-mail is the trimmed form of the padded address sent.
    QCOMPARE(record.value(QStringLiteral("email")).toString(),
             QStringLiteral("kim.lo@northwind.example"));
    QCOMPARE(record.value(QStringLiteral("displayName")).toString(), QStringLiteral("Kim Lo"));
    QCOMPARE(record.value(QStringLiteral("role")).toString(), role);
    QCOMPARE(record.value(QStringLiteral("status")).toString(), QStringLiteral("Active"));
    // New accounts start without an organisation and without any sign-in, and the reply carries an
    // avatarUrl key.
    QVERIFY(record.value(QStringLiteral("organizationId")).isNull());
    QVERIFY(record.value(QStringLiteral("lastLoginUtc")).isNull());
    QVERIFY(!record.value(QStringLiteral("createdUtc")).toString().isEmpty());
    QVERIFY(record.contains(QStringLiteral("avatarUrl")));
    // The temporary password is not echoed anywhere in the raw reply.
    QVERIFY(!created.body.contains("Temp-pass1"));

    // The new account signs in, and must choose its own password before anything else.
    const SimReply login =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), QStringLiteral("Kim.Lo@northwind.example")},
                        {QStringLiteral("password"), QStringLiteral("Temp-pass1")}});
    // The sign-in uses a differently-cased address, which still finds the account.
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json.value(QStringLiteral("passwordChangeRequired")).toBool(), true);
    const QString token = login.json.value(QStringLiteral("accessToken")).toString();
    // Until the password is changed, ordinary endpoints answer 403 with code
    // password_change_required.
    const SimReply fleet = m_client->get(QStringLiteral("/api/vms"), bearer(token));
    QCOMPARE(fleet.status, 403);
    QCOMPARE(fleet.code(), QStringLiteral("password_change_required"));
}

void TestSimAdmins::onlySuperAdministratorsManage_data()
{
    QTest::addColumn<QString>("email");
    QTest::newRow("administrator") << blake;
    QTest::newRow("read-only monitor") << casey;
}

void TestSimAdmins::onlySuperAdministratorsManage()
{
    QFETCH(QString, email);
    // Every administrator-management call. {id} is replaced by the read-only monitor's id, which
    // for the monitor row is its own.
    const QList<QPair<QByteArray, QString>> calls = {
        {"POST", QStringLiteral("/api/administrators")},
        {"POST", QStringLiteral("/api/administrators/{id}/reset-password")},
        {"DELETE", QStringLiteral("/api/administrators/{id}")},
        {"POST", QStringLiteral("/api/administrators/{id}/reactivate")},
        {"GET", QStringLiteral("/api/tab-permissions/administrator/{id}")},
        {"PUT", QStringLiteral("/api/tab-permissions/administrator/{id}")},
        {"GET", QStringLiteral("/api/administrators/{id}/permissions")},
        {"POST", QStringLiteral("/api/administrators/{id}/permissions")},
        {"DELETE", QStringLiteral("/api/administrators/permissions/{id}")},
        {"PUT", QStringLiteral("/api/organizations/administrators/{id}")},
    };
    // Even with the Administrators tab open for writing.
    QCOMPARE(send("PUT", QStringLiteral("/api/tab-permissions/administrator/") + idOf(email),
                  {{QStringLiteral("tab"), QStringLiteral("Administrators")},
                   {QStringLiteral("level"), QStringLiteral("ReadWrite")}},
                  m_super)
                 .status,
             200);
    // The target is fixed before the caller signs in, so the tab change above is already in force
    // for the caller's token.
    const QString target = idOf(casey);
    const QString token = tokenOf(email);
    // Each call gets the same body. All must fail with 403 'forbidden' and a message about the
    // Super Administrator rule, whatever the body.
    for (const auto &[method, path] : calls) {
        const SimReply reply =
            send(method, QString(path).replace(QStringLiteral("{id}"), target),
                 {{QStringLiteral("newPassword"), QStringLiteral("Another-1")}}, token);
        QVERIFY2(reply.status == 403, qPrintable(path));
        QCOMPARE(reply.code(), QStringLiteral("forbidden"));
        QVERIFY(reply.message().startsWith(QStringLiteral("Only Super Administrators")));
    }
}

void TestSimAdmins::resetPassword()
{
    const QString blakeId = idOf(blake);
    const QString path = QStringLiteral("/api/administrators/%1/reset-password").arg(blakeId);
    // 'Seven-1' has 7 characters, under the minimum, so the reset is refused with 400.
    const SimReply shortOne = send("POST", path, {{"newPassword", "Seven-1"}}, m_super);
    QCOMPARE(shortOne.status, 400);
    QCOMPARE(send("POST", QStringLiteral("/api/administrators/nobody/reset-password"),
                  {{"newPassword", "Fresh-pass1"}}, m_super)
                 .status,
             404);
    // A successful reset answers 200 with an empty object.
    const SimReply reset = send("POST", path, {{"newPassword", "Fresh-pass1"}}, m_super);
    QCOMPARE(reset.status, 200);
    QCOMPARE(reset.json, QJsonObject());

    // The old password no longer signs in, so signInAs returns empty.
    QCOMPARE(signInAs(*m_client, blake, passwords.value(blake)), QString());
    const SimReply login = m_client->post(QStringLiteral("/api/auth/login"),
                                          {{"email", blake}, {"password", "Fresh-pass1"}});
    // A password set by reset counts as temporary: the next sign-in must change it.
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json.value(QStringLiteral("passwordChangeRequired")).toBool(), true);
}

void TestSimAdmins::disableRefusals()
{
    const auto disable = [this](const QString &email) {
        return send("DELETE", QStringLiteral("/api/administrators/") + idOf(email), {}, m_super);
    };
    // Disabling oneself is refused with 409.
    SimReply self = disable(avery);
    QCOMPARE(self.status, 409);
    QCOMPARE(self.message(), QStringLiteral("You cannot disable your own account."));
    // A locked account cannot be disabled either; the refusal carries a message.
    const SimReply locked = disable(gray);
    QCOMPARE(locked.status, 409);
    QVERIFY(!locked.message().isEmpty());
    QCOMPARE(send("DELETE", QStringLiteral("/api/administrators/nobody"), {}, m_super).status, 404);

    // With the other Super Administrator disabled, Avery is the last one.
    QCOMPARE(disable(rowan).status, 200);
    // When both rules apply, the last-Super-Administrator refusal is the one reported, with code
    // last_super_administrator.
    self = disable(avery);
    QCOMPARE(self.status, 409);
    QCOMPARE(self.message(),
             QStringLiteral("At least one active Super Administrator must remain."));
    QCOMPARE(self.code(), QStringLiteral("last_super_administrator"));
    // The refused account keeps working.
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(m_super)).status, 200);
}

void TestSimAdmins::disableEndsEverySessionAtOnce()
{
    // Blake's console: a renewal cookie, an access token, a hub connection; Casey's beside it.
    SimClient blakeBrowser(m_server->baseUrl(), true);
    // The browser-style client keeps the renewal cookie from this sign-in, which the refresh call
    // below relies on.
    const QString blakeToken = signInAs(blakeBrowser, blake, passwords.value(blake));
    const QString caseyToken = tokenOf(casey);
    // One hub connection per account. Only the disabled account's connection must close.
    HubSocket blakeHub;
    HubSocket caseyHub;
    QVERIFY(blakeHub.open(hubUrl(blakeToken)));
    QVERIFY(caseyHub.open(hubUrl(caseyToken)));
    // The spy is attached before the disable so the close cannot be missed.
    QSignalSpy blakeClosed(&blakeHub.socket, &QWebSocket::disconnected);

    const SimReply disabled =
        send("DELETE", QStringLiteral("/api/administrators/") + idOf(blake), {}, m_super);
    QCOMPARE(disabled.status, 200);
    QCOMPARE(disabled.json, QJsonObject());

    // The access token issued before the disable is refused straight away with session_revoked.
    const SimReply me = m_client->get(QStringLiteral("/api/administrators/me"), bearer(blakeToken));
    QCOMPARE(me.status, 401);
    QCOMPARE(me.code(), QStringLiteral("session_revoked"));
    // Renewal through the stored cookie is refused as well.
    QCOMPARE(blakeBrowser.post(QStringLiteral("/api/auth/refresh")).status, 401);
    QTRY_VERIFY(!blakeClosed.isEmpty());
    // The last frame is the hub's close message (type 7). It carries no allowReconnect, so the
    // client is not asked to reconnect.
    QVERIFY(blakeHub.frames.last().contains(QStringLiteral("\"type\":7")));
    QVERIFY(!blakeHub.frames.last().contains(QStringLiteral("allowReconnect")));
    const SimReply signIn =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{"email", blake}, {"password", passwords.value(blake)}});
    // Signing in again gives 403 account_disabled.
    QCOMPARE(signIn.status, 403);
    QCOMPARE(signIn.code(), QStringLiteral("account_disabled"));

    // Everyone else carries on.
    QVERIFY(caseyHub.isOpen());
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), bearer(caseyToken)).status,
             200);
    // The monitor's organisation now has one listening connection, the monitor's own, so publish
    // reports 1 delivery.
    QCOMPARE(m_server->hub().publish(organisationOf(casey), QStringLiteral("Probe"), {}), 1);
    QTRY_COMPARE(caseyHub.count(QStringLiteral("Probe")), 1);
}

void TestSimAdmins::reactivate()
{
    const QString blakeId = idOf(blake);
    const QString path = QStringLiteral("/api/administrators/%1/reactivate").arg(blakeId);
    // Reactivating an active account is refused with not_disabled, and a locked account is refused
    // too.
    SimReply active = send("POST", path, {}, m_super);
    QCOMPARE(active.status, 409);
    QCOMPARE(active.code(), QStringLiteral("not_disabled"));
    QCOMPARE(send("POST", QStringLiteral("/api/administrators/%1/reactivate").arg(idOf(gray)), {},
                  m_super)
                 .status,
             409);

    // After a disable, reactivation answers 200 with an empty object, and the demo password signs
    // in again.
    QCOMPARE(send("DELETE", QStringLiteral("/api/administrators/") + blakeId, {}, m_super).status,
             200);
    const SimReply again = send("POST", path, {}, m_super);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json, QJsonObject());
    QVERIFY(!tokenOf(blake).isEmpty());
}

void TestSimAdmins::tabLevels_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("levels");

    const QString none = QStringLiteral("None");
    const QString read = QStringLiteral("ReadOnly");
    const QString write = QStringLiteral("ReadWrite");
    // A Super Administrator reads ReadWrite on every tab with nothing stored.
    QTest::newRow("super administrator") << avery << levelsWith(write, {});
    // Blake's stored levels, and the Administrator role's pages for the rest.
    QTest::newRow("administrator with records") << blake
                                                << levelsWith(none, {{"LiveMonitoring", write},
                                                                     {"Employees", write},
                                                                     {"Analytics", read},
                                                                     {"Logs", read},
                                                                     {"Policies", write},
                                                                     {"Recordings", none}});
    // An Administrator with nothing stored gets ReadWrite on the role's six pages and None on the
    // other tabs.
    QTest::newRow("administrator without records") << jules
                                                   << levelsWith(none, {{"LiveMonitoring", write},
                                                                        {"Employees", write},
                                                                        {"Recordings", write},
                                                                        {"Analytics", write},
                                                                        {"Logs", write},
                                                                        {"Policies", write}});
    // The read-only monitor can read Employees and Logs. Every other tab, Analytics included, is
    // None.
    QTest::newRow("read-only monitor")
        << casey << levelsWith(none, {{"Employees", read}, {"Analytics", none}, {"Logs", read}});
}

void TestSimAdmins::tabLevels()
{
    QFETCH(QString, email);
    QFETCH(QStringList, levels);
    // The by-id endpoint, called as Super Administrator, and the account's own /me endpoint must
    // give the same list in the same order.
    const SimReply byId = m_client->get(
        QStringLiteral("/api/tab-permissions/administrator/") + idOf(email), bearer(m_super));
    QCOMPARE(byId.status, 200);
    QCOMPARE(levelsOf(byId.array), levels);
    const SimReply own = m_client->get(QStringLiteral("/api/tab-permissions/me"),
                                       bearer(email == avery ? m_super : tokenOf(email)));
    QCOMPARE(own.status, 200);
    QCOMPARE(levelsOf(own.array), levels);
}

void TestSimAdmins::sidebarUnchangedByAllTenTabs_data()
{
    QTest::addColumn<int>("role");
    // Roles are given as the numbers the create endpoint accepts.
    QTest::newRow("super administrator") << 0;
    QTest::newRow("administrator") << 1;
    QTest::newRow("read-only monitor") << 2;
}

// A new account has no stored tab level: answering all ten must leave the role's pages.
void TestSimAdmins::sidebarUnchangedByAllTenTabs()
{
    QFETCH(int, role);
    const SimReply created = send("POST", QStringLiteral("/api/administrators"),
                                  {{"displayName", "Kim Lo"},
                                   {"email", "kim.lo@northwind.example"},
                                   {"role", role},
                                   {"temporaryPassword", "Temp-pass1"}},
                                  m_super);
    QCOMPARE(created.status, 201);
    const SimReply levels = m_client->get(QStringLiteral("/api/tab-permissions/administrator/") +
                                              created.json.value(QStringLiteral("id")).toString(),
                                          bearer(m_super));
    // All ten tabs come back although nothing is stored for the new account.
    QCOMPARE(levels.array.size(), 10);
    QList<Navigation::TabAccess> access;
    for (const QJsonValue &v : levels.array)
        access.append({v[QStringLiteral("tab")].toString(), v[QStringLiteral("level")].toString()});
    const QString roleName = created.json.value(QStringLiteral("role")).toString();
    // Navigation fed the ten explicit levels must allow the same pages as Navigation given no
    // levels at all.
    QCOMPARE(Navigation::allowedPages(roleName, access),
             Navigation::allowedPages(roleName, std::nullopt));
}

void TestSimAdmins::setTabLevel()
{
    const QString path = QStringLiteral("/api/tab-permissions/administrator/") + idOf(casey);
    const auto set = [&](const QString &target, const QString &tab, const QString &level) {
        return send("PUT", target, {{"tab", tab}, {"level", level}}, m_super);
    };
    // A valid change answers 200 with an empty object and shows in the account's list.
    const SimReply ok = set(path, QStringLiteral("Recordings"), QStringLiteral("ReadOnly"));
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.json, QJsonObject());
    QVERIFY(levelsOf(m_client->get(path, bearer(m_super)).array)
                .contains(QStringLiteral("Recordings=ReadOnly")));

    // An unknown tab 'Messages' and an unknown level 'Read' are both refused with 400.
    QCOMPARE(set(path, QStringLiteral("Messages"), QStringLiteral("ReadOnly")).status, 400);
    QCOMPARE(set(path, QStringLiteral("Recordings"), QStringLiteral("Read")).status, 400);
    // A Super Administrator's levels cannot be set, not even to None.
    const SimReply super = set(QStringLiteral("/api/tab-permissions/administrator/") + idOf(rowan),
                               QStringLiteral("Recordings"), QStringLiteral("None"));
    QCOMPARE(super.status, 400);
    QCOMPARE(super.message(), QStringLiteral("Super Administrators always have full access."));
    // An unknown account gives 404.
    QCOMPARE(set(QStringLiteral("/api/tab-permissions/administrator/nobody"),
                 QStringLiteral("Recordings"), QStringLiteral("None"))
                 .status,
             404);
}

void TestSimAdmins::writeTabs_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("tab");

    // Each path maps to the tabs whose write level gates it, joined by commas, and an empty string
    // means no tab gates the write. '/api/vms' names two tabs, while '/api/vmsx' maps to none, so
    // it is not treated as a path under '/api/vms'.
    const QList<QPair<const char *, const char *>> rows = {
        {"/api/vms", "VirtualMachines,Employees"},
        {"/api/vms/v1", "VirtualMachines"},
        {"/api/vms/certificates/c1/revoke", "VirtualMachines"},
        {"/api/vms/v1/stream-ticket", ""},
        {"/api/vms/v1/media/clear", ""},
        {"/api/vms/v1/screenshots/s1", ""},
        {"/api/vms/v1/reports/generate", "Analytics"},
        {"/api/recordings/bulk-delete", "Recordings"},
        {"/api/screenshots/delete-preview", ""},
        {"/api/monitoring-policies/global", "Policies"},
        {"/api/web-filter-policies/vm/v1", "Policies"},
        {"/api/settings/vm/v1/key", "Settings"},
        {"/api/data-retention/recordings", "Settings"},
        {"/api/software-releases", "Settings"},
        {"/api/activity-category-rules/r1", "Analytics"},
        {"/api/security-violations/x/clear", "Security"},
        {"/api/employee-accounts/e1/approve", "Employees"},
        {"/api/administrators", "Administrators"},
        {"/api/administrators/a1/permissions", "Administrators"},
        {"/api/administrators/me/avatar", ""},
        {"/api/tab-permissions/administrator/a1", "Administrators"},
        {"/api/organizations/administrators/a1", "Administrators"},
        {"/api/sso/connections", "Administrators"},
        {"/api/viewing-sessions/s1/disconnect", "LiveMonitoring"},
        {"/api/viewing-sessions/s1/stop", ""},
        {"/api/auth/change-password", ""},
        {"/api/auth/mfa/enroll/begin", ""},
        {"/api/media-archive/receipts", ""},
        {"/api/support-messages/e1", ""},
        {"/api/veltradns/denylist", ""},
        {"/api/test-hooks/hub/publish", ""},
        {"/api/vmsx", ""},
    };
    // The path itself serves as the row name.
    for (const auto &[path, tab] : rows)
        QTest::newRow(path) << QString::fromLatin1(path) << QString::fromLatin1(tab);
}

void TestSimAdmins::writeTabs()
{
    QFETCH(QString, path);
    QFETCH(QString, tab);
    // Pure lookup through access::tabsOfWrite, which is why init builds no server for this
    // function.
    QCOMPARE(access::tabsOfWrite(path).join(QLatin1Char(',')), tab);
}

void TestSimAdmins::readOnlyTabRefusesWrites()
{
    // Blake reads Analytics only (stored) and has Policies for writing.
    const QString blakeToken = tokenOf(blake);
    // Analytics is ReadOnly for this account, so creating a rule gets 403 tab_read_only with the
    // tab named in the message.
    const SimReply refused = send(
        "POST", QStringLiteral("/api/activity-category-rules"),
        {{"field", "Application"}, {"pattern", "zoom"}, {"category", "Productive"}}, blakeToken);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.code(), QStringLiteral("tab_read_only"));
    QCOMPARE(refused.message(), QStringLiteral("Your access to Analytics is read-only."));
    // Reading the same rules is still allowed.
    QCOMPARE(
        m_client->get(QStringLiteral("/api/activity-category-rules"), bearer(blakeToken)).status,
        200);

    // The current policy is read and written back unchanged, so only the permission decides the
    // outcome.
    const QJsonObject policy =
        m_client->get(QStringLiteral("/api/monitoring-policies/global"), bearer(blakeToken)).json;
    QCOMPARE(
        send("PUT", QStringLiteral("/api/monitoring-policies/global"), policy, blakeToken).status,
        200);
    // Lowering Policies to ReadOnly also affects the token already issued: the same write is
    // refused next time, while reading still works.
    QCOMPARE(send("PUT", QStringLiteral("/api/tab-permissions/administrator/") + idOf(blake),
                  {{"tab", "Policies"}, {"level", "ReadOnly"}}, m_super)
                 .status,
             200);
    const SimReply now =
        send("PUT", QStringLiteral("/api/monitoring-policies/global"), policy, blakeToken);
    QCOMPARE(now.status, 403);
    QCOMPARE(now.message(), QStringLiteral("Your access to Policies is read-only."));
    QCOMPARE(
        m_client->get(QStringLiteral("/api/monitoring-policies/global"), bearer(blakeToken)).status,
        200);

    // A tab at None refuses too; the own account still works; the Super Administrator is never
    // refused.
    const QString caseyToken = tokenOf(casey);
    // Recordings is None for the monitor, and the refusal uses the read-only wording all the same.
    const SimReply monitor =
        send("DELETE", QStringLiteral("/api/recordings/some-recording"), {}, caseyToken);
    QCOMPARE(monitor.status, 403);
    QCOMPARE(monitor.message(), QStringLiteral("Your access to Recordings is read-only."));
    // The own avatar path maps to no tab, so the monitor may change it.
    QCOMPARE(send("PUT", QStringLiteral("/api/administrators/me/avatar"),
                  {{"avatarUrl", QJsonValue()}}, caseyToken)
                 .status,
             200);
    // The super administrator's write of the same policy goes through.
    QCOMPARE(send("PUT", QStringLiteral("/api/monitoring-policies/global"), policy, m_super).status,
             200);
}

void TestSimAdmins::grantChecks_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");

    const QJsonValue null(QJsonValue::Null);
    // '{vm}' is swapped for a real workstation id in grantChecks.
    const QString vm = QStringLiteral("{vm}");
    // A grant needs exactly one target, a workstation or a department. Both or neither is refused
    // with 400.
    QTest::newRow("both targets") << QJsonObject{{"virtualMachineId", vm}, {"department", "QA"}}
                                  << 400;
    QTest::newRow("no target") << QJsonObject{{"virtualMachineId", null}, {"department", null}}
                               << 400;
    // An unknown department is refused with 400, while an unknown workstation is not found (404).
    QTest::newRow("unknown department") << QJsonObject{{"department", "Research"}} << 400;
    QTest::newRow("unknown workstation") << QJsonObject{{"virtualMachineId", "no-such-vm"}} << 404;
    // validToUtc must parse as a time and lie in the future, and canView must be a boolean.
    QTest::newRow("end in the past")
        << QJsonObject{{"department", "QA"}, {"validToUtc", "2020-01-01T00:00:00Z"}} << 400;
    QTest::newRow("end not a time")
        << QJsonObject{{"department", "QA"}, {"validToUtc", "next week"}} << 400;
    QTest::newRow("canView not a flag")
        << QJsonObject{{"department", "QA"}, {"canView", "yes"}} << 400;
    // Explicit nulls for the unused target and for the end are accepted.
    QTest::newRow("department") << QJsonObject{{"virtualMachineId", null},
                                               {"department", "Finance"},
                                               {"canView", true},
                                               {"canExportLogs", false},
                                               {"validToUtc", null}}
                                << 201;
    QTest::newRow("workstation until 2099") << QJsonObject{{"virtualMachineId", vm},
                                                           {"department", null},
                                                           {"canView", true},
                                                           {"canExportLogs", true},
                                                           {"validToUtc", "2099-01-01T00:00:00Z"}}
                                            << 201;
}

void TestSimAdmins::grantChecks()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    // Takes the first workstation in the super administrator's fleet listing.
    const QString vmId = m_client->get(QStringLiteral("/api/vms"), bearer(m_super))
                             .json.value(QStringLiteral("items"))[0][QStringLiteral("id")]
                             .toString();
    if (body.value(QStringLiteral("virtualMachineId")) == QStringLiteral("{vm}"))
        body.insert(QStringLiteral("virtualMachineId"), vmId);
    // Grants go to the account without an organisation. Its list afterwards must be empty on
    // refusal and hold exactly the new grant on success.
    const QString path = QStringLiteral("/api/administrators/%1/permissions").arg(idOf(jules));
    const SimReply reply = send("POST", path, body, m_super);
    QCOMPARE(reply.status, status);
    const QJsonArray list = m_client->get(path, bearer(m_super)).array;
    if (status != 201) {
        QVERIFY(!reply.message().isEmpty());
        QVERIFY(list.isEmpty());
        return;
    }
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().toObject(), reply.json);
    // Every field is present in the reply, whether null or not.
    for (const char *key : {"id", "virtualMachineId", "department", "canView", "canExportLogs",
                            "validToUtc", "revokedUtc"})
        QVERIFY2(reply.json.contains(QLatin1String(key)), key);
    QCOMPARE(reply.json.value(QStringLiteral("virtualMachineId")).isNull(),
             body.value(QStringLiteral("virtualMachineId")).isNull());
    QCOMPARE(reply.json.value(QStringLiteral("department")),
             body.value(QStringLiteral("department")));
    QCOMPARE(reply.json.value(QStringLiteral("canExportLogs")),
             body.value(QStringLiteral("canExportLogs")));
    // A new grant is not revoked.
    QVERIFY(reply.json.value(QStringLiteral("revokedUtc")).isNull());
}

void TestSimAdmins::grantsAndExportRight()
{
    QString julesToken = tokenOf(jules);
    // Reads canExportLogs from the account's own record. The default of true makes a missing field
    // fail the false checks.
    const auto exportRight = [&] {
        return m_client->get(QStringLiteral("/api/administrators/me"), bearer(julesToken))
            .json.value(QStringLiteral("canExportLogs"))
            .toBool(true);
    };
    QCOMPARE(exportRight(), false);
    const QString path = QStringLiteral("/api/administrators/%1/permissions").arg(idOf(jules));
    // A grant without the export right leaves the right false.
    const SimReply view =
        send("POST", path, {{"department", "QA"}, {"canExportLogs", false}}, m_super);
    QCOMPARE(view.status, 201);
    QCOMPARE(exportRight(), false);
    // Advancing one second separates the two grants in time, which the newest-first order checked
    // below depends on.
    m_server->clock().advance(1);
    // The export grant ends one hour after the server's current time.
    const QString soon = isoUtc(m_server->clock().now().addSecs(3600));
    const SimReply exporting =
        send("POST", path, {{"department", "IT"}, {"canExportLogs", true}, {"validToUtc", soon}},
             m_super);
    QCOMPARE(exporting.status, 201);
    QCOMPARE(exportRight(), true);

    // Newest first, revoked ones kept.
    const QString exportId = exporting.json.value(QStringLiteral("id")).toString();
    // Revoking removes the right at once. Revoking again still answers 204, and an unknown grant
    // gives 404.
    const QString revokePath = QStringLiteral("/api/administrators/permissions/") + exportId;
    QCOMPARE(send("DELETE", revokePath, {}, m_super).status, 204);
    QCOMPARE(exportRight(), false);
    QCOMPARE(send("DELETE", revokePath, {}, m_super).status, 204);
    QCOMPARE(send("DELETE", QStringLiteral("/api/administrators/permissions/nothing"), {}, m_super)
                 .status,
             404);
    // Both grants are kept: the revoked export grant first as the newer one, then the view grant,
    // still active.
    const QJsonArray list = m_client->get(path, bearer(m_super)).array;
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0][QStringLiteral("id")].toString(), exportId);
    QVERIFY(!list[0][QStringLiteral("revokedUtc")].isNull());
    QVERIFY(list[1][QStringLiteral("revokedUtc")].isNull());

    // A grant past its end no longer counts.
    const SimReply lapsing =
        send("POST", path, {{"department", "IT"}, {"canExportLogs", true}, {"validToUtc", soon}},
             m_super);
    // A fresh export grant with the same one-hour end restores the right.
    QCOMPARE(lapsing.status, 201);
    QCOMPARE(exportRight(), true);
    // Two hours on, the grant is past its end and the right is gone without any revoke.
    m_server->clock().advance(2 * 3600);
    julesToken = tokenOf(jules); // the earlier one has expired meanwhile
    QCOMPARE(exportRight(), false);
}

void TestSimAdmins::placement_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QJsonValue>("organization"); // "{contoso}": Contoso's id
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QJsonValue contoso(QStringLiteral("{contoso}"));
    // The unassigned account is placed in the other organisation, and the Administrator is taken
    // out with null.
    QTest::newRow("place") << jules << contoso << 204 << QString();
    QTest::newRow("take out") << blake << QJsonValue(QJsonValue::Null) << 204 << QString();
    QTest::newRow("unknown organisation")
        << jules << QJsonValue(QStringLiteral("nowhere")) << 404 << "Organisation not found.";
    // Super Administrators cannot be placed in an organisation.
    QTest::newRow("super administrator")
        << rowan << contoso << 400 << "Super Administrators are not scoped to an organisation.";
    // A number in place of a string id or null is refused with 400.
    QTest::newRow("not an id") << jules << QJsonValue(42) << 400
                               << "Give organizationId: the id of an organisation, or null.";
}

void TestSimAdmins::placement()
{
    QFETCH(QString, email);
    QFETCH(QJsonValue, organization);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The other organisation's id is read from one of its administrators.
    const QString contoso = organisationOf(QStringLiteral("dana.okafor@contoso.example"));
    QVERIFY(!contoso.isEmpty());
    if (organization == QJsonValue(QStringLiteral("{contoso}")))
        organization = contoso;
    const QString id = idOf(email);
    const SimReply reply = send("PUT", QStringLiteral("/api/organizations/administrators/") + id,
                                {{QStringLiteral("organizationId"), organization}}, m_super);
    QCOMPARE(reply.status, status);
    if (status != 204) {
        QCOMPARE(reply.message(), message);
        return;
    }
    // On success the listing shows the requested organisation, or null after taking out.
    for (const QJsonValue &v :
         m_client->get(QStringLiteral("/api/administrators"), bearer(m_super)).array) {
        if (v[QStringLiteral("id")].toString() == id)
            QCOMPARE(v[QStringLiteral("organizationId")], organization);
    }
}

void TestSimAdmins::noOrganisationSeesOnlyUnassigned()
{
    const QString unassigned = registerUnassignedWorkstation();
    QVERIFY(!unassigned.isEmpty());
    const QString julesToken = tokenOf(jules);
    // Ids of up to 200 workstations visible to the token.
    const auto fleetOf = [this](const QString &token) {
        QStringList ids;
        const SimReply page = m_client->get(QStringLiteral("/api/vms?pageSize=200"), bearer(token));
        for (const QJsonValue &v : page.json.value(QStringLiteral("items")).toArray())
            ids << v[QStringLiteral("id")].toString();
        return ids;
    };
    // The unassigned account sees exactly the new workstation and nothing else.
    QCOMPARE(fleetOf(julesToken), QStringList{unassigned});
    const QStringList all = fleetOf(m_super);
    const QStringList northwind = fleetOf(tokenOf(blake));
    QVERIFY(all.contains(unassigned));
    QVERIFY(!northwind.isEmpty());
    QVERIFY(!northwind.contains(unassigned));
    // More than the one organisation's machines plus the new one means another organisation's
    // machines are in the full list too.
    QVERIFY(all.size() > northwind.size() + 1); // Contoso's too

    // Per workstation too: another organisation's workstation does not exist for Jules.
    const QString other = northwind.first();
    // Per-workstation calls follow the same scope: another organisation's workstation is 404 for
    // the unassigned account, its own is 200.
    QCOMPARE(
        m_client->get(QStringLiteral("/api/vms/%1/presence").arg(other), bearer(julesToken)).status,
        404);
    QCOMPARE(
        m_client->get(QStringLiteral("/api/vms/%1/presence").arg(unassigned), bearer(julesToken))
            .status,
        200);

    // The audit trail: events of the unassigned workstation and of Jules, nothing of Northwind.
    const SimReply trail =
        m_client->get(QStringLiteral("/api/audit-events?pageSize=100"), bearer(julesToken));
    QCOMPARE(trail.status, 200);
    const QString julesId = idOf(jules);
    const QString averyId = idOf(avery);
    bool sawWorkstation = false;
    bool sawOwnSignIn = false;
    for (const QJsonValue &v : trail.json.value(QStringLiteral("items")).toArray()) {
        const QString vm = v[QStringLiteral("vmId")].toString();
        const QString actor = v[QStringLiteral("actorId")].toString();
        // Each audit event must belong to the unassigned workstation or, with no workstation, be
        // the account's own action.
        QVERIFY2(vm == unassigned || (vm.isEmpty() && actor == julesId),
                 qPrintable(QJsonDocument(v.toObject()).toJson()));
        // The super administrator's registration event and at least one of the account's own
        // events must both be there.
        sawWorkstation |= vm == unassigned && actor == averyId;
        sawOwnSignIn |= actor == julesId;
    }
    QVERIFY(sawWorkstation);
    QVERIFY(sawOwnSignIn);
    // Northwind's administrator does not see the unassigned workstation's events.
    const SimReply northwindTrail = m_client->get(
        QStringLiteral("/api/audit-events?virtualMachineId=") + unassigned, bearer(tokenOf(blake)));
    // toInt(-1) makes a missing totalCount fail instead of reading as 0.
    QCOMPARE(northwindTrail.json.value(QStringLiteral("totalCount")).toInt(-1), 0);
}

void TestSimAdmins::hubFollowsPlacement()
{
    const QString julesToken = tokenOf(jules);
    HubSocket julesHub;
    HubSocket superHub;
    QVERIFY(julesHub.open(hubUrl(julesToken)));
    QVERIFY(superHub.open(hubUrl(m_super)));
    const QString northwind = organisationOf(blake);
    QVERIFY(!northwind.isEmpty());

    // publish returns how many connections receive the event. The organisation administrators hold
    // no hub connection here.
    MonitorHub &hub = m_server->hub();
    QCOMPARE(hub.publish(northwind, QStringLiteral("NorthwindEvent"), {}), 1); // the SA only
    // An event with no organisation reaches both connections, the unassigned account's and the
    // super administrator's, so the count is 2.
    QCOMPARE(hub.publish({}, QStringLiteral("UnassignedEvent"), {}), 2);
    QTRY_COMPARE(julesHub.count(QStringLiteral("UnassignedEvent")), 1);
    QTRY_COMPARE(superHub.count(QStringLiteral("NorthwindEvent")), 1);

    // Placed in Northwind, the open connection follows at once.
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/administrators/") + idOf(jules),
                  {{QStringLiteral("organizationId"), northwind}}, m_super)
                 .status,
             204);
    // After placement the organisation's events reach 2 connections and unassigned events only the
    // super administrator's.
    QCOMPARE(hub.publish(northwind, QStringLiteral("NorthwindEvent"), {}), 2);
    QCOMPARE(hub.publish({}, QStringLiteral("UnassignedEvent"), {}), 1);
    QTRY_COMPARE(julesHub.count(QStringLiteral("NorthwindEvent")), 1);
    // The super connection has now had two unassigned events, while the placed account still has
    // only the first.
    QTRY_COMPARE(superHub.count(QStringLiteral("UnassignedEvent")), 2);
    QCOMPARE(julesHub.count(QStringLiteral("UnassignedEvent")), 1);
}

void TestSimAdmins::changesAreAudited()
{
    // Events are later filtered from this instant and by the super administrator as actor.
    const QString since = isoUtc(m_server->clock().now());
    const QString julesId = idOf(jules);
    const QString caseyId = idOf(casey);
    QCOMPARE(send("POST", QStringLiteral("/api/administrators"),
                  {{"displayName", "Kim Lo"},
                   {"email", "kim.lo@northwind.example"},
                   {"role", 2},
                   {"temporaryPassword", "Temp-pass1"}},
                  m_super)
                 .status,
             201);
    QCOMPARE(send("POST", QStringLiteral("/api/administrators/%1/reset-password").arg(julesId),
                  {{"newPassword", "Fresh-pass1"}}, m_super)
                 .status,
             200);
    QCOMPARE(send("DELETE", QStringLiteral("/api/administrators/") + julesId, {}, m_super).status,
             200);
    QCOMPARE(
        send("POST", QStringLiteral("/api/administrators/%1/reactivate").arg(julesId), {}, m_super)
            .status,
        200);
    QCOMPARE(send("PUT", QStringLiteral("/api/tab-permissions/administrator/") + caseyId,
                  {{"tab", "Logs"}, {"level", "None"}}, m_super)
                 .status,
             200);
    const SimReply grant =
        send("POST", QStringLiteral("/api/administrators/%1/permissions").arg(julesId),
             {{"department", "Legal"}}, m_super);
    QCOMPARE(grant.status, 201);
    QCOMPARE(send("DELETE",
                  QStringLiteral("/api/administrators/permissions/") +
                      grant.json.value(QStringLiteral("id")).toString(),
                  {}, m_super)
                 .status,
             204);
    // An extra unknown field is ignored.
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/administrators/") + julesId,
                  {{"organizationId", QJsonValue()}, {"unused", 1}}, m_super)
                 .status,
             204); // already in none: no change, no event
    // Taking out an account that was in an organisation does produce an event.
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/administrators/") + caseyId,
                  {{"organizationId", QJsonValue()}}, m_super)
                 .status,
             204);

    const SimReply trail =
        m_client->get(QStringLiteral("/api/audit-events?pageSize=50&fromUtc=%1&actorId=%2")
                          .arg(since, idOf(avery)),
                      bearer(m_super));
    // The trail comes newest first. Prepending restores the order in which the actions were taken,
    // which wanted follows.
    QStringList got;
    for (const QJsonValue &v : trail.json.value(QStringLiteral("items")).toArray()) {
        const QString type = v[QStringLiteral("eventType")].toString();
        // Only administrator events and configuration changes are kept, dropping any other event
        // the super account caused in this time.
        if (type.startsWith(QStringLiteral("Administrator")) || type == u"ConfigurationChanged")
            got.prepend(type + QStringLiteral(": ") + v[QStringLiteral("metadata")].toString());
    }
    // The Logs tab appears as 'Activity Logs' in the text, and the disable event notes that every
    // session ended.
    const QStringList wanted = {
        QStringLiteral("AdministratorCreated: Added Kim Lo (kim.lo@northwind.example) as "
                       "Read-Only Monitor"),
        QStringLiteral("AdministratorPasswordReset: Reset the password of Jules Moreno "
                       "(jules.moreno@northwind.example)"),
        QStringLiteral("AdministratorDisabled: Disabled Jules Moreno "
                       "(jules.moreno@northwind.example); every session of the account ended"),
        QStringLiteral("AdministratorEnabled: Re-enabled Jules Moreno "
                       "(jules.moreno@northwind.example)"),
        QStringLiteral(
            "ConfigurationChanged: Tab access of Casey Lin (casey.lin@northwind.example): "
            "Activity Logs ReadOnly → None"),
        QStringLiteral("ConfigurationChanged: Granted Jules Moreno "
                       "(jules.moreno@northwind.example) access to the department Legal: View"),
        QStringLiteral("ConfigurationChanged: Revoked the access of Jules Moreno "
                       "(jules.moreno@northwind.example) to the department Legal"),
        QStringLiteral("ConfigurationChanged: Took Casey Lin (casey.lin@northwind.example) out of "
                       "every organisation"),
    };
    QCOMPARE(got, wanted);
}

// Full application main: hub tests need the event loop for QWebSocket.
QTEST_MAIN(TestSimAdmins)
#include "tst_sim_admins.moc"

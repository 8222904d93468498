/*
 * Tests the administrator shell endpoints of a simulated server over HTTP. It covers data
 * permissions, tab access levels, module status and security posture, and the caller's avatar. It
 * also covers the audit trail and its filters, and which endpoints refuse a missing or wrong-kind
 * token. `init` starts a fresh demo server before every test function and every data row, and
 * `cleanup` tears it down. A test may therefore insert records or spend a one-time code without
 * affecting the next. `tokenOf`, `put` and `auditPage` wrap the sign-in, JSON and query details
 * that the tests repeat.
 */
#include "sim_client.h"

#include "areas/administrators/administrators.h"
#include "core/db/seed.h"
#include "core/sim_server.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>
#include <QUrlQuery>

using namespace sim;

namespace {

// The three seeded accounts: a super administrator, an administrator and a read-only monitor, as
// the data rows below show.
const QString avery = QStringLiteral("avery.stone@northwind.example");
const QString blake = QStringLiteral("blake.rivera@northwind.example");
const QString casey = QStringLiteral("casey.lin@northwind.example");

const QHash<QString, QString> passwords = {
    {avery, QStringLiteral("SuperDemo-1")},
    {blake, QStringLiteral("AdminDemo-1")},
    {casey, QStringLiteral("MonitorDemo-1")},
};

// Order matters. A super administrator's permission list must equal this list element by element,
// and a stored set comes back in this order.
const QStringList allCapabilities = {
    QStringLiteral("ManageDataRetention"),      QStringLiteral("DeleteRecordings"),
    QStringLiteral("DeleteScreenshots"),        QStringLiteral("DeleteMessages"),
    QStringLiteral("ManageGitHubGuard"),        QStringLiteral("VeltraDnsView"),
    QStringLiteral("VeltraDnsManagePolicy"),    QStringLiteral("VeltraDnsManageDenylist"),
    QStringLiteral("VeltraDnsManageAllowlist"), QStringLiteral("VeltraDnsManageGitHub"),
    QStringLiteral("VeltraDnsManageGoogle"),    QStringLiteral("VeltraDnsManageDlp"),
    QStringLiteral("VeltraDnsViewLogs"),        QStringLiteral("VeltraDnsManageSettings"),
    QStringLiteral("VeltraDnsOverride"),        QStringLiteral("VeltraDnsViewAnalytics"),
};

SimConfig testConfig(SeedKind seed = SeedKind::Demo)
{
    SimConfig config;
    // A low iteration count keeps password hashing short for each of the many sign-ins here.
    config.passwordIterations = 1000;
    config.seed = seed;
    // Test hooks are needed for the route that switches the module status.
    config.testHooks = true;
    return config;
}

// Encodes a solid-colour square in the named format at quality 85. The server's content checks
// therefore get genuine bytes of that type.
QByteArray encodedImage(const char *format, int side = 256)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Builds a data address of the form `data:<mime>;base64,<bytes>`. The mime type need not match the
// bytes, which the refusal rows rely on.
QString dataAddress(const QString &mime, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,").arg(mime) + QString::fromLatin1(bytes.toBase64());
}

// Takes each element of the array as text.
QStringList texts(const QJsonArray &array)
{
    QStringList list;
    for (const QJsonValue &v : array)
        list.append(v.toString());
    return list;
}

} // namespace

class TestSimShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void accessDiffersByAccount_data();
    void accessDiffersByAccount();
    void moduleStatusAndPosture_data();
    void moduleStatusAndPosture();
    void ownAvatar_data();
    void ownAvatar();
    void accountEventsAreAudited();
    void auditFilters_data();
    void auditFilters();
    void auditIsScopedToTheOrganisation();
    void newEndpointsNeedAToken_data();
    void newEndpointsNeedAToken();
    void dataPermissionsRoundTrip();
    void dataPermissionRefusals_data();
    void dataPermissionRefusals();

private:
    void start(SeedKind seed);
    QString tokenOf(const QString &email);
    SimReply put(const QString &path, const QJsonObject &body, const QString &token);
    SimReply auditPage(const QString &token, const QUrlQuery &query);

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
};

void TestSimShell::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimShell::init()
{
    // Every test function and data row gets a fresh demo server. `moduleStatusAndPosture` then
    // replaces it with one of its own seed.
    start(SeedKind::Demo);
}

void TestSimShell::cleanup()
{
    m_client.reset();
    m_server.reset();
}

void TestSimShell::start(SeedKind seed)
{
    // The old client is dropped before the server is replaced.
    m_client.reset();
    m_server = std::make_unique<SimServer>(testConfig(seed));
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
}

// Signs in with the password from `passwords`. On failure it logs the reply and returns an empty
// token, which the next request then fails on.
QString TestSimShell::tokenOf(const QString &email)
{
    const SimReply reply = m_client->post(
        QStringLiteral("/api/auth/login"),
        {{QStringLiteral("email"), email}, {QStringLiteral("password"), passwords.value(email)}});
    if (reply.status != 200)
        qWarning() << "sign-in failed" << reply.status << reply.body;
    return reply.json.value(QStringLiteral("accessToken")).toString();
}

SimReply TestSimShell::put(const QString &path, const QJsonObject &body, const QString &token)
{
    HeaderList headers = bearer(token);
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return m_client->send("PUT", path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
}

SimReply TestSimShell::auditPage(const QString &token, const QUrlQuery &query)
{
    // The query is fully encoded, so values with spaces or colons arrive intact.
    return m_client->get(QStringLiteral("/api/audit-events?") + query.toString(QUrl::FullyEncoded),
                         bearer(token));
}

void TestSimShell::accessDiffersByAccount_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QStringList>("tabs"); // "Tab=Level", in tab-key order

    // All ten tabs: the stored levels, the role's for the others.
    QTest::newRow("super administrator")
        << avery << allCapabilities << QStringList{QStringLiteral("LiveMonitoring=ReadWrite"),
                                                   QStringLiteral("VirtualMachines=ReadWrite"),
                                                   QStringLiteral("Employees=ReadWrite"),
                                                   QStringLiteral("Analytics=ReadWrite"),
                                                   QStringLiteral("Logs=ReadWrite"),
                                                   QStringLiteral("Administrators=ReadWrite"),
                                                   QStringLiteral("Security=ReadWrite"),
                                                   QStringLiteral("Settings=ReadWrite"),
                                                   QStringLiteral("Policies=ReadWrite"),
                                                   QStringLiteral("Recordings=ReadWrite")};
    // These three permissions are the administrator's seeded set, the one
    // `dataPermissionsRoundTrip` later replaces.
    QTest::newRow("administrator")
        << blake
        << QStringList{QStringLiteral("DeleteScreenshots"), QStringLiteral("VeltraDnsView"),
                       QStringLiteral("VeltraDnsViewLogs")}
        << QStringList{QStringLiteral("LiveMonitoring=ReadWrite"),
                       QStringLiteral("VirtualMachines=None"),
                       QStringLiteral("Employees=ReadWrite"),
                       QStringLiteral("Analytics=ReadOnly"),
                       QStringLiteral("Logs=ReadOnly"),
                       QStringLiteral("Administrators=None"),
                       QStringLiteral("Security=None"),
                       QStringLiteral("Settings=None"),
                       QStringLiteral("Policies=ReadWrite"),
                       QStringLiteral("Recordings=None")};
    // The monitor holds a single permission and no tab above ReadOnly.
    QTest::newRow("read-only monitor")
        << casey << QStringList{QStringLiteral("VeltraDnsViewLogs")}
        << QStringList{
               QStringLiteral("LiveMonitoring=None"), QStringLiteral("VirtualMachines=None"),
               QStringLiteral("Employees=ReadOnly"),  QStringLiteral("Analytics=None"),
               QStringLiteral("Logs=ReadOnly"),       QStringLiteral("Administrators=None"),
               QStringLiteral("Security=None"),       QStringLiteral("Settings=None"),
               QStringLiteral("Policies=None"),       QStringLiteral("Recordings=None")};
}

void TestSimShell::accessDiffersByAccount()
{
    QFETCH(QString, email);
    QFETCH(QStringList, capabilities);
    QFETCH(QStringList, tabs);
    const QString token = tokenOf(email);

    const SimReply caps =
        m_client->get(QStringLiteral("/api/administrators/me/capabilities"), bearer(token));
    QCOMPARE(caps.status, 200);
    // Compared as ordered lists, so the server's order is tested as well as its contents.
    QCOMPARE(texts(caps.json.value(QStringLiteral("capabilities")).toArray()), capabilities);

    const SimReply access = m_client->get(QStringLiteral("/api/tab-permissions/me"), bearer(token));
    QCOMPARE(access.status, 200);
    // The body must be a bare JSON array, not an object wrapping one.
    QVERIFY(QJsonDocument::fromJson(access.body).isArray());
    QStringList got;
    for (const QJsonValue &v : access.array) {
        const QJsonObject record = v.toObject();
        // Each record has exactly two keys, tab and level, and nothing else.
        QCOMPARE(record.size(), 2);
        got.append(record.value(QStringLiteral("tab")).toString() + QLatin1Char('=') +
                   record.value(QStringLiteral("level")).toString());
    }
    // The order must match the tab-key order of the data rows.
    QCOMPARE(got, tabs);
}

void TestSimShell::moduleStatusAndPosture_data()
{
    QTest::addColumn<SeedKind>("seed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("enforced");
    QTest::addColumn<int>("total");
    // The empty seed has the module off and one control fewer enforced, out of the same nine.
    QTest::newRow("demo") << SeedKind::Demo << true << 7 << 9;
    QTest::newRow("empty") << SeedKind::Empty << false << 6 << 9;
}

void TestSimShell::moduleStatusAndPosture()
{
    QFETCH(SeedKind, seed);
    QFETCH(bool, enabled);
    QFETCH(int, enforced);
    QFETCH(int, total);
    start(seed);
    const QString token = tokenOf(avery);

    const SimReply status = m_client->get(QStringLiteral("/api/veltradns/status"), bearer(token));
    QCOMPARE(status.status, 200);
    // Compared as a whole object, so the status reply holds `enabled` and nothing else.
    QCOMPARE(status.json, QJsonObject({{QStringLiteral("enabled"), enabled}}));

    const SimReply posture = m_client->get(QStringLiteral("/api/security/posture"), bearer(token));
    QCOMPARE(posture.status, 200);
    QCOMPARE(posture.json.value(QStringLiteral("enforcedCount")).toInt(-1), enforced);
    QCOMPARE(posture.json.value(QStringLiteral("totalCount")).toInt(-1), total);

    // Tests switch the module through the hook; the status follows.
    const SimReply hook = m_client->post(QStringLiteral("/api/test-hooks/shell/veltradns-status"),
                                         {{QStringLiteral("enabled"), !enabled}}, bearer(token));
    QCOMPARE(hook.status, 200);
    // The default `enabled` makes a missing field read as the old state, so it fails the
    // comparison.
    QCOMPARE(m_client->get(QStringLiteral("/api/veltradns/status"), bearer(token))
                 .json.value(QStringLiteral("enabled"))
                 .toBool(enabled),
             !enabled);
    // A non-boolean value is refused with 400.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/shell/veltradns-status"),
                        {{QStringLiteral("enabled"), QStringLiteral("yes")}}, bearer(token))
                 .status,
             400);
}

void TestSimShell::ownAvatar_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stored"); // the record then shows this body's picture

    const QJsonValue null(QJsonValue::Null);
    const QByteArray jpeg = encodedImage("JPEG");
    const QByteArray png = encodedImage("PNG");
    // Wraps a value as the only field of an avatar request.
    const auto body = [](const QJsonValue &v) {
        return QJsonObject{{QStringLiteral("avatarUrl"), v}};
    };

    QTest::newRow("jpeg") << body(dataAddress(QStringLiteral("image/jpeg"), jpeg)) << 200 << true;
    QTest::newRow("png") << body(dataAddress(QStringLiteral("image/png"), png)) << 200 << true;
    // With a null body and `stored` true, the record must then show null; the picture is gone.
    QTest::newRow("null removes") << body(null) << 200 << true;
    QTest::newRow("not an image") << body(dataAddress(QStringLiteral("image/jpeg"),
                                                      "just some text, not a picture"))
                                  << 400 << false;
    // The bytes are checked against the declared type, so PNG data labelled as JPEG is refused.
    QTest::newRow("png bytes named jpeg")
        << body(dataAddress(QStringLiteral("image/jpeg"), png)) << 400 << false;
    // GIF is refused although it is a real image; here only JPEG and PNG are accepted.
    QTest::newRow("gif") << body(dataAddress(QStringLiteral("image/gif"), encodedImage("GIF")))
                         << 400 << false;
    // Only data addresses are accepted, not links to pictures elsewhere.
    QTest::newRow("web address") << body(QStringLiteral("https://example.com/me.jpg")) << 400
                                 << false;
    // The payload is not valid base64, so it cannot be decoded.
    QTest::newRow("broken base64")
        << body(QStringLiteral("data:image/png;base64,iVBOR*w0KGgo=")) << 400 << false;
    // JPEG bytes padded with 1100 KiB of zeros, 1126400 bytes plus the image, which puts the
    // address over the size limit.
    QTest::newRow("over 1 MB") << body(dataAddress(QStringLiteral("image/jpeg"),
                                                   jpeg + QByteArray(1100 * 1024, '\0')))
                               << 400 << false;
    // A number in place of text.
    QTest::newRow("not a text") << body(42) << 400 << false;
    // No avatarUrl field at all.
    QTest::newRow("missing") << QJsonObject() << 400 << false;
}

void TestSimShell::ownAvatar()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(bool, stored);
    // The administrator changes its own picture.
    const QString token = tokenOf(blake);
    // Start from a picture, so that a refusal visibly keeps it and null visibly removes it.
    const QString before = dataAddress(QStringLiteral("image/png"), encodedImage("PNG", 64));
    QCOMPARE(put(QStringLiteral("/api/administrators/me/avatar"),
                 {{QStringLiteral("avatarUrl"), before}}, token)
                 .status,
             200);

    const SimReply reply = put(QStringLiteral("/api/administrators/me/avatar"), body, token);
    QCOMPARE(reply.status, status);
    // On refusal the earlier picture must survive. On success the record shows what was sent,
    // including null.
    const QJsonValue wanted = stored ? body.value(QStringLiteral("avatarUrl")) : QJsonValue(before);
    if (status == 200) {
        // The success reply is the caller's full profile record, not just the picture.
        for (const char *key :
             {"id", "displayName", "email", "role", "status", "lastLoginUtc", "createdUtc"})
            QVERIFY2(reply.json.contains(QLatin1String(key)), key);
        QCOMPARE(reply.json.value(QStringLiteral("email")).toString(), blake);
        QCOMPARE(reply.json.value(QStringLiteral("avatarUrl")), wanted);
    } else {
        QVERIFY(!reply.message().isEmpty());
        // Every refusal shares one machine-readable code.
        QCOMPARE(reply.code(), QStringLiteral("invalid_avatar"));
    }
    // A separate read confirms what was stored, not just what the reply said.
    const SimReply me = m_client->get(QStringLiteral("/api/administrators/me"), bearer(token));
    QCOMPARE(me.json.value(QStringLiteral("avatarUrl")), wanted);
}

void TestSimShell::accountEventsAreAudited()
{
    // A mistyped password, a sign-in, a new picture, a password change and a sign-out.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/auth/login"),
                        {{QStringLiteral("email"), blake},
                         {QStringLiteral("password"), QStringLiteral("wrong-one")}})
                 .status,
             401);
    // Five-second steps give each event its own timestamp, so the newest-first order below is
    // fixed.
    m_server->clock().advance(5);
    const QString token = tokenOf(blake);
    const QString blakeId = m_client->get(QStringLiteral("/api/administrators/me"), bearer(token))
                                .json.value(QStringLiteral("id"))
                                .toString();
    QVERIFY(!blakeId.isEmpty());
    m_server->clock().advance(5);
    QCOMPARE(put(QStringLiteral("/api/administrators/me/avatar"),
                 {{QStringLiteral("avatarUrl"),
                   dataAddress(QStringLiteral("image/jpeg"), encodedImage("JPEG"))}},
                 token)
                 .status,
             200);
    m_server->clock().advance(5);
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/auth/change-password"),
                        {{QStringLiteral("currentPassword"), passwords.value(blake)},
                         {QStringLiteral("newPassword"), QStringLiteral("AdminDemo-2!")}},
                        bearer(token))
                 .status,
             204);
    m_server->clock().advance(5);
    QCOMPARE(m_client->post(QStringLiteral("/api/auth/logout"), {}, bearer(token)).status, 204);
    m_server->clock().advance(5);

    // Read back as the super administrator: blake's ten newest events, newest first.
    const QString reader = tokenOf(avery);
    // Filters by actor with a page of 10. The five events made here come first, and seeded history
    // fills the rest.
    const SimReply page = auditPage(reader, QUrlQuery{{QStringLiteral("actorId"), blakeId},
                                                      {QStringLiteral("pageSize"), "10"}});
    QCOMPARE(page.status, 200);
    const QJsonArray items = page.json.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 10);
    // A total above 10 shows the page was cut at pageSize.
    QVERIFY(page.json.value(QStringLiteral("totalCount")).toInt() > 10); // plus the seeded history

    const QStringList newest = {
        QStringLiteral("AdminLogout"),           QStringLiteral("PasswordChanged"),
        QStringLiteral("ProfilePictureChanged"), QStringLiteral("AdminLoginSucceeded"),
        QStringLiteral("AdminLoginFailed"),
    };
    QString previous;
    // Timestamps are compared as text. This orders them correctly because all share one UTC ISO
    // format.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject e = items.at(i).toObject();
        QCOMPARE(e.value(QStringLiteral("actorId")).toString(), blakeId);
        const QString at = e.value(QStringLiteral("utcTimestamp")).toString();
        QVERIFY(fromIsoUtc(at).isValid());
        if (!previous.isEmpty())
            QVERIFY2(at <= previous, qPrintable(at + QStringLiteral(" after ") + previous));
        previous = at;
        QVERIFY(!e.value(QStringLiteral("id")).toString().isEmpty());
        // Only the first five events are this test's. Seeded ones are checked only for actor, time
        // and id.
        if (i < newest.size()) {
            QCOMPARE(e.value(QStringLiteral("eventType")).toString(), newest.at(i));
            QCOMPARE(e.value(QStringLiteral("sourceAddress")).toString(),
                     QStringLiteral("127.0.0.1"));
            // Index 4 is the mistyped password, the oldest of the five and the only failure.
            QCOMPARE(e.value(QStringLiteral("result")).toString(),
                     i == 4 ? QStringLiteral("Failed") : QStringLiteral("Success"));
        }
    }
}

void TestSimShell::auditFilters_data()
{
    QTest::addColumn<QUrlQuery>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("field"); // every item's field…
    QTest::addColumn<QString>("value"); // …equals this (empty: no check)

    // In each row the given field must match on every item. Rows with an empty field must find
    // nothing at all, because `auditFilters` then requires a zero total.
    QTest::newRow("event type") << QUrlQuery{{QStringLiteral("eventType"),
                                              QStringLiteral("StreamStarted")}}
                                << 200 << "eventType"
                                << "StreamStarted";
    // The search matches the result regardless of case, and items come back with the stored
    // casing.
    QTest::newRow("result search, any case")
        << QUrlQuery{{QStringLiteral("search"), QStringLiteral("dEnIeD")}} << 200 << "result"
        << "Denied";
    QTest::newRow("address search")
        << QUrlQuery{{QStringLiteral("search"), QStringLiteral("172.16.4.21")}} << 200
        << "sourceAddress"
        << "172.16.4.21";
    // An unknown workstation id matches nothing but still answers 200.
    QTest::newRow("workstation") << QUrlQuery{{QStringLiteral("virtualMachineId"),
                                               QStringLiteral("none-such")}}
                                 << 200 << ""
                                 << "";
    // 1000 is over the page-size limit, while 200 is accepted elsewhere in this file.
    QTest::newRow("page size too large")
        << QUrlQuery{{QStringLiteral("pageSize"), QStringLiteral("1000")}} << 400 << ""
        << "";
    // Pages count from 1.
    QTest::newRow("page zero") << QUrlQuery{{QStringLiteral("page"), QStringLiteral("0")}} << 400
                               << ""
                               << "";
    // A time that cannot be parsed is refused rather than ignored.
    QTest::newRow("unreadable time")
        << QUrlQuery{{QStringLiteral("fromUtc"), QStringLiteral("last tuesday")}} << 400 << ""
        << "";
}

void TestSimShell::auditFilters()
{
    QFETCH(QUrlQuery, query);
    QFETCH(int, status);
    QFETCH(QString, field);
    QFETCH(QString, value);
    // Every row reads as the super administrator.
    const SimReply reply = auditPage(tokenOf(avery), query);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QVERIFY(!reply.message().isEmpty());
        return;
    }
    const QJsonArray items = reply.json.value(QStringLiteral("items")).toArray();
    // A row with a field must find at least one item, and a row without one must find none.
    QCOMPARE(reply.json.value(QStringLiteral("totalCount")).toInt(-1) > 0, !field.isEmpty());
    for (const QJsonValue &v : items)
        QCOMPARE(v.toObject().value(field).toString(), value);
}

void TestSimShell::auditIsScopedToTheOrganisation()
{
    // A time window: the seeded history lies in the past three weeks.
    const QDateTime now = m_server->clock().now();
    const QString super = tokenOf(avery);
    // The window runs from 30 days ago to 1 day ago on the server's clock.
    QUrlQuery window{{QStringLiteral("fromUtc"), isoUtc(now.addDays(-30))},
                     {QStringLiteral("toUtc"), isoUtc(now.addDays(-1))},
                     {QStringLiteral("pageSize"), QStringLiteral("200")}};
    const SimReply all = auditPage(super, window);
    QCOMPARE(all.status, 200);
    const int total = all.json.value(QStringLiteral("totalCount")).toInt();
    // At least 30 events, so page 2 at size 10 below has items to compare.
    QVERIFY(total >= 30);
    for (const QJsonValue &v : all.json.value(QStringLiteral("items")).toArray()) {
        const QDateTime at =
            fromIsoUtc(v.toObject().value(QStringLiteral("utcTimestamp")).toString());
        // Both ends of the window are inclusive, as checked here.
        QVERIFY(at >= now.addDays(-30) && at <= now.addDays(-1));
    }

    // Paging walks the same list.
    window.addQueryItem(QStringLiteral("page"), QStringLiteral("2"));
    // The old pageSize is removed first, so the query carries only one.
    window.removeQueryItem(QStringLiteral("pageSize"));
    window.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("10"));
    const SimReply second = auditPage(super, window);
    // Item 0 of page 2 at size 10 is item 10 overall. It must equal item 10 of the 200-item page,
    // so both pages must share one order.
    QCOMPARE(second.json.value(QStringLiteral("items")).toArray().first(),
             all.json.value(QStringLiteral("items")).toArray().at(10));

    // A Contoso administrator sees only Contoso's events.
    const SimReply blakeOnly =
        auditPage(super, QUrlQuery{{QStringLiteral("search"), QStringLiteral("10.40.0.27")}});
    QVERIFY(blakeOnly.json.value(QStringLiteral("totalCount")).toInt() > 0);
    // An address search finds an actor of the super administrator's organisation. The other
    // organisation's administrator then filters by that actor.
    const QString blakeId = blakeOnly.json.value(QStringLiteral("items"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QStringLiteral("actorId"))
                                .toString();
    QVERIFY(!blakeId.isEmpty());
    // Dana signs in with a recovery code (each works once; a fresh server per test).
    const SimReply dana =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), QStringLiteral("dana.okafor@contoso.example")},
                        {QStringLiteral("password"), QStringLiteral("MfaDemo-1")},
                        {QStringLiteral("totpCode"), QStringLiteral("FURDJ-SHMR3")}});
    // The sign-in carries a second-factor field, and succeeds only with it.
    QCOMPARE(dana.status, 200);
    const QString contoso = dana.json.value(QStringLiteral("accessToken")).toString();
    // Filtering by another organisation's actor gives an empty 200 page, not a refusal.
    const SimReply hidden = auditPage(contoso, QUrlQuery{{QStringLiteral("actorId"), blakeId}});
    QCOMPARE(hidden.status, 200);
    QCOMPARE(hidden.json.value(QStringLiteral("totalCount")).toInt(-1), 0);
    const SimReply own = auditPage(contoso, QUrlQuery{});
    QVERIFY(own.json.value(QStringLiteral("totalCount")).toInt() > 0);
    // Its unfiltered total stays below the first organisation's window count, so the two
    // organisations' events are not merged.
    QVERIFY(own.json.value(QStringLiteral("totalCount")).toInt() < total);
}

void TestSimShell::newEndpointsNeedAToken_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("capabilities") << QByteArray("GET")
                                  << QStringLiteral("/api/administrators/me/capabilities");
    QTest::newRow("avatar") << QByteArray("PUT") << QStringLiteral("/api/administrators/me/avatar");
    QTest::newRow("tab access") << QByteArray("GET") << QStringLiteral("/api/tab-permissions/me");
    QTest::newRow("module status") << QByteArray("GET") << QStringLiteral("/api/veltradns/status");
    QTest::newRow("posture") << QByteArray("GET") << QStringLiteral("/api/security/posture");
    QTest::newRow("audit events") << QByteArray("GET") << QStringLiteral("/api/audit-events");
    // "x" names no administrator, but the expected 401 shows the token check comes before any
    // lookup.
    QTest::newRow("another's capabilities")
        << QByteArray("PUT") << QStringLiteral("/api/administrators/x/capabilities");
    QTest::newRow("retention policy")
        << QByteArray("PUT") << QStringLiteral("/api/data-retention/recordings");
    QTest::newRow("releases") << QByteArray("GET") << QStringLiteral("/api/software-releases");
    QTest::newRow("publish a release")
        << QByteArray("POST") << QStringLiteral("/api/software-releases");
    QTest::newRow("module hook") << QByteArray("POST")
                                 << QStringLiteral("/api/test-hooks/shell/veltradns-status");
}

void TestSimShell::newEndpointsNeedAToken()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    // Non-GET requests carry a JSON body. A refusal therefore comes from the token check, not from
    // a missing body.
    const QByteArray body = method == "GET" ? QByteArray() : QByteArray(R"({"avatarUrl":null})");
    const HeaderList json = {{"Content-Type", "application/json"}};

    const SimReply none = m_client->send(method, path, body, json);
    // No Authorization header at all.
    QCOMPARE(none.status, 401);
    QVERIFY(!none.message().isEmpty());

    // An employee's token is the wrong kind.
    const SimReply employee = m_client->post(
        QStringLiteral("/api/employee/auth/login"),
        {{QStringLiteral("email"), QStringLiteral("jordan.rivera@northwind.example")},
         {QStringLiteral("password"), QStringLiteral("EmployeeDemo-1")}});
    // An employee sign-in gives a token for a different kind of account. It is sent with the same
    // JSON content type.
    HeaderList wrongKind = bearer(employee.json.value(QStringLiteral("accessToken")).toString());
    wrongKind.append(json.first());
    // 401, not 403: an employee token is not accepted as an administrator's at all.
    QCOMPARE(m_client->send(method, path, body, wrongKind).status, 401);
}

// A Super Administrator replaces another administrator's data permissions; the set is stored
// in the permissions' order, read back the same by both, and the change is in the trail.
void TestSimShell::dataPermissionsRoundTrip()
{
    const QString token = tokenOf(avery);
    const QString blakeId = seedId(QStringLiteral("administrator:blake"));
    const QString path = QStringLiteral("/api/administrators/%1/capabilities").arg(blakeId);
    const QStringList wanted = {QStringLiteral("ManageDataRetention"),
                                QStringLiteral("DeleteRecordings"),
                                QStringLiteral("VeltraDnsView")};

    // Sent out of order and with a duplicate. The stored set drops the duplicate and follows the
    // order of `allCapabilities`, as `wanted` shows.
    const SimReply changed = put(
        path,
        {{QStringLiteral("capabilities"),
          QJsonArray{QStringLiteral("VeltraDnsView"), QStringLiteral("DeleteRecordings"),
                     QStringLiteral("ManageDataRetention"), QStringLiteral("DeleteRecordings")}}},
        token);
    QCOMPARE(changed.status, 200);
    QCOMPARE(texts(changed.json.value(QStringLiteral("capabilities")).toArray()), wanted);
    // The super administrator's read by id returns the same set.
    QCOMPARE(texts(m_client->get(path, bearer(token))
                       .json.value(QStringLiteral("capabilities"))
                       .toArray()),
             wanted);
    // Blake's own reads, by either path, see the change at once.
    const QString blakeToken = tokenOf(blake);
    // The administrator's own reads, through `me` and through its id, must both allow access and
    // agree.
    for (const QString &own : {QStringLiteral("/api/administrators/me/capabilities"), path}) {
        const SimReply mine = m_client->get(own, bearer(blakeToken));
        QCOMPARE(mine.status, 200);
        QCOMPARE(texts(mine.json.value(QStringLiteral("capabilities")).toArray()), wanted);
    }

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("eventType"),
                       QStringLiteral("AdministratorCapabilitiesChanged"));
    // A page size of 1 returns the newest event of that type, which is this change.
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1"));
    const QJsonObject event =
        auditPage(token, query).json.value(QStringLiteral("items")).toArray().first().toObject();
    QCOMPARE(event.value(QStringLiteral("actorId")).toString(),
             seedId(QStringLiteral("administrator:avery")));
    // The message lists what changed against the seeded set. The permission held both before and
    // after appears in neither part.
    QCOMPARE(event.value(QStringLiteral("metadata")).toString(),
             QStringLiteral("Data permissions of Blake Rivera (blake.rivera@northwind.example): "
                            "added ManageDataRetention, DeleteRecordings; removed "
                            "DeleteScreenshots, VeltraDnsViewLogs"));

    // A Super Administrator holds every permission by the role.
    const SimReply super = m_client->get(QStringLiteral("/api/administrators/%1/capabilities")
                                             .arg(seedId(QStringLiteral("administrator:avery"))),
                                         bearer(token));
    // A super administrator's list is every permission, in the canonical order.
    QCOMPARE(texts(super.json.value(QStringLiteral("capabilities")).toArray()), allCapabilities);
}

void TestSimShell::dataPermissionRefusals_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("target"); // seed key of the administrator, or an unknown id
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // A super administrator of the other organisation. The test inserts this account itself below.
    const QString contosoSuper = QStringLiteral("quinn.hart@contoso.example");
    const QByteArray none = R"({"capabilities":[]})";
    QTest::newRow("another's, by an administrator")
        << blake << "casey" << QByteArray("GET") << QByteArray() << 403
        << QStringLiteral("Only Super Administrators can read another administrator's data "
                          "permissions.");
    // An administrator may not change even its own set.
    QTest::newRow("own, changed by an administrator")
        << blake << "blake" << QByteArray("PUT") << none << 403
        << QStringLiteral("Only Super Administrators can change data permissions.");
    // An unknown id gives 404.
    QTest::newRow("unknown administrator") << avery << "nobody" << QByteArray("GET") << QByteArray()
                                           << 404 << QStringLiteral("Administrator not found.");
    // Another organisation's administrator is reported as not found, with the same message as an
    // unknown id, whether read or changed.
    QTest::newRow("another organisation's, read")
        << contosoSuper << "blake" << QByteArray("GET") << QByteArray() << 404
        << QStringLiteral("Administrator not found.");
    QTest::newRow("another organisation's, changed")
        << contosoSuper << "blake" << QByteArray("PUT") << none << 404
        << QStringLiteral("Administrator not found.");
    // One unknown key refuses the whole list.
    QTest::newRow("unknown key")
        << avery << "blake" << QByteArray("PUT")
        << QByteArray(R"({"capabilities":["DeleteRecordings","DeleteEverything"]})") << 400
        << QStringLiteral("Unknown data permission: DeleteEverything.");
    QTest::newRow("not a list") << avery << "blake" << QByteArray("PUT")
                                << QByteArray(R"({"capabilities":"DeleteRecordings"})") << 400
                                << QStringLiteral("capabilities must be a list of data "
                                                  "permission keys.");
    // A super administrator's permissions come from the role, so setting them is refused.
    QTest::newRow("a Super Administrator")
        << avery << "avery" << QByteArray("PUT") << none << 400
        << QStringLiteral("Super Administrators hold every data permission.");
}

void TestSimShell::dataPermissionRefusals()
{
    QFETCH(QString, caller);
    QFETCH(QString, target);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    // A Super Administrator of Contoso, who sees only Contoso's administrators.
    Administrator quinn;
    quinn.id = QStringLiteral("administrator-quinn");
    quinn.email = QStringLiteral("quinn.hart@contoso.example");
    quinn.displayName = QStringLiteral("Quinn Hart");
    quinn.role = QStringLiteral("SuperAdministrator");
    quinn.organizationId = seedId(QStringLiteral("organization:contoso"));
    // Inserted straight into the store. The fresh server of the next row no longer has it.
    AdministratorStore administrators(m_server->database());
    // Blake's password, so that no hashing is needed here.
    quinn.passwordHash =
        administrators.byId(seedId(QStringLiteral("administrator:blake")))->passwordHash;
    quinn.createdUtc = QDateTime::currentDateTimeUtc();
    administrators.insert(quinn);

    // The inserted account signs in with the administrator's password, since the hash was copied.
    // Other callers use `tokenOf`.
    const QString token = caller == quinn.email
                              ? m_client
                                    ->post(QStringLiteral("/api/auth/login"),
                                           {{QStringLiteral("email"), quinn.email},
                                            {QStringLiteral("password"), passwords.value(blake)}})
                                    .json.value(QStringLiteral("accessToken"))
                                    .toString()
                              : tokenOf(caller);
    QVERIFY(!token.isEmpty());
    // "nobody" maps to an id that no seed key produces.
    const QString id = target == QLatin1String("nobody")
                           ? QStringLiteral("no-such-administrator")
                           : seedId(QStringLiteral("administrator:") + target);
    const QString path = QStringLiteral("/api/administrators/%1/capabilities").arg(id);
    HeaderList headers = bearer(token);
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const QString blakeId = seedId(QStringLiteral("administrator:blake"));
    // The raw body of the administrator's permissions, read by the super administrator. It proves
    // that each refusal leaves them byte for byte unchanged.
    const QByteArray blakeBefore =
        m_client
            ->get(QStringLiteral("/api/administrators/%1/capabilities").arg(blakeId),
                  bearer(tokenOf(avery)))
            .body;

    const SimReply reply = m_client->send(method, path, body, headers);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.message(), message);
    // Read again the same way after the refused request.
    QCOMPARE(m_client
                 ->get(QStringLiteral("/api/administrators/%1/capabilities").arg(blakeId),
                       bearer(tokenOf(avery)))
                 .body,
             blakeBefore);
}

QTEST_MAIN(TestSimShell)
#include "tst_sim_shell.moc"

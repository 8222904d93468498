/*
 * Exercises the simulated server's machine endpoints end to end: registration and its validation,
 * role and organisation limits, deletion, disconnect, uninstall passwords, enrollment tokens and
 * certificates. init builds a fresh SimServer on a free port for every test and data row, and the
 * token helper logs in as one of three seeded demo accounts. The send helper then issues JSON
 * requests with that bearer token. Results are checked through the HTTP replies, through direct
 * queries on the server's database, and in one test through the monitor hub's published signal.
 * Many expectations rest on the demo seed, such as the machine codes VM-0041 to VM-0045 and which
 * organisation each belongs to.
 */
#include "core/db/database.h"
#include "core/hub/monitor_hub.h"
#include "core/sim_context.h"
#include "core/sim_server.h"
#include "sim_client.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

using namespace sim;

namespace {

// Credentials for the seeded demo accounts, one per role as the tests show: this pair may delete
// and disconnect, the administrator pair is refused with super_administrator_required, and the
// monitor pair is refused with read_only_access.
const QString superEmail = QStringLiteral("avery.stone@northwind.example");
const QString superPassword = QStringLiteral("SuperDemo-1");
const QString adminEmail = QStringLiteral("blake.rivera@northwind.example");
const QString adminPassword = QStringLiteral("AdminDemo-1");
const QString monitorEmail = QStringLiteral("casey.lin@northwind.example");
const QString monitorPassword = QStringLiteral("MonitorDemo-1");

// Builds a registration body that the server accepts as it stands, so each failing data row can
// override a single field and provoke one error; displays is sent as an empty array.
QJsonObject registration(const QString &name = QStringLiteral("NW-ENG-77"),
                         const QString &address = QStringLiteral("100.64.0.1"))
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("employeeName"), QStringLiteral("Jane Smith")},
            {QStringLiteral("department"), QStringLiteral("Engineering")},
            {QStringLiteral("operatingSystem"), QStringLiteral("Windows 11 Pro")},
            {QStringLiteral("tailscaleAddress"), address},
            {QStringLiteral("agentVersion"), QStringLiteral("2.4.1")},
            {QStringLiteral("displays"), QJsonArray()}};
}

// Compact serialisation keeps request bodies to one line with no indentation.
QByteArray jsonBytes(const QJsonObject &body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Everything the service logs while alive, for checks that a secret never reaches the log.
QStringList *capturedLog = nullptr;
// Installed as the Qt message handler only while uninstallPasswordStaysOutOfTheLog runs; when
// capturedLog is null the message is dropped rather than printed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}

} // namespace

// Each test reaches the server only through HTTP, except where it reads or changes rows with
// database() to set up a state or prove a side effect.
class TestSimMachines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registerChecksItsInput_data();
    void registerChecksItsInput();
    void registeredMachineJoinsTheFleet();
    void rolesAndScope_data();
    void rolesAndScope();
    void deleteRemovesTheMachine();
    void disconnectGoesOfflineThroughTheFleet();
    void uninstallPassword();
    void uninstallPasswordStaysOutOfTheLog();
    void enrollmentTokenIsShownOnceAndStoredHashed();
    void certificateIssuedListedRevoked();
    void demoSeedHasCertificatesInEveryState();

private:
    // Returns the access token from a login, or an empty string if the reply has no accessToken.
    QString token(const QString &email, const QString &password);
    // Maps a seeded machine code such as VM-0041 to its row id, which is what the URL paths take.
    QString vmIdOf(const QString &code);
    SimReply send(const QByteArray &method, const QString &path, const QString &token,
                  const QJsonObject &body = {});

    // Both are recreated by init and released by cleanup, so no test sees another's changes to the
    // server.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
};

void TestSimMachines::initTestCase()
{
    // Turns off info-level output from the sim categories for the whole run; the log test switches
    // them on briefly and then puts back this same rule.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimMachines::init()
{
    m_server = std::make_unique<SimServer>(quickSimConfig());
    // listen(0) lets the system pick a free port and returns the port bound, so 0 here means the
    // server failed to start.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
}

void TestSimMachines::cleanup()
{
    // The client is released before the server whose base URL it holds.
    m_client.reset();
    m_server.reset();
}

QString TestSimMachines::token(const QString &email, const QString &password)
{
    // If the login fails, the missing accessToken yields an empty token, and the following request
    // then fails on its expected status instead of here.
    const SimReply reply =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return reply.json.value(QStringLiteral("accessToken")).toString();
}

QString TestSimMachines::vmIdOf(const QString &code)
{
    const auto row = m_server->database().one(
        QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = ?"), {code});
    // An unknown code gives an empty id, which turns a placeholder path into one with a missing
    // segment.
    return row ? row->value(0).toString() : QString();
}

SimReply TestSimMachines::send(const QByteArray &method, const QString &path,
                               const QString &accessToken, const QJsonObject &body)
{
    // Every request carries the bearer header and a JSON content type; for GET the body argument
    // is ignored and an empty payload is sent.
    HeaderList headers = bearer(accessToken);
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return m_client->send(method, path, method == "GET" ? QByteArray() : jsonBytes(body), headers);
}

void TestSimMachines::registerChecksItsInput_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // 65 characters, which the "over-long name" row expects to be refused.
    const QString tooLong(65, QLatin1Char('x'));
    QTest::newRow("valid") << registration() << 201 << QString();
    QTest::newRow("address trimmed")
        << registration(QStringLiteral("NW-ENG-78"), QStringLiteral(" 100.127.255.255 ")) << 201
        << QString();
    const QStringList badAddresses = {
        QStringLiteral("100.128.0.1"),  QStringLiteral("100.63.255.255"),
        QStringLiteral("100.64.0"),     QStringLiteral("100.64.0.1.2"),
        QStringLiteral("100.64.0.01x"), QStringLiteral("101.64.0.1"),
        QStringLiteral("100.64.0.256"), QStringLiteral("100.64.0.01"),
        QStringLiteral("100.64..1"),    QStringLiteral("")};
    for (const QString &address : badAddresses) {
        // addRow formats the address into the row name so each bad address is reported separately;
        // the empty address is a missing field and expects the generic validation_failed code
        // rather than the address-specific one.
        QTest::addRow("address '%s'", qPrintable(address))
            << registration(QStringLiteral("NW-ENG-79"), address) << 400
            << (address.isEmpty() ? QStringLiteral("validation_failed")
                                  : QStringLiteral("invalid_tailscale_address"));
    }
    QTest::newRow("blank name") << registration(QStringLiteral("   ")) << 400
                                << QStringLiteral("validation_failed");
    QTest::newRow("over-long name")
        << registration(tooLong) << 400 << QStringLiteral("validation_failed");
    QJsonObject noEmployee = registration();
    noEmployee.insert(QStringLiteral("employeeName"), QStringLiteral(" "));
    QTest::newRow("blank employee") << noEmployee << 400 << QStringLiteral("validation_failed");
    QJsonObject numberName = registration();
    numberName.insert(QStringLiteral("name"), 42);
    QTest::newRow("name not text") << numberName << 400 << QStringLiteral("validation_failed");
    // The existing machine is NW-ENG-01, so a lower-case spelling must still count as taken,
    // giving 409.
    QTest::newRow("name of another machine, other case")
        << registration(QStringLiteral("nw-eng-01")) << 409 << QStringLiteral("vm_name_taken");
}

void TestSimMachines::registerChecksItsInput()
{
    QFETCH(QJsonObject, body);
    // Blake's organisation holds NW-ENG-01.
    const SimReply reply =
        send("POST", QStringLiteral("/api/vms"), token(adminEmail, adminPassword), body);
    QTEST(reply.status, "status");
    QTEST(reply.code(), "code");
    // Every refusal must also carry a readable message, not just a code.
    if (reply.status != 201)
        QVERIFY(!reply.message().isEmpty());
}

void TestSimMachines::registeredMachineJoinsTheFleet()
{
    const QString admin = token(adminEmail, adminPassword);
    // Surrounding spaces on name and employeeName check that the server trims both before storing
    // and answering.
    QJsonObject body = registration(QStringLiteral("  NW-ENG-77  "));
    body.insert(QStringLiteral("employeeName"), QStringLiteral(" Jane Smith "));
    const SimReply created = send("POST", QStringLiteral("/api/vms"), admin, body);
    QCOMPARE(created.status, 201);
    const QJsonObject vm = created.json;
    QCOMPARE(vm.value("name").toString(), QStringLiteral("NW-ENG-77"));
    QCOMPARE(vm.value("employeeName").toString(), QStringLiteral("Jane Smith"));
    QCOMPARE(vm.value("status").toString(), QStringLiteral("Connecting"));
    QCOMPARE(vm.value("enrollmentState").toString(), QStringLiteral("Pending"));
    QCOMPARE(vm.value("tailscaleAddress").toString(), QStringLiteral("100.64.0.1"));
    QCOMPARE(vm.value("operatingSystem").toString(), QStringLiteral("Windows 11 Pro"));
    QCOMPARE(vm.value("agentVersion").toString(), QStringLiteral("2.4.1"));
    QVERIFY(vm.value("displays").isArray());
    // The next free code after the demo's highest (VM-0135).
    QCOMPARE(vm.value("vmCode").toString(), QStringLiteral("VM-0136"));

    // One large page is read; if the new machine were not among its items, listed would stay empty
    // and the comparison below would fail.
    const SimReply list = send("GET", QStringLiteral("/api/vms?pageSize=200"), admin);
    QJsonObject listed;
    for (const QJsonValue &item : list.json.value("items").toArray()) {
        if (item.toObject().value("id") == vm.value("id"))
            listed = item.toObject();
    }
    // The object in the list must equal the one returned by the creation, field for field.
    QCOMPARE(listed, vm);
    // The new machine belongs to the organisation of the administrator who registered it, read
    // straight from the administrators table.
    QCOMPARE(listed.value("organizationId").toString(),
             m_server->database()
                 .one(QStringLiteral("SELECT organization_id FROM administrators WHERE email = ?"),
                      {adminEmail})
                 ->value(0)
                 .toString());

    // The same name again is refused; the audit trail has the registration.
    QCOMPARE(send("POST", QStringLiteral("/api/vms"), admin, body).status, 409);
    // The refused duplicate must add nothing, so exactly one event remains for the machine.
    const SimReply events = send(
        "GET", QStringLiteral("/api/audit-events?virtualMachineId=") + vm.value("id").toString(),
        admin);
    const QJsonArray items = events.json.value("items").toArray();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).toObject().value("eventType").toString(), QStringLiteral("VmRegistered"));
}

void TestSimMachines::rolesAndScope_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // {vm}: a Northwind machine, {other}: a Contoso one
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // An administrator aiming at another organisation's machine gets 404 vm_not_found rather than
    // 403, so the machine's existence is not revealed.
    const QString notFound = QStringLiteral("vm_not_found");
    const QString superOnly = QStringLiteral("super_administrator_required");
    const QString readOnly = QStringLiteral("read_only_access");
    QTest::newRow("administrator deletes") << adminEmail << adminPassword << QByteArray("DELETE")
                                           << "/api/vms/{vm}" << 403 << superOnly;
    QTest::newRow("administrator, other organisation")
        << adminEmail << adminPassword << QByteArray("DELETE") << "/api/vms/{other}" << 404
        << notFound;
    QTest::newRow("administrator disconnects") << adminEmail << adminPassword << QByteArray("POST")
                                               << "/api/vms/{vm}/disconnect" << 403 << superOnly;
    QTest::newRow("administrator reads the uninstall password")
        << adminEmail << adminPassword << QByteArray("GET") << "/api/vms/{vm}/uninstall-password"
        << 403 << superOnly;
    QTest::newRow("administrator sets the uninstall password")
        << adminEmail << adminPassword << QByteArray("PUT") << "/api/vms/{vm}/uninstall-password"
        << 403 << superOnly;
    QTest::newRow("certificates of another organisation")
        << adminEmail << adminPassword << QByteArray("GET") << "/api/vms/{other}/certificates"
        << 404 << notFound;
    QTest::newRow("token for another organisation")
        << adminEmail << adminPassword << QByteArray("POST") << "/api/vms/{other}/enrollment-tokens"
        << 404 << notFound;
    QTest::newRow("monitor lists certificates")
        << monitorEmail << monitorPassword << QByteArray("GET") << "/api/vms/{vm}/certificates"
        << 200 << QString();
    QTest::newRow("monitor issues a certificate")
        << monitorEmail << monitorPassword << QByteArray("POST") << "/api/vms/{vm}/certificates"
        << 403 << readOnly;
    QTest::newRow("monitor asks for a token")
        << monitorEmail << monitorPassword << QByteArray("POST")
        << "/api/vms/{vm}/enrollment-tokens" << 403 << readOnly;
    QTest::newRow("monitor registers")
        << monitorEmail << monitorPassword << QByteArray("POST") << "/api/vms" << 403 << readOnly;
}

void TestSimMachines::rolesAndScope()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    // Each placeholder is replaced with the row id of a seeded machine before the request is
    // built.
    path.replace(QStringLiteral("{vm}"), vmIdOf(QStringLiteral("VM-0041")))
        .replace(QStringLiteral("{other}"), vmIdOf(QStringLiteral("VM-0045")));
    // Only the registration row needs a registration body; every other row sends a password
    // object, which is what the uninstall-password PUT row takes.
    const SimReply reply =
        send(method, path, token(email, password),
             path == u"/api/vms"
                 ? registration()
                 : QJsonObject{{QStringLiteral("password"), QStringLiteral("secret-1")}});
    QTEST(reply.status, "status");
    QTEST(reply.code(), "code");
    // Nothing changed.
    QVERIFY(m_server->database().one(QStringLiteral("SELECT 1 FROM virtual_machines WHERE "
                                                    "vm_code = 'VM-0045'")));
    QVERIFY(!m_server->database().one(QStringLiteral("SELECT 1 FROM virtual_machines WHERE name "
                                                     "= 'NW-ENG-77'")));
}

void TestSimMachines::deleteRemovesTheMachine()
{
    const QString super = token(superEmail, superPassword);
    const SimReply created = send("POST", QStringLiteral("/api/vms"), super, registration());
    QCOMPARE(created.status, 201);
    const QString id = created.json.value("id").toString();
    // A certificate and a password go with the machine.
    QCOMPARE(send("POST", QStringLiteral("/api/vms/%1/certificates").arg(id), super).status, 201);

    QCOMPARE(send("DELETE", QStringLiteral("/api/vms/") + id, super).status, 204);
    // Deleting the same id again answers 404, not a second 204.
    QCOMPARE(send("DELETE", QStringLiteral("/api/vms/") + id, super).status, 404);
    const SimReply list = send("GET", QStringLiteral("/api/vms?pageSize=200"), super);
    for (const QJsonValue &item : list.json.value("items").toArray())
        QVERIFY(item.toObject().value("id").toString() != id);
    // No certificate row may outlive its machine.
    QVERIFY(!m_server->database().one(
        QStringLiteral("SELECT 1 FROM vm_certificates WHERE virtual_machine_id = ?"), {id}));
    // The audit trail keeps the deletion.
    const SimReply events =
        send("GET", QStringLiteral("/api/audit-events?eventType=VmDeleted&virtualMachineId=") + id,
             super);
    QCOMPARE(events.json.value("totalCount").toInt(), 1);

    // A machine with an employee account is refused until the account goes.
    const SimReply withAccount =
        send("DELETE", QStringLiteral("/api/vms/") + vmIdOf(QStringLiteral("VM-0041")), super);
    QCOMPARE(withAccount.status, 409);
    QCOMPARE(withAccount.code(), QStringLiteral("vm_has_employee_account"));
}

void TestSimMachines::disconnectGoesOfflineThroughTheFleet()
{
    const QString id = vmIdOf(QStringLiteral("VM-0041"));
    // Forcing the machine Online first makes the change to Offline observable in both the push and
    // the table.
    m_server->database().exec(
        QStringLiteral("UPDATE virtual_machines SET status = 'Online' WHERE id = ?"), {id});
    QList<QJsonObject> pushed;
    // The handler keeps only VmStatusChanged pushes and stores their first argument, the machine
    // payload.
    connect(m_server->context().hub, &MonitorHub::published, this,
            [&pushed](const QString &, const QString &target, const QJsonArray &arguments) {
                if (target == u"VmStatusChanged")
                    pushed.append(arguments.at(0).toObject());
            });

    const QString super = token(superEmail, superPassword);
    const QString path = QStringLiteral("/api/vms/%1/disconnect").arg(id);
    // A refused disconnect must publish nothing.
    QCOMPARE(send("POST", path, token(adminEmail, adminPassword)).status, 403);
    QCOMPARE(pushed.size(), 0);
    QCOMPARE(send("POST", path, super).status, 204);
    // The successful disconnect publishes exactly one status change, for this machine, with status
    // Offline.
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.at(0).value("id").toString(), id);
    QCOMPARE(pushed.at(0).value("status").toString(), QStringLiteral("Offline"));
    const auto row = m_server->database().one(
        QStringLiteral("SELECT status FROM virtual_machines WHERE id = ?"), {id});
    QCOMPARE(row->value(0).toString(), QStringLiteral("Offline"));
}

void TestSimMachines::uninstallPassword()
{
    const QString super = token(superEmail, superPassword);
    const QString path =
        QStringLiteral("/api/vms/%1/uninstall-password").arg(vmIdOf(QStringLiteral("VM-0042")));
    // VM-0042 starts with no uninstall password, which the endpoint reports as JSON null.
    QCOMPARE(send("GET", path, super).json.value("uninstallPassword"),
             QJsonValue(QJsonValue::Null));

    // Trimmed, this is five digits and is refused; the next two requests fail for a missing field
    // and for a number instead of text.
    QCOMPARE(
        send("PUT", path, super, {{QStringLiteral("password"), QStringLiteral("  12345 ")}}).status,
        400);
    QCOMPARE(send("PUT", path, super, {}).status, 400);
    QCOMPARE(send("PUT", path, super, {{QStringLiteral("password"), 123456}}).status, 400);
    // Surrounding spaces are trimmed, so six digits are stored and read back as "123456".
    QCOMPARE(
        send("PUT", path, super, {{QStringLiteral("password"), QStringLiteral(" 123456 ")}}).status,
        204);
    QCOMPARE(send("GET", path, super).json.value("uninstallPassword").toString(),
             QStringLiteral("123456"));
    // An explicit null clears the password, and the following read shows null again.
    QCOMPARE(send("PUT", path, super, {{QStringLiteral("password"), QJsonValue::Null}}).status,
             204);
    QCOMPARE(send("GET", path, super).json.value("uninstallPassword"),
             QJsonValue(QJsonValue::Null));

    // Each change is audited, without the password.
    const SimReply events =
        send("GET", QStringLiteral("/api/audit-events?eventType=UninstallPasswordChanged"), super);
    // Two events means the set and the clear were audited and the four refused PUTs were not.
    QCOMPARE(events.json.value("totalCount").toInt(), 2);
    for (const QJsonValue &e : events.json.value("items").toArray())
        QVERIFY(!e.toObject().value("metadata").toString().contains(QStringLiteral("123456")));
}

void TestSimMachines::uninstallPasswordStaysOutOfTheLog()
{
    const QString secret = QStringLiteral("Do-Not-Log-7731");
    const QString super = token(superEmail, superPassword);
    const QString path =
        QStringLiteral("/api/vms/%1/uninstall-password").arg(vmIdOf(QStringLiteral("VM-0042")));
    QStringList log;
    // The pointer is set before the handler goes in, so no message arrives while capture is off.
    capturedLog = &log;
    // Enables every level of the sim categories so that request logging, if it printed bodies,
    // would be caught.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const int status = send("PUT", path, super, {{QStringLiteral("password"), secret}}).status;
    const QString read = send("GET", path, super).json.value("uninstallPassword").toString();
    // Handler, filter rules and pointer are restored before any check, because a failed QCOMPARE
    // returns from the function at once and would otherwise leave the capture in place.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    capturedLog = nullptr;
    QCOMPARE(status, 204);
    QCOMPARE(read, secret);
    // Without this, an empty log would let the loop below pass without checking anything.
    QVERIFY(!log.isEmpty()); // the request log was on
    for (const QString &line : std::as_const(log))
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

void TestSimMachines::enrollmentTokenIsShownOnceAndStoredHashed()
{
    const QString admin = token(adminEmail, adminPassword);
    const QString id = vmIdOf(QStringLiteral("VM-0043"));
    const QString path = QStringLiteral("/api/vms/%1/enrollment-tokens").arg(id);
    // Two tokens for the same machine are requested to show that each request gets a new value and
    // a new row.
    const SimReply first = send("POST", path, admin);
    const SimReply second = send("POST", path, admin);
    QCOMPARE(first.status, 201);
    // From here on, token names this string and hides the token() helper.
    const QString token = first.json.value("token").toString();
    QVERIFY(token.size() >= 32);
    QVERIFY(token != second.json.value("token").toString());
    const QDateTime expires =
        QDateTime::fromString(first.json.value("expiresUtc").toString(), Qt::ISODateWithMs);
    // Expiry is compared with the server's own clock, not with the wall clock.
    QVERIFY(expires > m_server->context().clock.now());

    const QList<QSqlRecord> rows = m_server->database().all(
        QStringLiteral("SELECT * FROM vm_enrollment_tokens WHERE virtual_machine_id = ?"), {id});
    QCOMPARE(rows.size(), 2);
    // Lower-case hex SHA-256 of the plain token, the form the test expects in token_hash.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
    bool found = false;
    // No column of either row may contain the plain token, and at least one row's token_hash must
    // equal the hash.
    for (const QSqlRecord &row : rows) {
        for (int c = 0; c < row.count(); ++c)
            QVERIFY(!row.value(c).toString().contains(token));
        found = found || row.value(QStringLiteral("token_hash")).toString() == hash;
    }
    QVERIFY(found);
}

void TestSimMachines::certificateIssuedListedRevoked()
{
    const QString admin = token(adminEmail, adminPassword);
    const QString id = vmIdOf(QStringLiteral("VM-0044"));
    const QString path = QStringLiteral("/api/vms/%1/certificates").arg(id);
    // VM-0044 starts with no certificates.
    QCOMPARE(send("GET", path, admin).array.size(), 0);

    const SimReply issued = send("POST", path, admin);
    QCOMPARE(issued.status, 201);
    const QByteArray pfx =
        QByteArray::fromBase64(issued.json.value("pfxBase64").toString().toLatin1());
    const QString password = issued.json.value("exportPassword").toString();
    QVERIFY(!pfx.isEmpty());
    QVERIFY(password.size() >= 16);

    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    // QBuffer needs a non-const pointer; the buffer is opened read-only, so the bytes are not
    // changed.
    QBuffer wrong(const_cast<QByteArray *>(&pfx));
    QVERIFY(wrong.open(QIODevice::ReadOnly));
    // Declares the warning Qt emits when the import fails, so it is expected rather than printed;
    // QTest also fails the test if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PKCS#12")));
    QVERIFY(!QSslCertificate::importPkcs12(&wrong, &key, &certificate, &chain, "wrong-password"));
    // A second buffer starts again at offset zero, since the first has already been read.
    QBuffer file(const_cast<QByteArray *>(&pfx));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QSslCertificate::importPkcs12(&file, &key, &certificate, &chain, password.toUtf8()));
    QVERIFY(!key.isNull());
    QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName),
             QStringList{QStringLiteral("VM-0044")});
    // Besides the machine's own certificate, the file holds one more certificate in its chain.
    QCOMPARE(chain.size(), 1);
    // The thumbprint reported by the API is the uppercase hex SHA-1 digest of the certificate.
    QCOMPARE(QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex().toUpper()),
             issued.json.value("thumbprint").toString());
    // The certificate must remain valid for more than 300 days from now.
    QVERIFY(certificate.expiryDate() > QDateTime::currentDateTimeUtc().addDays(300));

    // Listed without the file or its password.
    const SimReply list = send("GET", path, admin);
    QCOMPARE(list.array.size(), 1);
    const QJsonObject listed = list.array.at(0).toObject();
    QCOMPARE(listed.value("thumbprint"), issued.json.value("thumbprint"));
    QCOMPARE(listed.value("status").toString(), QStringLiteral("Active"));
    QVERIFY(!listed.contains("pfxBase64") && !listed.contains("exportPassword"));
    QVERIFY(!listed.value("issuedUtc").toString().isEmpty());
    QVERIFY(!listed.value("expiresUtc").toString().isEmpty());

    const QString revoke =
        QStringLiteral("/api/vms/certificates/%1/revoke").arg(listed.value("id").toString());
    // Another organisation's administrator does not see it.
    m_server->database().exec(
        QStringLiteral("UPDATE virtual_machines SET organization_id = "
                       "(SELECT organization_id FROM virtual_machines WHERE vm_code = 'VM-0045') "
                       "WHERE id = ?"),
        {id});
    // Out of scope, the certificate is reported as not found rather than forbidden.
    QCOMPARE(send("POST", revoke, admin).code(), QStringLiteral("certificate_not_found"));
    const QString super = token(superEmail, superPassword);
    // The super administrator can still revoke it; a second revoke is a 409 conflict, not a
    // repeated 204.
    QCOMPARE(send("POST", revoke, super).status, 204);
    const SimReply again = send("POST", revoke, super);
    QCOMPARE(again.status, 409);
    QCOMPARE(again.code(), QStringLiteral("certificate_already_revoked"));
    QCOMPARE(send("GET", path, super).array.at(0).toObject().value("status").toString(),
             QStringLiteral("Revoked"));
    // An id that matches no certificate answers 404.
    QCOMPARE(send("POST", QStringLiteral("/api/vms/certificates/nope/revoke"), super).status, 404);
}

void TestSimMachines::demoSeedHasCertificatesInEveryState()
{
    const QString super = token(superEmail, superPassword);
    const QDateTime now = m_server->context().clock.now();
    QSet<QString> states;
    for (const char *code : {"VM-0041", "VM-0042", "VM-0043", "VM-0045"}) {
        const SimReply list =
            send("GET", QStringLiteral("/api/vms/%1/certificates").arg(vmIdOf(QLatin1String(code))),
                 super);
        for (const QJsonValue &v : list.array) {
            const QJsonObject c = v.toObject();
            const QDateTime expires =
                QDateTime::fromString(c.value("expiresUtc").toString(), Qt::ISODateWithMs);
            // Each certificate falls into one bucket: any status other than Active counts as
            // revoked; otherwise expiry before the server's now is expired, expiry within 30 days
            // is expiring, and anything later is active. For example, an Active certificate
            // expiring ten days from now is expiring.
            if (c.value("status").toString() != u"Active")
                states.insert(QStringLiteral("revoked"));
            else if (expires < now)
                states.insert(QStringLiteral("expired"));
            else if (expires < now.addDays(30))
                states.insert(QStringLiteral("expiring"));
            else
                states.insert(QStringLiteral("active"));
        }
    }
    // All four buckets must occur at least once across the four machines.
    QCOMPARE(states.size(), 4);
    const SimReply password = send(
        "GET",
        QStringLiteral("/api/vms/%1/uninstall-password").arg(vmIdOf(QStringLiteral("VM-0041"))),
        super);
    // Unlike VM-0042, VM-0041 is seeded with an uninstall password.
    QVERIFY(!password.json.value("uninstallPassword").toString().isEmpty());
}

// Creates main for a test that needs no GUI; the moc include supplies the Q_OBJECT code for a
// class declared in this source file.
QTEST_GUILESS_MAIN(TestSimMachines)
#include "tst_sim_machines.moc"

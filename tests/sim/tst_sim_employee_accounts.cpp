// Employee accounts managed by administrators in the stand-in service: who sees which accounts,
// creating one with a temporary password, the status changes and the sessions they end,
// registering again after a rejection, deletion, and the unread count of the workspace.

#include "sim_client.h"

#include "core/auth/passwords.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/outbox.h"
#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

using namespace sim;

namespace {

// Sign-ins for seeded administrators. By the tests' results these are an Administrator scoped to
// one organisation, a Read-Only Monitor, and an administrator assigned to no organisation. The
// Super Administrator's token comes from signInAs's defaults in init.
const QString blake = QStringLiteral("blake.rivera@northwind.example");
const QString blakePassword = QStringLiteral("AdminDemo-1");
const QString casey = QStringLiteral("casey.lin@northwind.example");
const QString caseyPassword = QStringLiteral("MonitorDemo-1");
const QString jules = QStringLiteral("jules.moreno@northwind.example");
const QString julesPassword = QStringLiteral("UnassignedDemo-1");

// Seeded employees. The first signs in with the password given here. The second is Active, must
// change its password and gets disabled by several tests. The third is a rejected registration.
const QString jordan = QStringLiteral("jordan.rivera@northwind.example");
const QString jordanPassword = QStringLiteral("EmployeeDemo-1");
const QString morgan = QStringLiteral("morgan.lee@northwind.example");
const QString quinn = QStringLiteral("quinn.harlow@northwind.example");

// seedId gives the id the seed assigned to a labelled record, so tests can address seeded rows
// without querying for them.
const QString jordanId = seedId(QStringLiteral("employee:jordan"));
const QString morganId = seedId(QStringLiteral("employee:morgan"));
const QString samId = seedId(QStringLiteral("employee:sam"));

// For example, vmId("VM-0041") is seedId("vm:VM-0041").
QString vmId(const QString &code)
{
    return seedId(QStringLiteral("vm:") + code);
}

// The refusal expected when a new account reuses the address of a disabled one.
const QString disabledText = QStringLiteral("An employee account with this e-mail address exists "
                                            "but is disabled. Delete it first, then create the "
                                            "account again.");

// Points at the list being filled by createThenFirstSignIn while its handler is installed. While
// it is null, captureMessage drops each message.
QStringList *capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}

// Builds the body of a create request. The fields go out unchanged, so rows can send blanks or
// padding to test validation and trimming.
QJsonObject accountBody(const QString &name, const QString &email, const QString &vm)
{
    return {{QStringLiteral("displayName"), name},
            {QStringLiteral("email"), email},
            {QStringLiteral("virtualMachineId"), vm}};
}

} // namespace

class TestSimEmployeeAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listScope();
    void createChecks_data();
    void createChecks();
    void createThenFirstSignIn();
    void transitions_data();
    void transitions();
    void actionsEndSessions_data();
    void actionsEndSessions();
    void registerAgainAfterRejection();
    void deletionKeepsWorkstationAndAudit();
    void readOnlyTabRefusesWrites();
    void unreadCount();

private:
    // Attaches the bearer token. Every method except GET and DELETE also sends a compact JSON
    // body, an empty object if none is given.
    SimReply send(const QByteArray &method, const QString &path, const QString &token,
                  const QJsonObject &body = {});
    QString adminToken(const QString &email, const QString &password);
    SimReply employeeLogin(const QString &email, const QString &password);
    SimReply registerAs(const QString &email, const QString &password, const QString &name,
                        const QString &vmCode);
    QJsonObject accountIn(const QJsonArray &list, const QString &id);

    // Rebuilt for each test function, or for each row unless a shared function keeps them. The
    // client is always dropped before the server.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    QString m_super;
    // Stays empty while each row gets a fresh service. While it names a function, cleanup leaves
    // the service running.
    QString m_sharedBy; // the test function whose rows share the service
};

void TestSimEmployeeAccounts::initTestCase()
{
    // Turns off the service's info-level logging; createThenFirstSignIn turns it on for a while
    // and then sets this rule again.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimEmployeeAccounts::init()
{
    // The rows of these tables touch only what they made themselves (or leave nothing), so one
    // service serves them all.
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    // Only these two share one service across rows. createChecks rows are refused before anything
    // is created, and each transitions row uses its own workstation and address. Other functions
    // restart per row, which is why actionsEndSessions can create the same account in both of its
    // rows.
    const bool shared = function == u"createChecks" || function == u"transitions";
    // The service is kept only if the previous row belonged to this same function. A different
    // function, even a shared one, gets a fresh service.
    if (shared && m_server && m_sharedBy == function)
        return;
    m_client.reset();
    m_server.reset();
    m_sharedBy = shared ? function : QString();
    m_server = std::make_unique<SimServer>(quickSimConfig());
    // Port 0 asks for any free port, and a zero return means nothing was bound.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    // With no credentials, signInAs gives the Super Administrator token that most calls use.
    m_super = signInAs(*m_client);
    QVERIFY(!m_super.isEmpty());
}

void TestSimEmployeeAccounts::cleanup()
{
    // While a shared function owns the service, it survives between rows, and the next init
    // decides whether to keep it.
    if (!m_sharedBy.isEmpty())
        return;
    m_client.reset();
    m_server.reset();
}

void TestSimEmployeeAccounts::cleanupTestCase()
{
    m_client.reset();
    m_server.reset();
}

SimReply TestSimEmployeeAccounts::send(const QByteArray &method, const QString &path,
                                       const QString &token, const QJsonObject &body)
{
    HeaderList headers = bearer(token);
    QByteArray bytes;
    // GET and DELETE go without a body or Content-Type.
    if (method != "GET" && method != "DELETE") {
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return m_client->send(method, path, bytes, headers);
}

QString TestSimEmployeeAccounts::adminToken(const QString &email, const QString &password)
{
    return signInAs(*m_client, email, password);
}

SimReply TestSimEmployeeAccounts::employeeLogin(const QString &email, const QString &password)
{
    return m_client->post(
        QStringLiteral("/api/employee/auth/login"),
        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

SimReply TestSimEmployeeAccounts::registerAs(const QString &email, const QString &password,
                                             const QString &name, const QString &vmCode)
{
    return m_client->post(QStringLiteral("/api/employee/auth/register"),
                          {{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("displayName"), name},
                           {QStringLiteral("vmCode"), vmCode}});
}

// Finds an account in a list reply by id. An empty object means the account is absent, which tests
// use to show it is not visible.
QJsonObject TestSimEmployeeAccounts::accountIn(const QJsonArray &list, const QString &id)
{
    for (const QJsonValue &a : list) {
        if (a[QStringLiteral("id")].toString() == id)
            return a.toObject();
    }
    return {};
}

void TestSimEmployeeAccounts::listScope()
{
    // Visibility by role. A Super Administrator sees every account and an Administrator only those
    // on their organisation's workstations. An administrator with no organisation sees none. A
    // Read-Only Monitor gets 403, and a missing token gets 401.
    const QString path = QStringLiteral("/api/employee-accounts");
    // An account on a Contoso workstation, which Northwind's administrators do not see.
    const SimReply contoso = send("POST", path, m_super,
                                  accountBody(QStringLiteral("Taylor Brooks"),
                                              QStringLiteral("taylor.brooks@contoso.example"),
                                              vmId(QStringLiteral("VM-0045"))));
    QCOMPARE(contoso.status, 201);
    // The account sits on a workstation of another organisation (VM-0045), so the scoped
    // Administrator's view must leave it out.
    const QString contosoId =
        contoso.json[QStringLiteral("employee")][QStringLiteral("id")].toString();

    // Super Administrators: every account, by name; the account's fields and nothing else.
    const SimReply all = send("GET", path, m_super);
    QCOMPARE(all.status, 200);
    QStringList names;
    for (const QJsonValue &a : all.array)
        names << a[QStringLiteral("displayName")].toString();
    // Listed in order of display name: the four seeded employees plus the one just created.
    QCOMPARE(names, QStringList({"Jordan Rivera", "Morgan Lee", "Quinn Harlow", "Sam Patel",
                                 "Taylor Brooks"}));
    const QJsonObject morganAccount = accountIn(all.array, morganId);
    QStringList keys = morganAccount.keys();
    keys.sort();
    // The sorted keys pin the reply to exactly these eight fields; any further field, such as a
    // hash or password, fails the comparison.
    QCOMPARE(keys, QStringList({"avatarUrl", "displayName", "email", "id", "lastLoginUtc",
                                "mustChangePassword", "status", "virtualMachineId"}));
    QCOMPARE(morganAccount[QStringLiteral("status")].toString(), QStringLiteral("Active"));
    QCOMPARE(morganAccount[QStringLiteral("mustChangePassword")].toBool(), true);
    QCOMPARE(morganAccount[QStringLiteral("virtualMachineId")].toString(),
             vmId(QStringLiteral("VM-0042")));
    QVERIFY(morganAccount[QStringLiteral("lastLoginUtc")].isNull());
    QCOMPARE(accountIn(all.array, samId)[QStringLiteral("status")].toString(),
             QStringLiteral("PendingApproval"));
    // Timestamps of a sign-in are UTC, written with a trailing Z.
    QVERIFY(accountIn(all.array, jordanId)[QStringLiteral("lastLoginUtc")].toString().endsWith(
        QLatin1Char('Z')));

    // A Northwind administrator: Northwind's workstations only, and no way to the others.
    const QString blakeToken = adminToken(blake, blakePassword);
    const SimReply northwind = send("GET", path, blakeToken);
    QCOMPARE(northwind.status, 200);
    // The scoped Administrator sees the four seeded accounts but not the new one.
    QCOMPARE(northwind.array.size(), 4);
    QVERIFY(accountIn(northwind.array, contosoId).isEmpty());
    // An account outside the scope answers 404, as if it did not exist, and not 403.
    QCOMPARE(
        send("POST", path + QLatin1Char('/') + contosoId + QStringLiteral("/disable"), blakeToken)
            .status,
        404);
    // An administrator of no organisation sees the workstations of none: here no account.
    const SimReply none = send("GET", path, adminToken(jules, julesPassword));
    QCOMPARE(none.status, 200);
    // The administrator without an organisation gets 200 with an empty list, not a refusal.
    QVERIFY(none.array.isEmpty());
    // Read-Only Monitors are refused (the console then hides the panel).
    const SimReply monitor = send("GET", path, adminToken(casey, caseyPassword));
    QCOMPARE(monitor.status, 403);
    QVERIFY(!monitor.message().isEmpty());
    QCOMPARE(send("GET", path, QString()).status, 401);
}

void TestSimEmployeeAccounts::createChecks_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // VM-0044 has no account. Other rows aim at a workstation in use (VM-0041) or one awaiting
    // approval (VM-0043), and both give workstation_taken.
    const QString free = vmId(QStringLiteral("VM-0044"));
    const QString email = QStringLiteral("new.person@northwind.example");
    const QString name = QStringLiteral("New Person");
    QTest::newRow("blank name") << "super" << accountBody(QStringLiteral("   "), email, free) << 400
                                << "validation_failed"
                                << "Full name is required.";
    QTest::newRow("blank e-mail") << "super" << accountBody(name, QStringLiteral("  "), free) << 400
                                  << "validation_failed"
                                  << "Email is required.";
    QTest::newRow("e-mail without @")
        << "super" << accountBody(name, QStringLiteral("new.person.northwind.example"), free) << 400
        << "validation_failed"
        << "Enter a valid email address.";
    QTest::newRow("no machine") << "super" << accountBody(name, email, QString()) << 400
                                << "validation_failed"
                                << "Choose the machine the account is for.";
    QTest::newRow("unknown machine")
        << "super" << accountBody(name, email, QStringLiteral("no-such-machine")) << 404
        << "vm_not_found"
        << "Virtual machine not found.";
    QTest::newRow("machine in use")
        << "super" << accountBody(name, email, vmId(QStringLiteral("VM-0041"))) << 409
        << "workstation_taken"
        << "This machine already has an employee account.";
    QTest::newRow("machine awaiting approval")
        << "super" << accountBody(name, email, vmId(QStringLiteral("VM-0043"))) << 409
        << "workstation_taken"
        << "This machine already has an employee account.";
    // Addresses compare without regard to case, so a live address in other letters is still taken.
    QTest::newRow("live e-mail, other case")
        << "super" << accountBody(name, QStringLiteral("Jordan.RIVERA@northwind.example"), free)
        << 409 << "email_taken"
        << "An employee account with this e-mail address already exists.";
    // A registration awaiting approval holds its address just as a live account does.
    QTest::newRow("pending e-mail")
        << "super" << accountBody(name, QStringLiteral("sam.patel@northwind.example"), free) << 409
        << "email_taken"
        << "An employee account with this e-mail address already exists.";
    QTest::newRow("disabled e-mail") << "super" << accountBody(name, morgan, free) << 409
                                     << "email_taken_disabled" << disabledText;
    // Administrators cannot create accounts; only Super Administrators can.
    QTest::newRow("Administrator")
        << "blake" << accountBody(name, email, free) << 403 << "forbidden"
        << "Only Super Administrators can add employee accounts.";
    // The demo's Read-Only Monitor holds the Employees tab read-only: that rule answers first.
    QTest::newRow("Read-Only Monitor")
        << "casey" << accountBody(name, email, free) << 403 << "tab_read_only"
        << "Your access to Employees is read-only.";
}

void TestSimEmployeeAccounts::createChecks()
{
    QFETCH(QString, who);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // Morgan's account is disabled for the rows (once; a second time is refused, harmlessly).
    send("POST", QStringLiteral("/api/employee-accounts/%1/disable").arg(morganId), m_super);
    // The caller is chosen by `who`; any other value uses the Super Administrator.
    const QString token = who == u"blake"   ? adminToken(blake, blakePassword)
                          : who == u"casey" ? adminToken(casey, caseyPassword)
                                            : m_super;
    const SimReply reply = send("POST", QStringLiteral("/api/employee-accounts"), token, body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.code(), code);
    QCOMPARE(reply.message(), message);
    // A refusal never carries a temporaryPassword field.
    QVERIFY(!reply.json.contains(QStringLiteral("temporaryPassword")));
}

void TestSimEmployeeAccounts::createThenFirstSignIn()
{
    // Captures every message with the service's log categories fully on during creation, password
    // generation and the audit read. This proves the temporary passwords never reach the log.
    QStringList log;
    capturedLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    // The name and address are padded and jobTitle is blank; the reply must show them trimmed.
    QJsonObject body = accountBody(QStringLiteral("  Riley Chen "),
                                   QStringLiteral(" riley.chen@northwind.example "),
                                   vmId(QStringLiteral("VM-0044")));
    body.insert(QStringLiteral("jobTitle"), QStringLiteral("   "));
    const SimReply created = send("POST", QStringLiteral("/api/employee-accounts"), m_super, body);
    const QString id = created.json[QStringLiteral("employee")][QStringLiteral("id")].toString();
    // Generating a password for the new account replaces the temporary one issued at creation.
    const SimReply generated = send(
        "POST", QStringLiteral("/api/employee-accounts/%1/generate-password").arg(id), m_super);
    const SimReply audit = send("GET", QStringLiteral("/api/audit-events?pageSize=100"), m_super);

    // The old handler and rules come back before the first QCOMPARE, because a failed comparison
    // returns early and would leave capturing on.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    capturedLog = nullptr;

    QCOMPARE(created.status, 201);
    const QJsonObject employee = created.json[QStringLiteral("employee")].toObject();
    QCOMPARE(employee[QStringLiteral("displayName")].toString(), QStringLiteral("Riley Chen"));
    QCOMPARE(employee[QStringLiteral("email")].toString(),
             QStringLiteral("riley.chen@northwind.example"));
    QCOMPARE(employee[QStringLiteral("status")].toString(), QStringLiteral("Active"));
    QCOMPARE(employee[QStringLiteral("mustChangePassword")].toBool(), true);
    QCOMPARE(employee[QStringLiteral("virtualMachineId")].toString(),
             vmId(QStringLiteral("VM-0044")));
    QCOMPARE(generated.status, 200);
    QCOMPARE(generated.json[QStringLiteral("employee")][QStringLiteral("id")].toString(), id);

    // Both temporary passwords: long, of the unambiguous letters, different, and nowhere but
    // in their one answer — not in the log, the audit trail or the database.
    const QString first = created.json[QStringLiteral("temporaryPassword")].toString();
    const QString second = generated.json[QStringLiteral("temporaryPassword")].toString();
    QVERIFY(first != second);
    // Reads the stored hash directly, so the check below also covers the database.
    const auto stored = m_server->database().one(
        QStringLiteral("SELECT password_hash FROM employees WHERE id = ?"), {id});
    QVERIFY(stored);
    QVERIFY(!log.isEmpty()); // the log was on
    // Each password must be at least 16 characters long and use only temporaryAlphabet, with none
    // of 0, O, 1, l or I. It must not appear in the log, the audit reply or the stored hash.
    for (const QString &password : {first, second}) {
        QVERIFY2(password.size() >= 16, qPrintable(password));
        for (QChar c : password)
            QVERIFY2(passwords::temporaryAlphabet.contains(c), qPrintable(password));
        for (QChar c : QStringLiteral("0O1lI"))
            QVERIFY(!password.contains(c));
        for (const QString &line : std::as_const(log))
            QVERIFY2(!line.contains(password), qPrintable(line));
        QVERIFY(!audit.body.contains(password.toUtf8()));
        QVERIFY(!stored->value(0).toString().contains(password));
    }
    // The trail names the account and its workstation.
    QStringList details;
    // Events are picked by workstation. Exactly two concern VM-0044, and since the newest comes
    // first, the last one is the creation.
    for (const QJsonValue &e : audit.json[QStringLiteral("items")].toArray()) {
        if (e[QStringLiteral("vmId")].toString() == vmId(QStringLiteral("VM-0044")))
            details << e[QStringLiteral("metadata")].toString();
    }
    QCOMPARE(details.size(), 2);
    QVERIFY2(details.last().startsWith(QStringLiteral("Employee account created for Riley Chen "
                                                      "(riley.chen@northwind.example)")),
             qPrintable(details.last()));

    // The first password no longer signs in; the second does, and must be replaced first.
    QCOMPARE(employeeLogin(QStringLiteral("riley.chen@northwind.example"), first).status, 401);
    const SimReply login = employeeLogin(QStringLiteral("riley.chen@northwind.example"), second);
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json[QStringLiteral("employee")][QStringLiteral("mustChangePassword")].toBool(),
             true);
    // Until the password is changed, other employee endpoints answer password_change_required.
    const QString token = login.json[QStringLiteral("accessToken")].toString();
    QCOMPARE(send("GET", QStringLiteral("/api/employee/messages/unread"), token).code(),
             QStringLiteral("password_change_required"));
    const SimReply changed =
        send("POST", QStringLiteral("/api/employee/change-password"), token,
             {{QStringLiteral("currentPassword"), second},
              {QStringLiteral("newPassword"), QStringLiteral("my-own-secret")}});
    QCOMPARE(changed.status, 200);
    const SimReply me = send("GET", QStringLiteral("/api/employee/me"), token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json[QStringLiteral("mustChangePassword")].toBool(), false);
    // toInt(-1) makes a missing count fail instead of reading as 0. A new account has no unread
    // messages.
    QCOMPARE(send("GET", QStringLiteral("/api/employee/messages/unread"), token)
                 .json[QStringLiteral("count")]
                 .toInt(-1),
             0);
    // The list shows the sign-in.
    const QJsonObject listed =
        accountIn(send("GET", QStringLiteral("/api/employee-accounts"), m_super).array, id);
    // The sign-in sets lastLoginUtc and the change clears mustChangePassword, both seen in the
    // administrators' list.
    QVERIFY(!listed[QStringLiteral("lastLoginUtc")].toString().isEmpty());
    QCOMPARE(listed[QStringLiteral("mustChangePassword")].toBool(), false);
}

void TestSimEmployeeAccounts::transitions_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after"); // the account's status afterwards

    // All five actions from all four statuses. An Active account allows generate-password, disable
    // and reset-password. A pending one allows approve, reject and disable. Rejected and Disabled
    // allow nothing. Each 409 must leave the status as it was.
    const struct
    {
        const char *from;
        const char *action;
        int status;
        const char *after;
    } rows[] = {
        {"Active", "generate-password", 200, "Active"},
        {"Active", "approve", 409, "Active"},
        {"Active", "reject", 409, "Active"},
        {"Active", "disable", 200, "Disabled"},
        {"Active", "reset-password", 200, "Active"},
        {"PendingApproval", "generate-password", 409, "PendingApproval"},
        {"PendingApproval", "approve", 200, "Active"},
        {"PendingApproval", "reject", 200, "Rejected"},
        {"PendingApproval", "disable", 200, "Disabled"},
        {"PendingApproval", "reset-password", 409, "PendingApproval"},
        {"Rejected", "generate-password", 409, "Rejected"},
        {"Rejected", "approve", 409, "Rejected"},
        {"Rejected", "reject", 409, "Rejected"},
        {"Rejected", "disable", 409, "Rejected"},
        {"Rejected", "reset-password", 409, "Rejected"},
        {"Disabled", "generate-password", 409, "Disabled"},
        {"Disabled", "approve", 409, "Disabled"},
        {"Disabled", "reject", 409, "Disabled"},
        {"Disabled", "disable", 409, "Disabled"},
        {"Disabled", "reset-password", 409, "Disabled"},
    };
    // Row names join the status and the action, e.g. "Active disable".
    for (const auto &row : rows)
        QTest::addRow("%s %s", row.from, row.action)
            << row.from << row.action << row.status << row.after;
}

void TestSimEmployeeAccounts::transitions()
{
    QFETCH(QString, from);
    QFETCH(QString, action);
    QFETCH(int, status);
    QFETCH(QString, after);

    // Each row has an account of its own, on a workstation of its own.
    static int row = 0;
    ++row;
    const QString code = QStringLiteral("VM-%1").arg(100 + row, 4, 10, QLatin1Char('0'));
    const QString email = QStringLiteral("row%1@northwind.example").arg(row);
    QString id;
    // Active and Disabled starts are created by the Super Administrator, and the other two start
    // as self-registrations, which land as PendingApproval.
    if (from == u"Active" || from == u"Disabled") {
        const SimReply created =
            send("POST", QStringLiteral("/api/employee-accounts"), m_super,
                 accountBody(
                     QStringLiteral("Row %1").arg(row), email,
                     m_server->database()
                         .one(QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = ?"),
                              {code})
                         ->value(0)
                         .toString()));
        QCOMPARE(created.status, 201);
        id = created.json[QStringLiteral("employee")][QStringLiteral("id")].toString();
    } else {
        // Registration takes the workstation code, and the new id is then found by listing and
        // matching the address.
        QCOMPARE(
            registerAs(email, QStringLiteral("row-password-1"), QStringLiteral("Row"), code).status,
            201);
        for (const QJsonValue &a :
             send("GET", QStringLiteral("/api/employee-accounts"), m_super).array) {
            if (a[QStringLiteral("email")].toString() == email)
                id = a[QStringLiteral("id")].toString();
        }
    }
    QVERIFY(!id.isEmpty());
    const QString base = QStringLiteral("/api/employee-accounts/") + id;
    // The starting status is reached through the same endpoints, and these steps must succeed
    // before the action under test.
    if (from == u"Disabled")
        QCOMPARE(send("POST", base + QStringLiteral("/disable"), m_super).status, 200);
    if (from == u"Rejected")
        QCOMPARE(send("POST", base + QStringLiteral("/reject"), m_super).status, 200);

    // Counting the mail first means only mail caused by the action is measured.
    const int mailsBefore = m_server->outbox().messagesTo(email).size();
    const SimReply reply = send("POST", base + QLatin1Char('/') + action, m_super);
    QCOMPARE(reply.status, status);
    if (status == 409) {
        QCOMPARE(reply.code(), QStringLiteral("invalid_status"));
        QVERIFY(!reply.message().isEmpty());
    } else {
        // generate-password puts the account under "employee", next to the temporary password; the
        // other actions answer with the account itself.
        const QJsonObject account = action == u"generate-password"
                                        ? reply.json[QStringLiteral("employee")].toObject()
                                        : reply.json;
        QCOMPARE(account[QStringLiteral("id")].toString(), id);
        QCOMPARE(account[QStringLiteral("status")].toString(), after);
    }
    const QJsonObject listed =
        accountIn(send("GET", QStringLiteral("/api/employee-accounts"), m_super).array, id);
    // The list must agree with the reply, and after a 409 it must still show the starting status.
    QCOMPARE(listed[QStringLiteral("status")].toString(), after);
    // Only a successful reset request mails the link, exactly as the employee's own request.
    const QList<OutboxMessage> mails = m_server->outbox().messagesTo(email);
    // A successful reset-password sends exactly one mail; every other case sends none.
    QCOMPARE(mails.size() - mailsBefore, action == u"reset-password" && status == 200 ? 1 : 0);
    if (mails.size() > mailsBefore) {
        // The link uses the app's scheme and the /employee path, with the token in its "reset"
        // item. Posting that token with a new password must let the employee sign in with it.
        const QUrl link(mails.constFirst().link);
        QCOMPARE(link.scheme(), QStringLiteral("veltrateam"));
        QCOMPARE(link.path(), QStringLiteral("/employee"));
        const QString token = QUrlQuery(link).queryItemValue(QStringLiteral("reset"));
        QCOMPARE(m_client
                     ->post(QStringLiteral("/api/employee/auth/reset-password"),
                            {{QStringLiteral("token"), token},
                             {QStringLiteral("newPassword"), QStringLiteral("chosen-by-me-1")}})
                     .status,
                 200);
        QCOMPARE(employeeLogin(email, QStringLiteral("chosen-by-me-1")).status, 200);
    }
}

void TestSimEmployeeAccounts::actionsEndSessions_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("generate password") << "generate-password";
    QTest::newRow("disable") << "disable";
}

void TestSimEmployeeAccounts::actionsEndSessions()
{
    // Both actions must end only the target employee's sessions; another employee's token keeps
    // working.
    QFETCH(QString, action);

    // Riley has an open session and an unused reset link; Jordan has a session too.
    const SimReply created = send("POST", QStringLiteral("/api/employee-accounts"), m_super,
                                  accountBody(QStringLiteral("Riley Chen"),
                                              QStringLiteral("riley.chen@northwind.example"),
                                              vmId(QStringLiteral("VM-0044"))));
    const QString id = created.json[QStringLiteral("employee")][QStringLiteral("id")].toString();
    const QString temporary = created.json[QStringLiteral("temporaryPassword")].toString();
    // Signs in with the temporary password, then changes it, so the session is fully usable before
    // the action.
    const QString riley = employeeLogin(QStringLiteral("riley.chen@northwind.example"), temporary)
                              .json[QStringLiteral("accessToken")]
                              .toString();
    QVERIFY(!riley.isEmpty());
    QCOMPARE(send("POST", QStringLiteral("/api/employee/change-password"), riley,
                  {{QStringLiteral("currentPassword"), temporary},
                   {QStringLiteral("newPassword"), QStringLiteral("rileys-own-secret")}})
                 .status,
             200);
    // Asks for a reset mail, so an unused reset token is waiting when the action runs.
    QCOMPARE(
        send("POST", QStringLiteral("/api/employee-accounts/%1/reset-password").arg(id), m_super)
            .status,
        200);
    const QString link = m_server->outbox()
                             .messagesTo(QStringLiteral("riley.chen@northwind.example"))
                             .constFirst()
                             .link;
    const QString resetToken = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("reset"));
    const QString other =
        employeeLogin(jordan, jordanPassword).json[QStringLiteral("accessToken")].toString();
    // The session is confirmed first, so the 401 after the action shows that the action ended it.
    QCOMPARE(send("GET", QStringLiteral("/api/employee/me"), riley).status, 200);

    QCOMPARE(send("POST", QStringLiteral("/api/employee-accounts/%1/%2").arg(id, action), m_super)
                 .status,
             200);
    QCOMPARE(send("GET", QStringLiteral("/api/employee/me"), riley).status, 401);
    QCOMPARE(send("GET", QStringLiteral("/api/employee/me"), other).status, 200);
    // A disabled account's reset link is void; after a new temporary password the employee's
    // own link still works (it is theirs to use).
    const SimReply reset =
        m_client->post(QStringLiteral("/api/employee/auth/reset-password"),
                       {{QStringLiteral("token"), resetToken},
                        {QStringLiteral("newPassword"), QStringLiteral("after-the-change-1")}});
    // After disabling, the waiting reset token is refused with 400. After a new temporary password
    // it still sets a password.
    QCOMPARE(reset.status, action == u"disable" ? 400 : 200);
}

void TestSimEmployeeAccounts::registerAgainAfterRejection()
{
    const QString message = QStringLiteral("Your registration is waiting for an administrator's "
                                           "approval.");
    // The declined registration, made again with new details, waits for approval once more.
    QCOMPARE(employeeLogin(quinn, QStringLiteral("RejectedDemo-1")).code(),
             QStringLiteral("account_rejected"));
    // Registers again with the rejected address in other letters and a lower-case workstation
    // code. The seeded record returns to PendingApproval, keeping its id but taking the new name
    // and workstation VM-0045.
    const SimReply again = registerAs(QStringLiteral("Quinn.Harlow@northwind.example"),
                                      QStringLiteral("quinn-second-try"),
                                      QStringLiteral("Quinn A. Harlow"), QStringLiteral("vm-0045"));
    QCOMPARE(again.status, 201);
    QCOMPARE(again.json[QStringLiteral("status")].toString(), QStringLiteral("PendingApproval"));
    const QString quinnId = seedId(QStringLiteral("employee:quinn"));
    const QJsonObject pending =
        accountIn(send("GET", QStringLiteral("/api/employee-accounts"), m_super).array, quinnId);
    QCOMPARE(pending[QStringLiteral("status")].toString(), QStringLiteral("PendingApproval"));
    QCOMPARE(pending[QStringLiteral("displayName")].toString(), QStringLiteral("Quinn A. Harlow"));
    QCOMPARE(pending[QStringLiteral("virtualMachineId")].toString(),
             vmId(QStringLiteral("VM-0045")));
    // The rejected password no longer works (401), and the new one gives 403 until someone
    // approves it.
    QCOMPARE(employeeLogin(quinn, QStringLiteral("RejectedDemo-1")).status, 401);
    const SimReply waiting = employeeLogin(quinn, QStringLiteral("quinn-second-try"));
    QCOMPARE(waiting.status, 403);
    QCOMPARE(waiting.message(), message);

    // Approved by an administrator, the employee signs in.
    const SimReply approved =
        send("POST", QStringLiteral("/api/employee-accounts/%1/approve").arg(quinnId), m_super);
    QCOMPARE(approved.status, 200);
    QCOMPARE(approved.json[QStringLiteral("status")].toString(), QStringLiteral("Active"));
    const SimReply signedIn = employeeLogin(quinn, QStringLiteral("quinn-second-try"));
    QCOMPARE(signedIn.status, 200);
    // A password the employee chose at registration need not be changed after approval.
    QCOMPARE(
        signedIn.json[QStringLiteral("employee")][QStringLiteral("mustChangePassword")].toBool(),
        false);

    // A live or disabled account's address stays refused.
    QCOMPARE(registerAs(jordan, QStringLiteral("someone-else-1"), QStringLiteral("Jordan"),
                        QStringLiteral("VM-0044"))
                 .code(),
             QStringLiteral("email_taken"));
    // Once disabled, the address is still refused to a registration, with email_taken rather than
    // the disabled code that creation gives.
    QCOMPARE(
        send("POST", QStringLiteral("/api/employee-accounts/%1/disable").arg(morganId), m_super)
            .status,
        200);
    QCOMPARE(registerAs(morgan, QStringLiteral("someone-else-1"), QStringLiteral("Morgan"),
                        QStringLiteral("VM-0044"))
                 .code(),
             QStringLiteral("email_taken"));

    // A Super Administrator's new account replaces a rejected registration.
    QCOMPARE(registerAs(QStringLiteral("drew.park@northwind.example"),
                        QStringLiteral("drew-pass-123"), QStringLiteral("Drew Park"),
                        QStringLiteral("VM-0044"))
                 .status,
             201);
    // The id of the rejected registration, found by address, to compare with the account that
    // replaces it.
    QString drewId;
    for (const QJsonValue &a : send("GET", QStringLiteral("/api/employee-accounts"), m_super).array)
        if (a[QStringLiteral("email")].toString() == u"drew.park@northwind.example")
            drewId = a[QStringLiteral("id")].toString();
    QCOMPARE(send("POST", QStringLiteral("/api/employee-accounts/%1/reject").arg(drewId), m_super)
                 .status,
             200);
    const SimReply replaced =
        send("POST", QStringLiteral("/api/employee-accounts"), m_super,
             accountBody(QStringLiteral("Drew Park"), QStringLiteral("drew.park@northwind.example"),
                         vmId(QStringLiteral("VM-0044"))));
    QCOMPARE(replaced.status, 201);
    // The replacement is a new record with a new id, and it is Active at once because an
    // administrator created it.
    QVERIFY(replaced.json[QStringLiteral("employee")][QStringLiteral("id")].toString() != drewId);
    QCOMPARE(replaced.json[QStringLiteral("employee")][QStringLiteral("status")].toString(),
             QStringLiteral("Active"));
}

void TestSimEmployeeAccounts::deletionKeepsWorkstationAndAudit()
{
    const QString path = QStringLiteral("/api/employee-accounts/") + jordanId;
    const QString token =
        employeeLogin(jordan, jordanPassword).json[QStringLiteral("accessToken")].toString();
    QVERIFY(!token.isEmpty());
    // Runs a one-value COUNT query for the employee's id.
    auto countOf = [&](const QString &sql) {
        return m_server->database().one(sql, {jordanId})->value(0).toInt();
    };
    // The employee starts with four seeded support messages. The deletion's audit text must report
    // that count.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM support_messages WHERE employee_id = ?")),
             4);
    const auto trail = [&] {
        return send("GET",
                    QStringLiteral("/api/audit-events?pageSize=100&virtualMachineId=") +
                        vmId(QStringLiteral("VM-0041")),
                    m_super)
            .json;
    };
    // The workstation's audit total before the deletion, used to show that exactly one event is
    // added.
    const int eventsBefore = trail()[QStringLiteral("totalCount")].toInt();

    // An Administrator gets 403 and the Super Administrator 204. A second delete finds nothing and
    // gets 404.
    QCOMPARE(send("DELETE", path, adminToken(blake, blakePassword)).status, 403);
    QCOMPARE(send("DELETE", path, m_super).status, 204);
    QCOMPARE(send("DELETE", path, m_super).status, 404);

    // The account, its sessions and its conversation are gone.
    QVERIFY(
        accountIn(send("GET", QStringLiteral("/api/employee-accounts"), m_super).array, jordanId)
            .isEmpty());
    QCOMPARE(send("GET", QStringLiteral("/api/employee/me"), token).status, 401);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM support_messages WHERE employee_id = ?")),
             0);
    QCOMPARE(
        countOf(QStringLiteral("SELECT COUNT(*) FROM employee_sessions WHERE employee_id = ?")), 0);
    // The workstation, its monitoring data and the trail stay; the deletion joins the trail.
    QCOMPARE(send("GET",
                  QStringLiteral("/api/vms/%1/presence").arg(vmId(QStringLiteral("VM-0041"))),
                  m_super)
                 .status,
             200);
    QVERIFY(m_server->database()
                .one(QStringLiteral("SELECT 1 FROM virtual_machines WHERE id = ?"),
                     {vmId(QStringLiteral("VM-0041"))})
                .has_value());
    const QJsonObject after = trail();
    QCOMPARE(after[QStringLiteral("totalCount")].toInt(), eventsBefore + 1);
    // Items come newest first, so the first one is the deletion.
    const QJsonObject newest = after[QStringLiteral("items")].toArray().first().toObject();
    QCOMPARE(newest[QStringLiteral("eventType")].toString(),
             QStringLiteral("ConfigurationChanged"));
    QVERIFY2(newest[QStringLiteral("metadata")].toString().startsWith(
                 QStringLiteral("Employee account deleted: Jordan Rivera "
                                "(jordan.rivera@northwind.example), with its conversation (4 "
                                "messages)")),
             qPrintable(newest[QStringLiteral("metadata")].toString()));
    // The workstation is free for a new account.
    QCOMPARE(
        send("POST", QStringLiteral("/api/employee-accounts"), m_super,
             accountBody(QStringLiteral("Jordan Rivera"), jordan, vmId(QStringLiteral("VM-0041"))))
            .status,
        201);
}

void TestSimEmployeeAccounts::readOnlyTabRefusesWrites()
{
    // Fetches the Administrator's id to change their tab permission.
    const QString blakeId =
        m_server->database()
            .one(QStringLiteral("SELECT id FROM administrators WHERE email = ?"), {blake})
            ->value(0)
            .toString();
    // With the Employees tab ReadOnly, listing still works but every write is refused with
    // tab_read_only.
    QCOMPARE(send("PUT", QStringLiteral("/api/tab-permissions/administrator/") + blakeId, m_super,
                  {{QStringLiteral("tab"), QStringLiteral("Employees")},
                   {QStringLiteral("level"), QStringLiteral("ReadOnly")}})
                 .status,
             200);
    const QString token = adminToken(blake, blakePassword);
    QCOMPARE(send("GET", QStringLiteral("/api/employee-accounts"), token).status, 200);
    for (const QString &action :
         {QStringLiteral("approve"), QStringLiteral("reject"), QStringLiteral("disable")}) {
        const SimReply refused =
            send("POST", QStringLiteral("/api/employee-accounts/%1/%2").arg(samId, action), token);
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.code(), QStringLiteral("tab_read_only"));
        QCOMPARE(refused.message(), QStringLiteral("Your access to Employees is read-only."));
    }
    // With the tab open for writing the same Administrator approves.
    QCOMPARE(send("PUT", QStringLiteral("/api/tab-permissions/administrator/") + blakeId, m_super,
                  {{QStringLiteral("tab"), QStringLiteral("Employees")},
                   {QStringLiteral("level"), QStringLiteral("ReadWrite")}})
                 .status,
             200);
    QCOMPARE(
        send("POST", QStringLiteral("/api/employee-accounts/%1/approve").arg(samId), token).status,
        200);
}

void TestSimEmployeeAccounts::unreadCount()
{
    // The count covers administrator messages that have no read_utc.
    const QString path = QStringLiteral("/api/employee/messages/unread");
    const QString token =
        employeeLogin(jordan, jordanPassword).json[QStringLiteral("accessToken")].toString();
    // The seeded conversation: three administrator replies unread; the employee's own message
    // does not count.
    const SimReply seeded = send("GET", path, token);
    QCOMPARE(seeded.status, 200);
    QCOMPARE(seeded.json[QStringLiteral("count")].toInt(-1), 3);
    // Marks the earliest administrator message as read directly in the database, which drops the
    // count from 3 to 2.
    m_server->database().exec(
        QStringLiteral("UPDATE support_messages SET read_utc = created_utc WHERE seq = "
                       "(SELECT MIN(seq) FROM support_messages WHERE employee_id = ? AND "
                       "sender = 'Administrator')"),
        {jordanId});
    QCOMPARE(send("GET", path, token).json[QStringLiteral("count")].toInt(-1), 2);
    // Another employee's count is their own; administrators have no such count.
    const SimReply created = send("POST", QStringLiteral("/api/employee-accounts"), m_super,
                                  accountBody(QStringLiteral("Riley Chen"),
                                              QStringLiteral("riley.chen@northwind.example"),
                                              vmId(QStringLiteral("VM-0044"))));
    const QString temporary = created.json[QStringLiteral("temporaryPassword")].toString();
    const QString riley = employeeLogin(QStringLiteral("riley.chen@northwind.example"), temporary)
                              .json[QStringLiteral("accessToken")]
                              .toString();
    // The temporary password has to be replaced first; until then the count request answers
    // password_change_required.
    QCOMPARE(send("POST", QStringLiteral("/api/employee/change-password"), riley,
                  {{QStringLiteral("currentPassword"), temporary},
                   {QStringLiteral("newPassword"), QStringLiteral("rileys-own-secret")}})
                 .status,
             200);
    QCOMPARE(send("GET", path, riley).json[QStringLiteral("count")].toInt(-1), 0);
    // An administrator token is not accepted here and gets 401, the same as no token at all.
    QCOMPARE(send("GET", path, m_super).status, 401);
    QCOMPARE(send("GET", path, QString()).status, 401);
}

QTEST_GUILESS_MAIN(TestSimEmployeeAccounts)
#include "tst_sim_employee_accounts.moc"

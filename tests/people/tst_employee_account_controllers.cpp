// The employee accounts panel's controllers against a recording fake service: the list with its
// machine names (a 403 hides the panel, other failures say why), creating an account (the
// temporary password once, the list reloaded, the form's one check), the drawer's actions (a
// generated password forgotten when the drawer closes; approve, reject and disable replacing
// the row; failures with the service's text or the fallback) and deleting an account.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "people/employee_account_forms.h"
#include "people/employee_accounts_controller.h"
#include "task_wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Every action path is built by appending "/<id>/<segment>" to this base.
const QByteArray accountsPath = "/api/employee-accounts";

// ea-1 is Active on vm-1, which the fleet knows. ea-2 is PendingApproval on vm-gone, which the
// fleet lacks until listWithMachineNames renames an entry.
const QByteArray accounts = R"([
  {"id": "ea-1", "displayName": "Jordan Rivera", "email": "jordan@example.com",
   "status": "Active", "mustChangePassword": true, "virtualMachineId": "vm-1",
   "avatarUrl": null, "lastLoginUtc": null},
  {"id": "ea-2", "displayName": "Casey Lin", "email": "casey@example.com",
   "status": "PendingApproval", "mustChangePassword": false, "virtualMachineId": "vm-gone",
   "avatarUrl": null, "lastLoginUtc": "2026-03-01T08:00:00Z"}
])";

QByteArray account(const char *id, const char *status, bool mustChange)
{
    return QJsonDocument(QJsonObject{{"id", id},
                                     {"displayName",
                                      id == QByteArray("ea-1") ? "Jordan Rivera" : "Casey Lin"},
                                     {"email", "x@example.com"},
                                     {"status", status},
                                     {"mustChangePassword", mustChange},
                                     {"virtualMachineId", "vm-1"}})
        .toJson(QJsonDocument::Compact);
}

// vm-1 has a department and vm-2 does not, so the two machine choices are labelled differently.
QList<FleetEntry> fleetEntries()
{
    FleetEntry eng;
    eng.id = QStringLiteral("vm-1");
    eng.vm = QStringLiteral("ENG-WS-01");
    eng.dept = QStringLiteral("Engineering");
    FleetEntry ops;
    ops.id = QStringLiteral("vm-2");
    ops.vm = QStringLiteral("OPS-WS-07");
    return {eng, ops};
}

// Returns an empty map when no row has the id; deleteAccount relies on that to confirm a removal.
QVariantMap rowOf(const QVariantList &rows, const QString &id)
{
    for (const QVariant &row : rows) {
        if (row.toMap().value("id").toString() == id)
            return row.toMap();
    }
    return {};
}

} // namespace

// Each slot drives the controllers directly against a fake HTTP server, with the list loaded
// through loadedList. init() rebuilds the server, client, services and fleet before every test
// function.
class TestEmployeeAccountControllers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listWithMachineNames();
    void failedList_data();
    void failedList();
    void rolesOffer();
    void create();
    void createChecksFirst();
    void failedCreate_data();
    void failedCreate();
    void generatedPasswordForgottenOnClose();
    void confirmedActions_data();
    void confirmedActions();
    void failedActions_data();
    void failedActions();
    void emailResetLink();
    void deleteAccount();

private:
    // Wires the controller to the services and the fleet, sets the role, then blocks until load()
    // finishes, so rows, error text and hidden are final when it returns.
    std::unique_ptr<EmployeeAccountsController> loadedList(const QString &role);

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<FleetModel> m_fleet;
};

void TestEmployeeAccountControllers::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    // The fleet is filled through setEntries only; no workstation data comes from the fake server.
    m_fleet = std::make_unique<FleetModel>(nullptr);
    m_fleet->setEntries(fleetEntries());
    // Every test starts from the two-account list. Tests that create or fail override this path
    // before loading.
    m_server->setResponse(accountsPath, CannedResponse::json(200, accounts));
}

void TestEmployeeAccountControllers::cleanup()
{
    // Reverse of creation order, so the fleet and services go before the client and server they
    // use.
    m_fleet.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

std::unique_ptr<EmployeeAccountsController>
TestEmployeeAccountControllers::loadedList(const QString &role)
{
    auto list = std::make_unique<EmployeeAccountsController>();
    list->setServices(m_services.get());
    list->setFleet(m_fleet.get());
    list->setRole(role);
    testsupport::waitFor(list->load());
    return list;
}

void TestEmployeeAccountControllers::listWithMachineNames()
{
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    QVERIFY(!list->hidden());
    QVERIFY(list->errorText().isEmpty());
    QCOMPARE(list->count(), 2);
    const QVariantMap jordan = rowOf(list->rows(), "ea-1");
    QCOMPARE(jordan.value("machineLabel").toString(), QStringLiteral("ENG-WS-01"));
    QCOMPARE(jordan.value("statusLabel").toString(), QStringLiteral("Active"));
    QVERIFY(jordan.value("mustChangePassword").toBool());
    // A null lastLoginUtc reads "Never".
    QCOMPARE(jordan.value("lastSignIn").toString(), QStringLiteral("Never"));
    // A workstation the fleet does not have, in the row and in the deletion text.
    const QVariantMap casey = rowOf(list->rows(), "ea-2");
    // vm-gone is not in the fleet, so both the row's label and its deletion text say the machine
    // is unknown.
    QCOMPARE(casey.value("machineLabel").toString(), QStringLiteral("Unknown machine"));
    QVERIFY(casey.value("deleteText").toString().contains(QStringLiteral("(Unknown machine)")));
    QCOMPARE(casey.value("deleteSubject").toString(),
             QStringLiteral("Casey Lin · casey@example.com"));
    QCOMPARE(casey.value("statusLabel").toString(), QStringLiteral("Pending approval"));

    // The machine choice follows the fleet.
    QCOMPARE(list->machineChoices().size(), 3);
    QCOMPARE(list->machineChoices().at(0).toMap().value("text").toString(),
             QStringLiteral("Select a machine…"));
    QCOMPARE(list->machineChoices().at(1).toMap().value("text").toString(),
             QStringLiteral("ENG-WS-01 · Engineering"));
    // Giving the second fleet entry the id vm-gone makes the controller emit rowsChanged. The spy
    // is checked without waiting, so the relabel happens synchronously. ea-2 then shows that
    // entry's name.
    QSignalSpy rows(list.get(), &EmployeeAccountsController::rowsChanged);
    QList<FleetEntry> renamed = fleetEntries();
    renamed[1].id = QStringLiteral("vm-gone");
    m_fleet->setEntries(renamed);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rowOf(list->rows(), "ea-2").value("machineLabel").toString(),
             QStringLiteral("OPS-WS-07"));
}

void TestEmployeeAccountControllers::failedList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("error");
    // A 403 hides the panel and leaves the error text empty. A 500 with a message shows that
    // message. A 502 with an empty body falls back to the fixed text.
    QTest::newRow("forbidden hides the panel")
        << 403 << QByteArray(R"({"message": "Forbidden"})") << true << QString();
    QTest::newRow("service text") << 500 << QByteArray(R"({"message": "Database unavailable"})")
                                  << false << "Database unavailable";
    QTest::newRow("fallback") << 502 << QByteArray() << false
                              << "Failed to load employee accounts.";
}

void TestEmployeeAccountControllers::failedList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->setResponse(accountsPath, CannedResponse::json(status, body));
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    QTEST(list->hidden(), "hidden");
    QTEST(list->errorText(), "error");
    // Loading is cleared and no rows remain, whichever failure occurred.
    QVERIFY(!list->loading());
    QCOMPARE(list->count(), 0);
}

// An empty list is used so only the empty-state text differs by role.
void TestEmployeeAccountControllers::rolesOffer()
{
    m_server->setResponse(accountsPath, CannedResponse::json(200, "[]"));
    const auto list = loadedList(QStringLiteral("Administrator"));
    QVERIFY(!list->superAdministrator());
    QCOMPARE(list->emptyText(),
             QStringLiteral("Accounts created by a Super Administrator will appear here."));
    // Changing the role after loading switches superAdministrator and emptyText at once, without
    // another load.
    list->setRole(QStringLiteral("SuperAdministrator"));
    QVERIFY(list->superAdministrator());
    QCOMPARE(
        list->emptyText(),
        QStringLiteral("Add one to give a worker a portal login and set their guard controls."));
}

void TestEmployeeAccountControllers::create()
{
    // A POST answers 201 with the new employee and a one-time temporary password. Other methods
    // return the list, which covers the reload after creating.
    m_server->setHandler(accountsPath, [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(201, R"({"employee": {"id": "ea-3",
                "displayName": "Jordan Rivera", "status": "Active", "mustChangePassword": true,
                "virtualMachineId": "vm-2"}, "temporaryPassword": "K7pQ-x9Lm-2vRt-Wz4N"})");
        return CannedResponse::json(200, accounts);
    });
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    AddEmployeeForm form;
    form.setAccounts(list.get());
    QSignalSpy created(&form, &AddEmployeeForm::created);
    // Name and email are padded and the job title is blank. The recorded POST shows them trimmed,
    // with no jobTitle key at all.
    form.setName(QStringLiteral("  Jordan Rivera "));
    form.setEmail(QStringLiteral(" jordan@example.com "));
    form.setJobTitle(QStringLiteral("   "));
    form.setMachineId(QStringLiteral("vm-2"));
    testsupport::waitFor(form.submitNow());

    QVERIFY(form.done());
    QVERIFY(form.errorText().isEmpty());
    QCOMPARE(created.size(), 1);
    QCOMPARE(form.createdName(), QStringLiteral("Jordan Rivera"));
    QCOMPARE(form.temporaryPassword(), QStringLiteral("K7pQ-x9Lm-2vRt-Wz4N"));
    // Keeps only the POSTs out of everything sent to the accounts path, so the GETs from loading
    // and reloading are ignored.
    const QList<RecordedRequest> posts = [&] {
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : m_server->requests(accountsPath)) {
            if (r.method == "POST")
                found.append(r);
        }
        return found;
    }();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(posts.at(0).body).object(),
             (QJsonObject{{"displayName", "Jordan Rivera"},
                          {"email", "jordan@example.com"},
                          {"virtualMachineId", "vm-2"}}));
    // The list is read again.
    QTRY_COMPARE(m_server->answeredCount(accountsPath), 3);

    // Copying puts the password on the clipboard; the form forgets it when reset.
    form.copyPassword();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7pQ-x9Lm-2vRt-Wz4N"));
    form.reset();
    QVERIFY(form.temporaryPassword().isEmpty());
    QVERIFY(!form.done());
    QVERIFY(form.name().isEmpty());
}

void TestEmployeeAccountControllers::createChecksFirst()
{
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    AddEmployeeForm form;
    form.setAccounts(list.get());
    form.setName(QStringLiteral("Jordan Rivera"));
    form.setEmail(QStringLiteral("jordan@example.com"));
    // No machine is chosen, so the form stops at its single check and sends nothing. The one
    // recorded request is the initial list load.
    testsupport::waitFor(form.submitNow());
    QCOMPARE(form.errorText(), QStringLiteral("Name, email and a machine are all required."));
    QVERIFY(!form.done());
    QCOMPARE(m_server->requestCount(accountsPath), 1); // the list only
}

void TestEmployeeAccountControllers::failedCreate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // A 409 with a message shows that message. A 500 with an empty body falls back to the fixed
    // text.
    QTest::newRow("service text")
        << 409 << QByteArray(R"({"message": "This workstation already has an employee."})")
        << "This workstation already has an employee.";
    QTest::newRow("fallback") << 500 << QByteArray() << "Failed to create the employee account.";
}

void TestEmployeeAccountControllers::failedCreate()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The handler captures status and body by reference; both outlive it because submitNow() is
    // awaited within this function.
    m_server->setHandler(accountsPath, [&](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(status, body);
        return CannedResponse::json(200, accounts);
    });
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    AddEmployeeForm form;
    form.setAccounts(list.get());
    form.setName(QStringLiteral("Jordan Rivera"));
    form.setEmail(QStringLiteral("jordan@example.com"));
    form.setMachineId(QStringLiteral("vm-2"));
    // After a failed create the form keeps what was typed, is no longer saving, is not done and
    // holds no password.
    testsupport::waitFor(form.submitNow());
    QTEST(form.errorText(), "error");
    QVERIFY(!form.done());
    QVERIFY(!form.saving());
    QVERIFY(form.temporaryPassword().isEmpty());
    QCOMPARE(form.name(), QStringLiteral("Jordan Rivera")); // nothing typed is lost
}

void TestEmployeeAccountControllers::generatedPasswordForgottenOnClose()
{
    // The answer carries a whole account along with the password, and that account replaces ea-1's
    // row.
    m_server->setResponse(
        accountsPath + "/ea-1/generate-password",
        CannedResponse::json(200, R"({"employee": )" + account("ea-1", "Active", true) +
                                      R"(, "temporaryPassword": "N3w-P4ss-W0rd-Xy7Z"})"));
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    EmployeeAccountDrawer drawer;
    drawer.setAccounts(list.get());
    drawer.setAccountId(QStringLiteral("ea-1"));
    QVERIFY(drawer.present());
    QVERIFY(drawer.buttons().value("generatePassword").toBool());

    // busy() is checked before the task is awaited, so it must already be set by the time
    // generatePasswordNow() returns its task.
    QCoro::Task<bool> running = drawer.generatePasswordNow();
    QVERIFY(drawer.busy()); // every button waits while it runs
    QVERIFY(testsupport::waitFor(std::move(running)));
    QVERIFY(!drawer.busy());
    QCOMPARE(drawer.temporaryPassword(), QStringLiteral("N3w-P4ss-W0rd-Xy7Z"));
    QCOMPARE(rowOf(list->rows(), "ea-1").value("email").toString(),
             QStringLiteral("x@example.com")); // the answered account replaced the row
    // forget() clears the password, and dismissPassword() does the same after a second generation,
    // so either way of closing leaves nothing to show.
    drawer.forget();
    QVERIFY(drawer.temporaryPassword().isEmpty());

    // "Done" hides it as well.
    QVERIFY(testsupport::waitFor(drawer.generatePasswordNow()));
    QVERIFY(!drawer.temporaryPassword().isEmpty());
    drawer.dismissPassword();
    QVERIFY(drawer.temporaryPassword().isEmpty());
}

void TestEmployeeAccountControllers::confirmedActions_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("newStatus");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("notice");
    // For each action the answer carries the new status. The row's label must follow it, and the
    // drawer shows the matching notice.
    QTest::newRow("approve") << "ea-2"
                             << "approve"
                             << "Active"
                             << "Active"
                             << "Account approved.";
    QTest::newRow("reject") << "ea-2"
                            << "reject"
                            << "Rejected"
                            << "Rejected"
                            << "Registration rejected.";
    QTest::newRow("disable") << "ea-1"
                             << "disable"
                             << "Disabled"
                             << "Disabled"
                             << "Account disabled.";
}

void TestEmployeeAccountControllers::confirmedActions()
{
    QFETCH(QString, id);
    QFETCH(QString, action);
    QFETCH(QString, newStatus);
    // For example, approving ea-2 builds "/api/employee-accounts/ea-2/approve".
    const QByteArray path = accountsPath + "/" + id.toUtf8() + "/" + action.toUtf8();
    m_server->setResponse(
        path, CannedResponse::json(
                  200, account(id.toUtf8().constData(), newStatus.toUtf8().constData(), false)));
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    EmployeeAccountDrawer drawer;
    drawer.setAccounts(list.get());
    drawer.setAccountId(id);
    QSignalSpy done(&drawer, &EmployeeAccountDrawer::confirmDone);
    // One confirmDone signal, a POST, the row's status replaced in place and the count still two,
    // so an action never adds or drops a row.
    QVERIFY(testsupport::waitFor(drawer.confirmNow(action)));
    QCOMPARE(done.size(), 1);
    QCOMPARE(m_server->requests(path).at(0).method, QByteArray("POST"));
    QTEST(rowOf(list->rows(), id).value("statusLabel").toString(), "label");
    QTEST(drawer.notice(), "notice");
    QVERIFY(drawer.errorText().isEmpty());
    QCOMPARE(list->count(), 2);
}

void TestEmployeeAccountControllers::failedActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("segment");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // The segment differs from the action name for generate and reset. The disable body uses an
    // "error" key rather than "message", and its text is still expected to be shown.
    QTest::newRow("approve, fallback")
        << "approve" << QByteArray("approve") << QByteArray() << "Failed to approve.";
    QTest::newRow("disable, service text")
        << "disable" << QByteArray("disable") << QByteArray(R"({"error": "Already disabled"})")
        << "Already disabled";
    QTest::newRow("generate, fallback")
        << "generate" << QByteArray("generate-password") << QByteArray()
        << "Failed to generate a temporary password.";
    QTest::newRow("reset link, fallback") << "reset" << QByteArray("reset-password") << QByteArray()
                                          << "Failed to send the reset email.";
}

void TestEmployeeAccountControllers::failedActions()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, segment);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    m_server->setResponse(accountsPath + "/ea-1/" + segment, CannedResponse::json(500, body));
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    EmployeeAccountDrawer drawer;
    drawer.setAccounts(list.get());
    drawer.setAccountId(QStringLiteral("ea-1"));
    QSignalSpy failed(&drawer, &EmployeeAccountDrawer::confirmFailed);
    bool ok = true;
    // generate and reset have their own calls; approve and disable go through confirmNow.
    if (action == QLatin1String("generate"))
        ok = testsupport::waitFor(drawer.generatePasswordNow());
    else if (action == QLatin1String("reset"))
        ok = testsupport::waitFor(drawer.emailResetLinkNow());
    else
        ok = testsupport::waitFor(drawer.confirmNow(action));
    // A failure returns false and leaves the drawer idle, with no notice and no password.
    QVERIFY(!ok);
    QVERIFY(!drawer.busy());
    QVERIFY(drawer.notice().isEmpty());
    QVERIFY(drawer.temporaryPassword().isEmpty());
    // A confirmed action's failure goes to its dialog; the others to the drawer's error line.
    if (failed.isEmpty())
        QCOMPARE(drawer.errorText(), error);
    else
        QCOMPARE(failed.at(0).at(0).toString(), error);
    // Nothing changed.
    QCOMPARE(rowOf(list->rows(), "ea-1").value("statusLabel").toString(), QStringLiteral("Active"));
}

void TestEmployeeAccountControllers::emailResetLink()
{
    m_server->setResponse(accountsPath + "/ea-1/reset-password",
                          CannedResponse::json(200, account("ea-1", "Active", false)));
    m_server->setResponse(accountsPath + "/ea-1/generate-password",
                          CannedResponse::json(500, R"({"message": "Try later"})"));
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    EmployeeAccountDrawer drawer;
    drawer.setAccounts(list.get());
    drawer.setAccountId(QStringLiteral("ea-1"));
    // Generating fails first and puts "Try later" on the error line.
    QVERIFY(!testsupport::waitFor(drawer.generatePasswordNow()));
    QCOMPARE(drawer.errorText(), QStringLiteral("Try later"));
    // Another action clears the error line first.
    QVERIFY(testsupport::waitFor(drawer.emailResetLinkNow()));
    QVERIFY(drawer.errorText().isEmpty());
    QCOMPARE(drawer.notice(), QStringLiteral("Reset link emailed to the employee."));
    QVERIFY(!rowOf(list->rows(), "ea-1").value("mustChangePassword").toBool());
}

void TestEmployeeAccountControllers::deleteAccount()
{
    // The scripted answers are used in order: the first delete gets a 500 and the second a 204.
    m_server->script(accountsPath + "/ea-2",
                     {CannedResponse::json(500, ""), CannedResponse::json(204, "")});
    const auto list = loadedList(QStringLiteral("SuperAdministrator"));
    EmployeeAccountDrawer drawer;
    drawer.setAccounts(list.get());
    drawer.setAccountId(QStringLiteral("ea-2"));
    QSignalSpy failed(list.get(), &EmployeeAccountsController::deleteFailed);
    QSignalSpy deleted(list.get(), &EmployeeAccountsController::deleted);

    // An empty 500 gives the fallback text through deleteFailed and keeps both rows.
    QVERIFY(!testsupport::waitFor(list->deleteNow(QStringLiteral("ea-2"))));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Failed to delete the employee."));
    QCOMPARE(list->count(), 2);

    // The second attempt is sent as DELETE, emits deleted and drops ea-2 from the rows. The drawer
    // open on ea-2 then reports nothing present.
    QVERIFY(testsupport::waitFor(list->deleteNow(QStringLiteral("ea-2"))));
    QCOMPARE(m_server->requests(accountsPath + "/ea-2").at(1).method, QByteArray("DELETE"));
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(list->count(), 1);
    QVERIFY(rowOf(list->rows(), "ea-2").isEmpty());
    QVERIFY(!drawer.present()); // its drawer has nothing left to show
}

// Creates the application object and runs the private slots with init() and cleanup() around each.
// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEmployeeAccountControllers)
#include "tst_employee_account_controllers.moc"

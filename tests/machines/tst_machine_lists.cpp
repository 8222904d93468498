// The list controllers and the registration wizard's controller: the rows following the fleet,
// the wizard's checks and busy lock, and registering and deleting against the stand-in service.

#include "../live/fleet_fixture.h"
#include "../sim/sim_client.h"
#include "core/api_client.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "machines/employee_list_controller.h"
#include "machines/machine_list_controller.h"
#include "machines/registration_controller.h"
#include "task_wait.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads VmRole from column 0 of every row in order, so each comparison checks both which rows pass
// the filters and the order they keep.
QStringList vmsOf(const QAbstractItemModel *rows)
{
    QStringList names;
    for (int i = 0; i < rows->rowCount(); ++i)
        names << rows->index(i, 0).data(FleetModel::VmRole).toString();
    return names;
}

// The name is padded with spaces so later checks can show that the request carries "Jane Smith"
// trimmed.
void fillStep1(RegistrationController &wizard)
{
    wizard.setEmployee(QStringLiteral("  Jane Smith "));
    wizard.setEmail(QStringLiteral("jane@company.com"));
}

// Pads the VM name and IP with one space on each side; the wizard keeps the padded text in its
// fields (" WS-1 ") and trims only what it sends.
void fillStep2(RegistrationController &wizard, const QString &vm)
{
    wizard.setVm(QStringLiteral(" ") + vm + QStringLiteral(" "));
    wizard.setIp(QStringLiteral(" 100.64.3.7 "));
}

} // namespace

class TestMachineLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsFollowStatusPushes();
    void employeeList();
    void detailsToggle();
    void wizardChecksOnlyOnContinue();
    void wizardBusyLock();
    void wizardRefusalKeepsTheForm();
    void registerAndDeleteAgainstTheStandIn();
};

void TestMachineLists::initTestCase()
{
    // Mutes the info logging of the sim categories so test output stays readable.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestMachineLists::rowsFollowStatusPushes()
{
    FleetModel fleet(nullptr);
    // Fixture entries are "name" or "name:status" with ids "id-<name>"; the "connected" filter
    // below keeps alpha and charlie, so a bare name counts as connected.
    fleet.setEntries(fixture::fleetOf({"alpha", "bravo:offline", "charlie", "delta:connecting"}));
    MachineListController list;
    // The tester is attached before setFleet, so it checks every signal the proxy emits while rows
    // arrive and change, and fails the test through QtTest.
    QAbstractItemModelTester tester(list.rows(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setFleet(&fleet);
    QCOMPARE(list.totalCount(), 4);
    list.setStatusFilter(QStringLiteral("connected"));
    QCOMPARE(vmsOf(list.rows()), (QStringList{"alpha", "charlie"}));
    // Both numbers in the footer come from the controller: the 2 visible rows out of the fleet's
    // 4.
    QCOMPARE(list.footerText(), QStringLiteral("Showing 2 of 4 virtual machines"));

    // A push brings a row in without a reset, and takes one out.
    QSignalSpy resets(list.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy counts(&list, &MachineListController::countsChanged);
    // "Online" maps bravo to connected, so it enters the filtered rows at its fleet position
    // between alpha and charlie.
    QVERIFY(fleet.applyStatusChange({{"id", "id-bravo"}, {"status", "Online"}}));
    QCOMPARE(vmsOf(list.rows()), (QStringList{"alpha", "bravo", "charlie"}));
    QVERIFY(fleet.applyStatusChange({{"id", "id-alpha"}, {"status", "Offline"}}));
    QCOMPARE(vmsOf(list.rows()), (QStringList{"bravo", "charlie"}));
    // The pushes must reach the view as row inserts and removals; a reset would lose the view's
    // scroll and selection state.
    QCOMPARE(resets.count(), 0);
    QVERIFY(counts.count() >= 2);

    // The search, with the result count.
    list.setStatusFilter(QStringLiteral("all"));
    // The search is trimmed and case-insensitive: " CHAR " matches "charlie".
    list.setSearchText(QStringLiteral(" CHAR "));
    QCOMPARE(vmsOf(list.rows()), (QStringList{"charlie"}));
    QCOMPARE(list.resultText(), QStringLiteral("— 1 result"));
    list.setSearchText(QStringLiteral("nothing"));
    QCOMPARE(list.rowCount(), 0);
    // The plural is used for zero as well as for many: "— 0 results".
    QCOMPARE(list.resultText(), QStringLiteral("— 0 results"));
}

void TestMachineLists::employeeList()
{
    FleetModel fleet(nullptr);
    QList<FleetEntry> entries = fixture::fleetOf({"a", "b:offline", "c", "d"});
    const QStringList depts{"Sales", "Design", "Sales", "QA"};
    for (int i = 0; i < entries.size(); ++i)
        entries[i].dept = depts.at(i);
    fleet.setEntries(entries);
    EmployeeListController list;
    QAbstractItemModelTester tester(list.rows(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setFleet(&fleet);
    // The break summary is keyed by machine id; 120 seconds for c is shown below as "2 min" with
    // an "On break" badge.
    list.setBreakSummary({{"id-c", QVariantMap{{"onBreak", true}, {"totalBreakSeconds", 120}}}});
    // "All" comes first, then each department once in alphabetical order; the two "Sales" entries
    // give one chip.
    QCOMPARE(list.departmentChips(), (QStringList{"All", "Design", "QA", "Sales"}));
    QCOMPARE(list.subtitle(), QStringLiteral("4 employees · 3 VMs connected"));
    const QVariantMap figures = list.figures();
    QCOMPARE(figures.value("workstations").toInt(), 4);
    // Online is 3 while onBreak is 1 and offline is 1, so c is counted as both online and on
    // break: the figures add up to 5 for 4 workstations.
    QCOMPARE(figures.value("online").toInt(), 3);
    QCOMPARE(figures.value("onBreak").toInt(), 1);
    QCOMPARE(figures.value("offline").toInt(), 1);
    QCOMPARE(figures.value("departments").toInt(), 3);
    QCOMPARE(list.breakToday("id-c").value("text").toString(), QStringLiteral("2 min"));
    QCOMPARE(list.breakToday("id-c").value("badge").toString(), QStringLiteral("On break"));

    list.setDepartment(QStringLiteral("Sales"));
    // The department filter keeps a and c, the two "Sales" rows; the footer still counts against
    // all 4 employees.
    QCOMPARE(vmsOf(list.rows()), (QStringList{"a", "c"}));
    QCOMPARE(list.footerText(), QStringLiteral("Showing 2 of 4 employees"));
    list.setSearchText(QStringLiteral("C"));
    // The search narrows the department's rows further; "C" matches c regardless of case.
    QCOMPARE(vmsOf(list.rows()), (QStringList{"c"}));

    // A status push changes the figures.
    QSignalSpy figuresChanged(&list, &EmployeeListController::fleetFiguresChanged);
    QVERIFY(fleet.applyStatusChange({{"id", "id-d"}, {"status", "Offline"}}));
    // A single push emits fleetFiguresChanged exactly once; offline goes from 1 to 2.
    QCOMPARE(figuresChanged.count(), 1);
    QCOMPARE(list.figures().value("offline").toInt(), 2);
}

void TestMachineLists::detailsToggle()
{
    FleetModel fleet(nullptr);
    fleet.setEntries(fixture::fleetOf({"alpha", "bravo"}));
    MachineListController list;
    list.setFleet(&fleet);
    list.toggleDetails(QStringLiteral("id-alpha"));
    QCOMPARE(list.detailVmId(), QStringLiteral("id-alpha"));
    // Toggling another machine switches the drawer to it; toggling the same machine again closes
    // it.
    list.toggleDetails(QStringLiteral("id-bravo"));
    QCOMPARE(list.detailVmId(), QStringLiteral("id-bravo"));
    list.toggleDetails(QStringLiteral("id-bravo"));
    QCOMPARE(list.detailVmId(), QString());

    // A reload keeps the drawer while its machine is still there, and closes it once it is not
    // (deleted elsewhere).
    list.toggleDetails(QStringLiteral("id-bravo"));
    // The reload still contains bravo, so the drawer stays on it.
    fleet.setEntries(fixture::fleetOf({"alpha", "bravo", "charlie"}));
    QCOMPARE(list.detailVmId(), QStringLiteral("id-bravo"));
    // bravo is gone after this reload, so the drawer closes.
    fleet.setEntries(fixture::fleetOf({"alpha", "charlie"}));
    QCOMPARE(list.detailVmId(), QString());
    // Restores both machines for the delete-offer checks that follow.
    fleet.setEntries(fixture::fleetOf({"alpha", "bravo"}));

    list.offerDelete(QStringLiteral("id-alpha"));
    // The subject joins three parts with " · ", and the middle part is empty for this fixture
    // entry.
    QCOMPARE(list.deleteSubject(), QStringLiteral("alpha ·  · ALPHA"));
    list.offerDelete(QStringLiteral("id-unknown")); // not in the fleet: nothing changes
    // The refused offer for an unknown id left the earlier candidate in place.
    QCOMPARE(list.deleteCandidate().value("id").toString(), QStringLiteral("id-alpha"));
    list.clearDeleteCandidate();
    QVERIFY(list.deleteCandidate().isEmpty());
}

void TestMachineLists::wizardChecksOnlyOnContinue()
{
    RegistrationController wizard;
    wizard.open();
    QCOMPARE(wizard.step(), 1);
    QCOMPARE(wizard.dept(), QStringLiteral("Engineering"));
    QCOMPARE(wizard.os(), QStringLiteral("Windows 11 Pro"));
    QCOMPARE(wizard.agent(), QStringLiteral("2.4.1"));
    // The placeholder is built from the default department "Engineering".
    QCOMPARE(wizard.vmPlaceholder(), QStringLiteral("Engineering-WorkStation-XX"));

    // No check while typing; both fields checked on "Continue →".
    wizard.setEmployee(QStringLiteral("   "));
    // Setting a field does not check it; errors appear only when next() is called.
    QVERIFY(wizard.employeeError().isEmpty());
    QVERIFY(!wizard.next());
    QCOMPARE(wizard.employeeError(), QStringLiteral("Employee name is required"));
    QCOMPARE(wizard.emailError(), QStringLiteral("Valid email is required"));
    // Editing one field clears only its own error.
    wizard.setEmail(QStringLiteral("jane"));
    // Editing the email clears its error even though "jane" is still invalid; it is checked again
    // only on the next next().
    QVERIFY(wizard.emailError().isEmpty());
    QCOMPARE(wizard.employeeError(), QStringLiteral("Employee name is required"));
    fillStep1(wizard);
    QVERIFY(wizard.next());
    QCOMPARE(wizard.step(), 2);

    wizard.setIp(QStringLiteral("100.128.0.1"));
    QVERIFY(!wizard.next());
    QCOMPARE(wizard.vmError(), QStringLiteral("VM name is required"));
    QCOMPARE(wizard.ipError(),
             QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)"));
    fillStep2(wizard, QStringLiteral("WS-1"));
    // Setting the IP again through fillStep2 clears its error before next() runs.
    QVERIFY(wizard.ipError().isEmpty());
    QVERIFY(wizard.next());
    QCOMPARE(wizard.step(), 3);

    // Back keeps the values; back on step 1 is "Cancel".
    QVERIFY(wizard.back());
    QCOMPARE(wizard.step(), 2);
    // Going back keeps the raw, untrimmed value the user typed.
    QCOMPARE(wizard.vm(), QStringLiteral(" WS-1 "));
    QVERIFY(wizard.back());
    QVERIFY(wizard.isOpen());
    QVERIFY(wizard.back());
    // On step 1, back() closes the wizard and still returns true.
    QVERIFY(!wizard.isOpen());

    // Opening again starts afresh.
    wizard.open();
    QCOMPARE(wizard.step(), 1);
    QVERIFY(wizard.employee().isEmpty());
    QVERIFY(wizard.employeeError().isEmpty());
}

void TestMachineLists::wizardBusyLock()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The test relies on this response being held until server.release(), which keeps the call
    // running while the busy state is checked.
    server.setResponse("/api/vms", CannedResponse::json(201, R"({"id":"new"})", true));
    ApiClient api(server.baseAddress());
    Services services(&api);
    FleetModel fleet(nullptr);
    RegistrationController wizard;
    wizard.setServices(&services);
    wizard.setFleet(&fleet);
    // A short close delay lets QTRY see the wizard close by itself after success.
    wizard.setCloseDelay(50);
    wizard.open();
    fillStep1(wizard);
    QVERIFY(wizard.next());
    fillStep2(wizard, QStringLiteral("WS-Busy"));
    QVERIFY(wizard.next());

    // submit() does not wait; QTRY_COMPARE waits until the server holds the request, so busy() is
    // checked mid-call.
    wizard.submit();
    QTRY_COMPARE(server.heldCount("/api/vms"), 1);
    QVERIFY(wizard.busy());
    // Nothing closes it or goes back while the call runs, and the form cannot change.
    QVERIFY(!wizard.close());
    QVERIFY(!wizard.back());
    QVERIFY(wizard.isOpen());
    QCOMPARE(wizard.step(), 3);
    // While busy, setters are ignored: the stored VM stays " WS-Busy ".
    wizard.setVm(QStringLiteral("Other"));
    QCOMPARE(wizard.vm(), QStringLiteral(" WS-Busy "));
    wizard.submit(); // a second press sends nothing more
    // Gives a second request time to reach the server before the count is checked.
    QTest::qWait(50);
    QCOMPARE(server.requestCount("/api/vms"), 1);

    // Sent trimmed.
    const QJsonObject body =
        QJsonDocument::fromJson(server.requests("/api/vms").constFirst().body).object();
    QCOMPARE(body.value("name").toString(), QStringLiteral("WS-Busy"));
    QCOMPARE(body.value("employeeName").toString(), QStringLiteral("Jane Smith"));
    QCOMPARE(body.value("tailscaleAddress").toString(), QStringLiteral("100.64.3.7"));
    QCOMPARE(body.value("department").toString(), QStringLiteral("Engineering"));
    // The email is collected in the form but not sent in the request body.
    QVERIFY(!body.contains("email"));

    QSignalSpy registered(&wizard, &RegistrationController::registered);
    server.release("/api/vms");
    // done() turns true only after the held response is released and handled.
    QTRY_VERIFY(wizard.done());
    QCOMPARE(registered.count(), 1);
    QCOMPARE(wizard.registeredName(), QStringLiteral("WS-Busy"));
    QVERIFY(!wizard.busy());
    // It closes by itself after the delay.
    QTRY_VERIFY(!wizard.isOpen());

    // "Done" before the delay: the timer does not close a wizard opened again meanwhile.
    wizard.setCloseDelay(200);
    wizard.open();
    fillStep1(wizard);
    QVERIFY(wizard.next());
    fillStep2(wizard, QStringLiteral("WS-Two"));
    QVERIFY(wizard.next());
    wizard.submit();
    QTRY_COMPARE(server.heldCount("/api/vms"), 1);
    server.release("/api/vms");
    QTRY_VERIFY(wizard.done());
    // Closing by hand before the 200 delay has passed.
    QVERIFY(wizard.close());
    wizard.open();
    // 300 exceeds the 200 delay, so any leftover close timer would have fired by now; the reopened
    // wizard must stay open at step 1.
    QTest::qWait(300);
    QVERIFY(wizard.isOpen());
    QCOMPARE(wizard.step(), 1);
}

void TestMachineLists::wizardRefusalKeepsTheForm()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The scripted responses are served in order: first a 409 carrying a message, then a 500 with
    // an empty body.
    server.script(
        "/api/vms",
        {CannedResponse::json(
             409,
             R"({"message":"A machine named “WS-1” is already registered in your organisation."})"),
         CannedResponse::json(500, "{}")});
    ApiClient api(server.baseAddress());
    Services services(&api);
    RegistrationController wizard;
    wizard.setServices(&services);
    wizard.open();
    fillStep1(wizard);
    QVERIFY(wizard.next());
    fillStep2(wizard, QStringLiteral("WS-1"));
    QVERIFY(wizard.next());
    // waitFor returns false when the registration is refused.
    QVERIFY(!testsupport::waitFor(wizard.submitNow()));
    // The server's own message is shown as it came.
    QCOMPARE(wizard.requestError(),
             QStringLiteral("A machine named “WS-1” is already registered in your organisation."));
    // The refused wizard stays open on step 3 with the form as typed, so the user can fix it and
    // retry.
    QCOMPARE(wizard.step(), 3);
    QVERIFY(wizard.isOpen());
    QCOMPARE(wizard.vm(), QStringLiteral(" WS-1 "));
    QVERIFY(!testsupport::waitFor(wizard.submitNow()));
    // With no message in the body, the generic text is used.
    QCOMPARE(wizard.requestError(), QStringLiteral("Failed to register virtual machine."));
}

void TestMachineLists::registerAndDeleteAgainstTheStandIn()
{
    sim::SimServer server(quickSimConfig());
    // Port 0 lets the system pick a free port; a nonzero return means the server listens.
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    ApiClient api(server.baseUrl().toString());
    api.setAccessToken(signInAs(client));
    QVERIFY(api.hasAccessToken());
    Services services(&api);
    FleetModel fleet(&api);
    testsupport::waitFor(fleet.load());
    const int before = fleet.rowCount();
    // The fleet must already hold machines so that before + 1 and the later return to before are
    // meaningful.
    QVERIFY(before > 0);

    MachineListController list;
    list.setServices(&services);
    list.setFleet(&fleet);
    RegistrationController wizard;
    wizard.setServices(&services);
    wizard.setFleet(&fleet);
    wizard.open();
    fillStep1(wizard);
    QVERIFY(wizard.next());
    fillStep2(wizard, QStringLiteral("QA-WorkStation-77"));
    // The department is set on step 2, before the final next(); the new row later shows "QA".
    wizard.setDept(QStringLiteral("QA"));
    QVERIFY(wizard.next());
    QVERIFY(testsupport::waitFor(wizard.submitNow()));
    // The fleet reloads at once: the new machine is in the list, connecting.
    QTRY_COMPARE(fleet.rowCount(), before + 1);
    // A lower-case partial search still finds "QA-WorkStation-77".
    list.setSearchText(QStringLiteral("workstation-77"));
    QCOMPARE(list.rowCount(), 1);
    const QModelIndex row = list.rows()->index(0, 0);
    QCOMPARE(row.data(FleetModel::VmRole).toString(), QStringLiteral("QA-WorkStation-77"));
    QCOMPARE(row.data(FleetModel::EmployeeRole).toString(), QStringLiteral("Jane Smith"));
    QCOMPARE(row.data(FleetModel::IpRole).toString(), QStringLiteral("100.64.3.7"));
    QCOMPARE(row.data(FleetModel::DeptRole).toString(), QStringLiteral("QA"));
    // A newly registered machine starts in the "connecting" status.
    QCOMPARE(row.data(FleetModel::StatusRole).toString(), QStringLiteral("connecting"));

    // Deleting the machine whose drawer is open closes the drawer and reloads the fleet.
    const QString id = row.data(FleetModel::IdRole).toString();
    // The drawer is opened on the machine first, so the delete can be seen closing it.
    list.toggleDetails(id);
    list.offerDelete(id);
    QSignalSpy deleted(&list, &MachineListController::deleted);
    QVERIFY(testsupport::waitFor(list.deleteMachineNow(id)));
    QCOMPARE(deleted.count(), 1);
    // A successful delete of the machine shown in the drawer clears detailVmId.
    QVERIFY(list.detailVmId().isEmpty());
    QTRY_COMPARE(fleet.rowCount(), before);
    // The search "workstation-77" is still set, so no row is left after the delete.
    QCOMPARE(list.rowCount(), 0);

    // A refusal is reported, and the open drawer stays.
    list.toggleDetails(QStringLiteral("no-such-machine"));
    QSignalSpy failed(&list, &MachineListController::deleteFailed);
    QVERIFY(!testsupport::waitFor(list.deleteMachineNow(QStringLiteral("no-such-machine"))));
    QCOMPARE(failed.count(), 1);
    // deleteFailed carries a non-empty message as its first argument.
    QVERIFY(!failed.first().first().toString().isEmpty());
    // A failed delete leaves the drawer open on its machine.
    QCOMPARE(list.detailVmId(), QStringLiteral("no-such-machine"));
}

QTEST_MAIN(TestMachineLists)
#include "tst_machine_lists.moc"

// The Virtual Machines and Employees pages and the registration wizard as they are drawn.

#include "../live/fleet_fixture.h"
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "machines/employee_list_controller.h"
#include "machines/machine_list_controller.h"
#include "machines/registration_controller.h"
#include "quick_support.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QFile>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// These macros link the statically built QML modules so the harness can load the pages by module
// URL.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MachinesPlugin)

namespace {

QList<FleetEntry> demoFleet()
{
    QList<FleetEntry> list = fixture::fleetOf(
        {"ws-alpha", "ws-bravo:offline", "ws-charlie:connecting", "ws-delta:agentStopped"});
    const QStringList names{"Dana Ruiz", "<img src=x>", "Priya Natarajan", "Tom Berg"};
    const QStringList depts{"Engineering", "Design", "QA", "Engineering"};
    for (int i = 0; i < list.size(); ++i) {
        list[i].employee = names.at(i);
        list[i].initials = fleet::initialsOf(names.at(i));
        list[i].dept = depts.at(i);
        list[i].vmId = QStringLiteral("VM-00%1").arg(i + 1);
        list[i].ip = QStringLiteral("100.64.0.%1").arg(i + 1);
        list[i].os = QStringLiteral("Windows 11 Pro");
        list[i].agent = QStringLiteral("2.4.1");
        // A fixed last-seen time keeps the drawn text the same on every run.
        list[i].lastSeenUtc = QDateTime(QDate(2026, 12, 16), QTime(9, 41)).toUTC();
    }
    list[0].cpu = 91;
    list[0].ram = 72;
    return list;
}

// Members are built in declaration order: the API client first, then services pointing at it, then
// the model and finally the view. They are destroyed in reverse, so the view and its engine go
// before the model and services its QML refers to.
struct Page
{
    ApiClient api;
    Services services{&api};
    FleetModel fleet{nullptr};
    ViewHarness view;

    // The default service address is port 1 on localhost. The delete-dialog test relies on a call
    // to it failing. The fleet is filled before the view loads, and "fleet" and "role" overwrite
    // any same-named keys in extra. A failed load only logs errors, and the tests then fail on
    // their rootObject check.
    Page(const char *type, const QString &role, QVariantMap extra = {},
         const QString &service = QStringLiteral("http://127.0.0.1:1"))
        : api(service)
    {
        fleet.setEntries(demoFleet());
        Services::attach(&view.engine(), &services);
        extra.insert("fleet", QVariant::fromValue<QObject *>(&fleet));
        extra.insert("role", role);
        if (!view.load(ViewHarness::moduleUrl(QLatin1String(type)), extra, {1440, 860}))
            qWarning() << view.errors();
    }

    // An item counts as shown only when it and every ancestor are visible. The result keeps
    // findAll's order, which the tests index as row order.
    QList<QQuickItem *> shownAll(const char *name) const
    {
        QList<QQuickItem *> shown;
        for (QQuickItem *item : view.findAll(name)) {
            bool visible = true;
            for (QQuickItem *i = item; i; i = i->parentItem())
                visible = visible && i->isVisible();
            if (visible)
                shown << item;
        }
        return shown;
    }
    // Each item's "text" property is read; an item without one contributes an empty string.
    QStringList shownTexts(const char *name) const
    {
        QStringList texts;
        for (QQuickItem *item : shownAll(name))
            texts << item->property("text").toString();
        return texts;
    }
};

} // namespace

class TestMachinesView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void vmsPage_data();
    void vmsPage();
    void filtersAndEmptyText();
    void readOnlyMonitor();
    void employeesPage();
    void employeesHistoryAction();
    void wizardFieldErrors();
    void deleteDialogOpensOnTheEntry();
    void wizardBusyLockAndSuccess();
};

// Reduced motion is set once, before any page is built, and is never reset.
void TestMachinesView::initTestCase()
{
    Theme::instance()->setReducedMotion(true);
}

// Runs after every test function and every data row, so a dark theme set by one test does not
// carry into the next.
void TestMachinesView::cleanup()
{
    Theme::instance()->setDark(false);
}

void TestMachinesView::vmsPage_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Runs once in the light theme and once in the dark one. The first entry is marked locked and the
// second under maintenance. With no search, the result count stays hidden. Rows appear in fleet
// order.
void TestMachinesView::vmsPage()
{
    QFETCH(bool, dark);
    Theme::instance()->setDark(dark);
    Page page("VeltraTeam.Machines/VmsView", QStringLiteral("SuperAdministrator"),
              {{"lockedIds", QStringList{"id-ws-alpha"}},
               {"maintenanceIds", QStringList{"id-ws-bravo"}}});
    QVERIFY(page.view.rootObject());
    QCOMPARE(page.view.text("vmsTitle"), QStringLiteral("Virtual Machines"));
    QVERIFY(!page.view.shown("vmsResultCount"));
    QTRY_COMPARE(page.shownAll("vmRow").size(), 4);
    QCOMPARE(page.shownTexts("vmName"),
             (QStringList{"ws-alpha", "ws-bravo", "ws-charlie", "ws-delta"}));
    QCOMPARE(page.shownTexts("vmStatus"),
             (QStringList{"Connected", "Offline", "Connecting", "Agent Stopped"}));
    QCOMPARE(page.shownTexts("vmAddress").first(), QStringLiteral("100.64.0.1"));
    // The name from the service is drawn as text, not as a picture.
    QQuickItem *markup = page.shownAll("vmEmployee").at(1);
    QCOMPARE(markup->property("text").toString(), QStringLiteral("<img src=x>"));
    QCOMPARE(markup->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(markup->property("contentWidth").toReal() > 40);
    // Gauges: 91 % CPU, 72 % RAM (moderate in this list).
    QCOMPARE(page.shownAll("vmCpu")
                 .first()
                 ->findChild<QQuickItem *>("meterValue")
                 ->property("text")
                 .toString(),
             QStringLiteral("91%"));
    // Each badge appears exactly once, on the entry whose id was passed in.
    QCOMPARE(page.shownTexts("lockedBadge"), QStringList{"LOCKED"});
    QCOMPARE(page.shownTexts("maintBadge"), QStringList{"MAINT"});
    // Actions: View only for the connected one, "Connecting" while connecting; Delete for a
    // Super Administrator.
    const QList<QQuickItem *> views = page.shownAll("viewButton");
    // Button indices follow the demo statuses: 0 connected and enabled, 1 offline and disabled, 2
    // connecting and busy with its own text.
    QCOMPARE(views.size(), 4);
    QVERIFY(views.at(0)->isEnabled());
    QVERIFY(!views.at(1)->isEnabled());
    QCOMPARE(views.at(2)->property("busy").toBool(), true);
    QCOMPARE(views.at(2)->property("busyText").toString(), QStringLiteral("Connecting"));
    // A Super Administrator gets Delete on every row; readOnlyMonitor expects none for that role.
    QCOMPARE(page.shownAll("deleteButton").size(), 4);
    QCOMPARE(page.view.text("vmsFooter"), QStringLiteral("Showing 4 of 4 virtual machines"));
    QVERIFY(page.view.shown("addVmButton"));

    // The hint of a disabled button shows on hover.
    QQuickItem *offlineView = views.at(1);
    // The hint wrapper is taken as the button's grandparent, so this test depends on the
    // delegate's nesting. Hover is read from that wrapper rather than from the disabled button.
    QQuickItem *hintArea = offlineView->parentItem()->parentItem();
    QCOMPARE(hintArea->property("hint").toString(), QStringLiteral("VM is offline"));
    const QPointF centre =
        offlineView->mapToScene(QPointF(offlineView->width() / 2, offlineView->height() / 2));
    QTest::mouseMove(page.view.window(), centre.toPoint());
    QTRY_VERIFY(hintArea->property("hovered").toBool());

    // "Details" tints the row and toggles the drawer's id.
    auto *list = page.view.rootObject()->property("list").value<MachineListController *>();
    QVERIFY(list);
    page.view.click(page.shownAll("detailsButton").at(2));
    QCOMPARE(list->detailVmId(), QStringLiteral("id-ws-charlie"));
    QTRY_VERIFY(page.shownAll("vmRow").at(2)->property("open").toBool());
    // An open row takes the theme's "selected" colour.
    QCOMPARE(page.shownAll("vmRow").at(2)->property("color").value<QColor>(),
             Theme::instance()->property("selected").value<QColor>());
    // The drawer of that workstation is drawn over the list; Escape closes it and the tint goes.
    QTRY_VERIFY(page.view.shown("machineDrawer"));
    page.view.snapshot(QStringLiteral("vms-page-drawer"));
    // Escape has to clear the detail id in the controller as well as hide the drawer and the row
    // tint.
    QTest::keyClick(page.view.window(), Qt::Key_Escape);
    QTRY_VERIFY(list->detailVmId().isEmpty());
    QTRY_VERIFY(!page.view.shown("machineDrawer"));
    QVERIFY(!page.shownAll("vmRow").at(2)->property("open").toBool());
    // "Details" of the open workstation closes it (the list's own toggle, without the drawer
    // in the way).
    list->toggleDetails(QStringLiteral("id-ws-charlie"));
    list->toggleDetails(QStringLiteral("id-ws-charlie"));
    QVERIFY(list->detailVmId().isEmpty());
    page.view.snapshot(QStringLiteral("vms-page"));

    // In a window with the sidebar (1,150 px for the page) the identifiers stay whole: other
    // columns wrap or give way first.
    page.view.resize(1150, 860);
    for (const char *cell : {"vmName", "vmCode", "vmAddress"}) {
        for (QQuickItem *item : page.shownAll(cell))
            QTRY_VERIFY2(!item->property("truncated").toBool(), cell);
    }
    page.view.snapshot(QStringLiteral("vms-page-narrow"));
}

void TestMachinesView::filtersAndEmptyText()
{
    // The Administrator role here checks the filter behaviour without the Super Administrator's
    // extras.
    Page page("VeltraTeam.Machines/VmsView", QStringLiteral("Administrator"));
    QVERIFY(page.view.rootObject());
    QTRY_COMPARE(page.shownAll("vmRow").size(), 4);
    // The "Offline" chip.
    QQuickItem *offlineChip = nullptr;
    // Finds the chip by its label; if several matched, the last one would be kept.
    for (QQuickItem *chip : page.shownAll("statusChip")) {
        if (chip->property("text").toString() == u"Offline")
            offlineChip = chip;
    }
    QVERIFY(offlineChip);
    page.view.click(offlineChip);
    QTRY_COMPARE(page.shownTexts("vmName"), QStringList{"ws-bravo"});
    QVERIFY(offlineChip->property("active").toBool());
    QCOMPARE(page.view.text("vmsFooter"), QStringLiteral("Showing 1 of 4 virtual machines"));
    // A status push moves a row into the filtered list.
    QVERIFY(page.fleet.applyStatusChange({{"id", "id-ws-delta"}, {"status", "Offline"}}));
    QTRY_COMPARE(page.shownTexts("vmName"), (QStringList{"ws-bravo", "ws-delta"}));

    // Setting searchText straight on the root while the offline filter is active leaves no rows.
    // The non-blank search also makes the result count visible, reading "— 0 results".
    page.view.rootObject()->setProperty("searchText", QStringLiteral("zzz"));
    QTRY_VERIFY(page.view.shown("tableEmpty"));
    QCOMPARE(page.view.text("tableEmpty"), QStringLiteral("No VMs match the current filter"));
    QCOMPARE(page.view.text("vmsResultCount"), QStringLiteral("— 0 results"));
    QVERIFY(page.view.shown("vmsResultCount"));
    page.view.snapshot(QStringLiteral("vms-page-empty"));
}

// Each block destroys its Page before the next is built. A monitor still sees Add VM on the
// machines page but no Delete, while on the Employees page the add button appears only for an
// Administrator.
void TestMachinesView::readOnlyMonitor()
{
    {
        Page page("VeltraTeam.Machines/VmsView", QStringLiteral("ReadOnlyMonitor"));
        QVERIFY(page.view.rootObject());
        QTRY_COMPARE(page.shownAll("vmRow").size(), 4);
        QVERIFY(page.view.shown("addVmButton"));
        QCOMPARE(page.shownAll("deleteButton").size(), 0);
    }
    {
        Page page("VeltraTeam.Machines/EmployeesView", QStringLiteral("ReadOnlyMonitor"));
        QVERIFY(page.view.rootObject());
        QTRY_COMPARE(page.shownAll("employeeRow").size(), 4);
        QVERIFY(!page.view.shown("addWorkstationButton"));
    }
    {
        Page page("VeltraTeam.Machines/EmployeesView", QStringLiteral("Administrator"));
        QVERIFY(page.view.rootObject());
        QVERIFY(page.view.shown("addWorkstationButton"));
    }
}

void TestMachinesView::employeesPage()
{
    // Alpha has 900 s (15 min) and is on break; delta has 3600 s (1 h) and is overstaying. The
    // other two rows have no summary and read "None".
    const QVariantMap breaks{
        {"id-ws-alpha", QVariantMap{{"onBreak", true}, {"totalBreakSeconds", 900}}},
        {"id-ws-delta", QVariantMap{{"onBreak", true},
                                    {"activeBreakIsOverstay", true},
                                    {"totalBreakSeconds", 3600}}}};
    // Each pass switches the theme and builds a new Page, which is destroyed at the end of the
    // pass.
    for (const bool dark : {false, true}) {
        Theme::instance()->setDark(dark);
        Page page("VeltraTeam.Machines/EmployeesView", QStringLiteral("SuperAdministrator"),
                  {{"breakSummary", breaks}});
        QVERIFY(page.view.rootObject());
        QCOMPARE(page.view.text("employeesTitle"), QStringLiteral("Employees"));
        // Only ws-alpha has the connected status, hence "1 VMs connected".
        QCOMPARE(page.view.text("employeesSubtitle"),
                 QStringLiteral("4 employees · 1 VMs connected"));
        // "All" comes first, then the departments sorted and de-duplicated.
        QCOMPARE(page.shownTexts("departmentChip"),
                 (QStringList{"All", "Design", "Engineering", "QA"}));
        QTRY_COMPARE(page.shownAll("employeeRow").size(), 4);
        QCOMPARE(page.shownTexts("breakToday"), (QStringList{"15 min", "None", "None", "1 h"}));
        QCOMPARE(page.shownTexts("breakBadge"), (QStringList{"On break", "Over break"}));
        QCOMPARE(page.shownAll("onlineDot").size(), 1);
        // The figures are read through displayedText and polled until they settle. The on-break
        // figure counts the overstay too, giving 2. The department figure leaves out "All", giving
        // 3.
        QTRY_COMPARE(testsupport::find(page.view.root(), "figureOnBreak")
                         ->property("displayedText")
                         .toString(),
                     QStringLiteral("2"));
        QTRY_COMPARE(testsupport::find(page.view.root(), "figureDepartments")
                         ->property("displayedText")
                         .toString(),
                     QStringLiteral("3"));
        QCOMPARE(page.shownTexts("viewButton").size(), 4);
        QCOMPARE(page.shownAll("viewButton").first()->property("text").toString(),
                 QStringLiteral("View VM"));
        QCOMPARE(page.shownTexts("employeeName").at(1), QStringLiteral("<img src=x>"));

        // The "Design" chip.
        for (QQuickItem *chip : page.shownAll("departmentChip")) {
            if (chip->property("text").toString() == u"Design")
                page.view.click(chip);
        }
        QTRY_COMPARE(page.shownAll("employeeRow").size(), 1);
        QCOMPARE(page.view.text("employeesFooter"), QStringLiteral("Showing 1 of 4 employees"));
        page.view.rootObject()->setProperty("searchText", QStringLiteral("nobody"));
        QTRY_VERIFY(page.view.shown("tableEmpty"));
        QCOMPARE(page.view.text("tableEmpty"),
                 QStringLiteral("No employees match the current filter"));
        // Only the light pass restores the filters and takes the snapshot.
        if (!dark) {
            page.view.rootObject()->setProperty("searchText", QString());
            for (QQuickItem *chip : page.shownAll("departmentChip")) {
                if (chip->property("text").toString() == u"All")
                    page.view.click(chip);
            }
            QTRY_COMPARE(page.shownAll("employeeRow").size(), 4);
            page.view.snapshot(QStringLiteral("employees-page"));
        }
    }
}

// "Activity" opens the registered history view for its row and closes it when clicked again;
// without a registered view there is no such action.
void TestMachinesView::employeesHistoryAction()
{
    {
        // Without a registered history view, no row offers the action.
        Page page("VeltraTeam.Machines/EmployeesView", QStringLiteral("Administrator"));
        QTRY_COMPARE(page.shownAll("employeeRow").size(), 4);
        QVERIFY(page.shownAll("historyButton").isEmpty());
    }
    // Writes a minimal QML stub with the properties the page uses: an object name to find, an
    // entry property and a closeRequested signal.
    QTemporaryDir dir;
    const QString drawer = dir.filePath(QStringLiteral("HistoryStub.qml"));
    QFile file(drawer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { objectName: \"historyStub\"; property var entry: ({}); "
               "signal closeRequested(); anchors.fill: parent }\n");
    file.close();
    // Registration is static and must happen before the Page is built.
    EmployeeListController::registerHistoryDrawer(QUrl::fromLocalFile(drawer));
    // The guard unregisters on every exit, including an early return from a failed check. The Page
    // is declared after the guard, so it is destroyed before unregistration runs.
    const auto unregister = qScopeGuard([] { EmployeeListController::registerHistoryDrawer({}); });

    Page page("VeltraTeam.Machines/EmployeesView", QStringLiteral("Administrator"));
    QTRY_COMPARE(page.shownAll("historyButton").size(), 4);
    QCOMPARE(page.shownAll("historyButton").first()->property("text").toString(),
             QStringLiteral("Activity"));
    // Row 2 is the third demo entry; the stub's entry map must carry that row's employee.
    page.view.click(page.shownAll("historyButton").at(2));
    QTRY_VERIFY(page.view.find("historyStub"));
    QCOMPARE(page.view.find("historyStub")->property("entry").toMap().value("employee").toString(),
             QStringLiteral("Priya Natarajan"));
    // The same row's "Activity" again closes it.
    page.view.click(page.shownAll("historyButton").at(2));
    QTRY_VERIFY(!page.view.find("historyStub"));
    // The view's own close request closes it too.
    page.view.click(page.shownAll("historyButton").at(0));
    QTRY_VERIFY(page.view.find("historyStub"));
    // Invoking the signal emits it as if the stub itself asked to close.
    QMetaObject::invokeMethod(page.view.find("historyStub"), "closeRequested");
    QTRY_VERIFY(!page.view.find("historyStub"));
}

void TestMachinesView::wizardFieldErrors()
{
    Page page("VeltraTeam.Machines/VmsView", QStringLiteral("Administrator"));
    QVERIFY(page.view.rootObject());
    // The page exposes its registration controller as the root's "registration" property.
    auto *wizard =
        page.view.rootObject()->property("registration").value<RegistrationController *>();
    QVERIFY(wizard);
    page.view.click("addVmButton");
    QTRY_VERIFY(page.view.shown("wizardStep1"));
    QCOMPARE(page.view.text("wizardTitle"), QStringLiteral("Add Virtual Machine"));
    QCOMPARE(page.shownTexts("stepLabel"),
             (QStringList{"Employee Info", "VM Configuration", "Review"}));
    // On step 1 the back button reads Cancel; from step 2 on it reads "← Back".
    QCOMPARE(page.view.findShown("wizardBack")->property("text").toString(),
             QStringLiteral("Cancel"));
    page.view.snapshot(QStringLiteral("wizard-step1"));

    // "Continue →" with nothing filled in: both errors are drawn.
    QCOMPARE(page.view.findShown("wizardNext")->property("text").toString(),
             QStringLiteral("Continue →"));
    // Continue with empty fields must show both field errors at once, not one at a time.
    page.view.click(page.view.findShown("wizardNext"));
    QQuickItem *employeeField = page.view.findShown("employeeField");
    QTRY_COMPARE(employeeField->property("errorText").toString(),
                 QStringLiteral("Employee name is required"));
    QVERIFY(testsupport::visibleTexts(page.view.window()->contentItem())
                .contains(QStringLiteral("Employee name is required")));
    QVERIFY(testsupport::visibleTexts(page.view.window()->contentItem())
                .contains(QStringLiteral("Valid email is required")));
    page.view.snapshot(QStringLiteral("wizard-step1-errors"));

    // Typing into the name clears its error only.
    QQuickItem *input = employeeField->property("input").value<QQuickItem *>();
    input->forceActiveFocus();
    // A QByteArray built from a literal stops before the terminating zero, so only the visible
    // characters are typed.
    for (const char c : QByteArray("<b>Jane</b>"))
        QTest::keyClick(page.view.window(), c);
    QCOMPARE(wizard->employee(), QStringLiteral("<b>Jane</b>"));
    QTRY_VERIFY(!testsupport::visibleTexts(page.view.window()->contentItem())
                     .contains(QStringLiteral("Employee name is required")));
    QVERIFY(testsupport::visibleTexts(page.view.window()->contentItem())
                .contains(QStringLiteral("Valid email is required")));

    // Fields set on the controller directly skip typing where input handling is not under test.
    wizard->setEmail(QStringLiteral("jane@company.com"));
    page.view.click(page.view.findShown("wizardNext"));
    QTRY_VERIFY(page.view.shown("wizardStep2"));
    // One tick marks the finished first step; step 3 shows two.
    QCOMPARE(page.shownAll("stepTick").size(), 1);
    QCOMPARE(page.view.findShown("wizardBack")->property("text").toString(),
             QStringLiteral("← Back"));
    wizard->setVm(QStringLiteral("WS-1"));
    // An address just below the range keeps the wizard on step 2 and shows the range message.
    wizard->setIp(QStringLiteral("100.63.255.255"));
    page.view.click(page.view.findShown("wizardNext"));
    QTRY_VERIFY(testsupport::visibleTexts(page.view.window()->contentItem())
                    .contains(QStringLiteral(
                        "Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)")));
    page.view.snapshot(QStringLiteral("wizard-step2-errors"));
    wizard->setIp(QStringLiteral("100.64.0.9"));
    page.view.click(page.view.findShown("wizardNext"));
    QTRY_VERIFY(page.view.shown("wizardStep3"));
    QCOMPARE(page.shownAll("stepTick").size(), 2);
    // What was typed is drawn as typed, as text.
    QCOMPARE(page.view.findShown("reviewEmployee")->property("text").toString(),
             QStringLiteral("<b>Jane</b>"));
    // The review echoes the typed name as plain text, not as rich text.
    QCOMPARE(page.view.findShown("reviewEmployee")->property("textFormat").toInt(),
             int(Qt::PlainText));
    QCOMPARE(page.view.findShown("wizardSubmit")->property("text").toString(),
             QStringLiteral("Add VM"));
    page.view.snapshot(QStringLiteral("wizard-step3"));

    // Escape closes it while nothing runs.
    QTest::keyClick(page.view.window(), Qt::Key_Escape);
    // Escape closes the wizard only while no submission is running; the busy test checks the
    // opposite.
    QTRY_VERIFY(!wizard->isOpen());
    QTRY_VERIFY(!page.view.shown("wizardStep1") && !page.view.shown("wizardStep3"));
}

void TestMachinesView::deleteDialogOpensOnTheEntry()
{
    Page page("VeltraTeam.Machines/VmsView", QStringLiteral("SuperAdministrator"));
    QVERIFY(page.view.rootObject());
    QTRY_COMPARE(page.shownAll("deleteButton").size(), 4);
    // Row 1 is the offline entry whose employee name is markup. The subject joins name, VM code
    // and employee, with the markup kept as is.
    page.view.click(page.shownAll("deleteButton").at(1));
    QTRY_VERIFY(page.view.shown("dialogSubject"));
    QCOMPARE(page.view.text("dialogTitle"), QStringLiteral("Delete machine"));
    QCOMPARE(page.view.text("dialogSubject"), QStringLiteral("ws-bravo · VM-002 · <img src=x>"));
    page.view.snapshot(QStringLiteral("vms-delete-dialog"));
    // "Yes, delete permanently" against no service: the failure stays in the dialog.
    page.view.click(page.view.findShown("dialogConfirm"));
    QTRY_VERIFY(page.view.shown("dialogError"));
    QVERIFY(!page.view.text("dialogError").isEmpty());
    QVERIFY(page.view.shown("dialogSubject"));
}

void TestMachinesView::wizardBusyLockAndSuccess()
{
    // The response for /api/vms is held until release is called. heldCount and release let the
    // test inspect the busy state while the request is pending.
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/vms", CannedResponse::json(201, R"({"id":"new"})", true));
    Page page("VeltraTeam.Machines/VmsView", QStringLiteral("SuperAdministrator"), {},
              server.baseAddress());
    QVERIFY(page.view.rootObject());
    auto *wizard =
        page.view.rootObject()->property("registration").value<RegistrationController *>();
    QVERIFY(wizard);
    // A 300 ms close delay keeps the success screen on long enough to be checked before it closes.
    wizard->setCloseDelay(300);
    page.view.click("addVmButton");
    QTRY_VERIFY(page.view.shown("wizardStep1"));
    wizard->setEmployee(QStringLiteral("Jane Smith"));
    wizard->setEmail(QStringLiteral("jane@company.com"));
    page.view.click(page.view.findShown("wizardNext"));
    wizard->setVm(QStringLiteral("Engineering-WorkStation-09"));
    wizard->setIp(QStringLiteral("100.64.0.9"));
    page.view.click(page.view.findShown("wizardNext"));
    QTRY_VERIFY(page.view.shown("wizardStep3"));

    page.view.click(page.view.findShown("wizardSubmit"));
    // One held request means the submission is in flight, so the busy state can be checked.
    QTRY_COMPARE(server.heldCount("/api/vms"), 1);
    QQuickItem *submit = page.view.findShown("wizardSubmit");
    QVERIFY(submit->property("busy").toBool());
    QCOMPARE(submit->property("busyText").toString(), QStringLiteral("Adding VM…"));
    QVERIFY(!page.view.findShown("wizardBack")->isEnabled());
    QVERIFY(!page.view.findShown("wizardClose")->isEnabled());
    page.view.snapshot(QStringLiteral("wizard-busy"));
    // Escape and a click beside it do nothing while the call runs.
    QTest::keyClick(page.view.window(), Qt::Key_Escape);
    // The point is taken to lie outside the wizard. The short wait lets both events be handled
    // before checking that the wizard stayed open.
    QTest::mouseClick(page.view.window(), Qt::LeftButton, {}, QPoint(20, 820));
    QTest::qWait(100);
    QVERIFY(wizard->isOpen());
    QVERIFY(page.view.shown("wizardStep3"));

    // Releasing the response completes the call with 201, which brings up the success screen
    // naming the new VM.
    server.release("/api/vms");
    QTRY_VERIFY(page.view.shown("successTitle"));
    QCOMPARE(page.view.text("successTitle"), QStringLiteral("VM Added Successfully!"));
    QCOMPARE(page.view.text("successName"),
             QStringLiteral("Engineering-WorkStation-09 has been registered."));
    page.view.snapshot(QStringLiteral("wizard-success"));
    // It closes by itself.
    QTRY_VERIFY(!wizard->isOpen());
    QTRY_VERIFY(!page.view.shown("successTitle"));
}

// A full GUI application is needed because the pages are drawn in real windows.
QTEST_MAIN(TestMachinesView)
#include "tst_machines_view.moc"

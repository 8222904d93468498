// The employee accounts panel offscreen, light and dark, read as drawn: the rows with their
// chips, what an Administrator is not offered, the panel gone on a 403 (also from the
// Employees page that holds it), the add dialog's check and its one showing of the password,
// the drawer's buttons by status with a confirmed approval and a generated password forgotten
// on closing, and the deletion dialog naming the machine.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "machines/employee_list_controller.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

#include <memory>

// These macros register the statically linked QML modules before any QML loads. The panel and the
// Employees page take their types from these modules.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MachinesPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PeoplePlugin)

namespace {

// Base path of the accounts endpoint. Per-account actions are set up below by appending
// "/<id>/<action>", and deletion by appending "/<id>".
const QByteArray accountsPath = "/api/employee-accounts";

// One account in each status. Jordan is Active and must change his temporary password, and Casey
// is pending on vm-gone, which is not in the fleet. Morgan is Disabled and Riley Rejected, both on
// vm-2. One load therefore shows every chip, the fallback machine label and each status's drawer
// buttons.
const QByteArray accounts = R"([
  {"id": "ea-1", "displayName": "Jordan Rivera", "email": "jordan@example.com",
   "status": "Active", "mustChangePassword": true, "virtualMachineId": "vm-1",
   "avatarUrl": null, "lastLoginUtc": null},
  {"id": "ea-2", "displayName": "Casey Lin", "email": "casey@example.com",
   "status": "PendingApproval", "mustChangePassword": false, "virtualMachineId": "vm-gone",
   "avatarUrl": null, "lastLoginUtc": null},
  {"id": "ea-3", "displayName": "Morgan Blake", "email": "morgan@example.com",
   "status": "Disabled", "mustChangePassword": false, "virtualMachineId": "vm-2",
   "avatarUrl": null, "lastLoginUtc": "2026-03-01T08:00:00Z"},
  {"id": "ea-4", "displayName": "Riley Stone", "email": "riley@example.com",
   "status": "Rejected", "mustChangePassword": false, "virtualMachineId": "vm-2",
   "avatarUrl": null, "lastLoginUtc": null}
])";

// The answer to approving Casey: the same account with its status now Active, which the panel is
// expected to show in place of the old row.
const QByteArray approvedCasey = R"({"id": "ea-2", "displayName": "Casey Lin",
   "email": "casey@example.com", "status": "Active", "mustChangePassword": false,
   "virtualMachineId": "vm-gone"})";

// Two machines for the FleetModel: ENG-WS-01 with a department and OPS-WS-07 without. They match
// every machine id in the accounts except vm-gone.
QList<FleetEntry> fleetEntries()
{
    FleetEntry eng;
    eng.id = QStringLiteral("vm-1");
    eng.vm = QStringLiteral("ENG-WS-01");
    eng.dept = QStringLiteral("Engineering");
    eng.employee = QStringLiteral("Jordan Rivera");
    eng.status = QStringLiteral("connected");
    FleetEntry ops;
    ops.id = QStringLiteral("vm-2");
    ops.vm = QStringLiteral("OPS-WS-07");
    ops.employee = QStringLiteral("Morgan Blake");
    ops.status = QStringLiteral("offline");
    return {eng, ops};
}

// The shown items of that name.
QList<QQuickItem *> shownAll(ViewHarness &view, const char *name)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *item : view.findAll(name)) {
        // An item counts only if it and each ancestor are visible. The walk stops at the first
        // hidden one or at the root.
        bool visible = true;
        for (QQuickItem *at = item; at && visible; at = at->parentItem())
            visible = at->isVisible();
        if (visible)
            shown.append(item);
    }
    return shown;
}

// Reads each item's "text" property in the given order, so the list keeps one entry per item and a
// missing property gives an empty string.
QStringList textsOf(const QList<QQuickItem *> &items)
{
    QStringList texts;
    for (QQuickItem *item : items)
        texts.append(item->property("text").toString());
    return texts;
}

// A row's button ("manageAction", "deleteAction") of the account with that name.
QQuickItem *actionOf(ViewHarness &view, const char *action, const QString &name)
{
    // Buttons are matched on their accountName property rather than their position, so the right
    // row is found whatever order the table uses. The function returns nullptr when no button
    // carries that name.
    for (QQuickItem *button : view.findAll(action)) {
        if (button->property("accountName").toString() == name)
            return button;
    }
    return nullptr;
}

} // namespace

// init builds a fresh fake server, API client, Services and fleet for each test, and cleanup
// destroys them. Canned responses set in one test never reach the next, though they do persist
// across loop passes within one test.
class TestEmployeeAccountViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panel();
    void administratorOffersNeitherAddNorDelete();
    void forbiddenHidesThePanel();
    void employeesPageHoldsThePanel();
    void addDialog();
    void drawerByStatus();
    void deleteDialog();

private:
    // Hosts the panel at the given window size, passing it the fleet and the role as initial
    // properties. When loading fails it logs the QML errors and returns false.
    bool loadPanel(ViewHarness &view, const QString &role, QSize size = {1280, 820});

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<FleetModel> m_fleet;
};

void TestEmployeeAccountViews::initTestCase()
{
    // Reduced motion keeps transitions from delaying what the views show, so visibility and
    // opacity checks do not wait on animations.
    Theme::instance()->setReducedMotion(true);
}

void TestEmployeeAccountViews::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // The server must be listening before its base address is handed to the client.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    // Services is built over the client, and the panel's requests go through it to the fake
    // server.
    m_services = std::make_unique<Services>(m_api.get());
    m_fleet = std::make_unique<FleetModel>(nullptr);
    m_fleet->setEntries(fleetEntries());
    // The default answer to listing accounts. Tests that need a failure, an empty list or a POST
    // handler replace it before or after loading.
    m_server->setResponse(accountsPath, CannedResponse::json(200, accounts));
}

void TestEmployeeAccountViews::cleanup()
{
    // Objects are released in reverse order of creation, so the fleet, Services and the client go
    // before the server they talk to.
    m_fleet.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestEmployeeAccountViews::loadPanel(ViewHarness &view, const QString &role, QSize size)
{
    // Services are attached to this view's engine before loading, so the panel can reach them as
    // soon as it is created.
    Services::attach(&view.engine(), m_services.get());
    // The host exposes the panel, its fleet and its role as aliases. The harness sets fleet and
    // role as initial properties through them. Tests reach the panel's controller, drawer and add
    // dialog through the root's "panel" property. The panel's height is its implicit height,
    // capped at the window height less the margins.
    const QString source = QStringLiteral(R"(
        import QtQuick
        import VeltraTeam.Live
        import VeltraTeam.People
        Item {
            property alias panel: panel
            property alias fleet: panel.fleet
            property alias role: panel.role
            EmployeeAccountsPanel {
                id: panel
                x: 24; y: 24
                width: parent.width - 48
                height: Math.min(implicitHeight, parent.height - 48)
            }
        })");
    // The qrc URL only names the inline source for QML errors and relative imports.
    const bool loaded = view.loadData(
        source.toUtf8(), QUrl(QStringLiteral("qrc:/tests/EmployeeAccountsHost.qml")),
        {{"fleet", QVariant::fromValue<QObject *>(m_fleet.get())}, {"role", role}}, size);
    if (!loaded)
        qWarning().noquote() << view.errors();
    return loaded;
}

void TestEmployeeAccountViews::panel()
{
    // The same checks run once in the light theme and once in the dark theme, each in a new view
    // against the same server.
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadPanel(view, QStringLiteral("SuperAdministrator")));
        // QTRY_COMPARE polls until the accounts request is answered and all four rows are drawn.
        QTRY_COMPARE(shownAll(view, "accountCell").size(), 4);
        QCOMPARE(view.text("accountsTitle"), QStringLiteral("Employee accounts & GitHub Guard"));
        QCOMPARE(view.text("accountsSubtitle"),
                 QStringLiteral("Create logins, hand over passwords, and set each person's guard "
                                "controls."));
        QVERIFY(view.shown("addEmployeeButton"));
        QCOMPARE(view.text("addEmployeeButton"), QStringLiteral("Add employee"));
        QVERIFY(!view.shown("accountsLoading"));
        QVERIFY(!view.shown("accountsEmpty"));
        const QStringList texts = view.visibleTexts();
        for (const char *heading : {"Employee", "Status", "Machine", "Last sign-in"})
            QVERIFY2(texts.contains(QLatin1String(heading)), heading);
        QCOMPARE(textsOf(shownAll(view, "accountStatus")),
                 (QStringList{"Active", "Pending approval", "Disabled", "Rejected"}));
        // Only Jordan has mustChangePassword set, so exactly one temporary-password mark appears.
        QCOMPARE(shownAll(view, "tempPasswordMark").size(), 1);
        // Casey's vm-gone is not in the fleet and falls back, while Morgan and Riley share vm-2
        // and both show OPS-WS-07.
        QCOMPARE(textsOf(shownAll(view, "accountMachine")),
                 (QStringList{"ENG-WS-01", "Unknown machine", "OPS-WS-07", "OPS-WS-07"}));
        QCOMPARE(textsOf(shownAll(view, "accountEmail")).first(),
                 QStringLiteral("jordan@example.com"));
        // Three of the accounts have a null last sign-in, shown as "Never".
        QVERIFY(texts.contains(QStringLiteral("Never")));
        QCOMPARE(shownAll(view, "manageAction").size(), 4);
        QCOMPARE(shownAll(view, "deleteAction").size(), 4);
        // A drawn opacity above 0.99 confirms the table is fully shown.
        QVERIFY(view.drawnOpacity("accountsTable") > 0.99);
        view.snapshot(QStringLiteral("employee-accounts-panel"));
        view.close();
    }
}

void TestEmployeeAccountViews::administratorOffersNeitherAddNorDelete()
{
    ViewHarness view;
    QVERIFY(loadPanel(view, QStringLiteral("Administrator")));
    // An Administrator still gets all four rows, each with a manage button.
    QTRY_COMPARE(shownAll(view, "accountCell").size(), 4);
    QVERIFY(!view.shown("addEmployeeButton"));
    QCOMPARE(shownAll(view, "deleteAction").size(), 0);
    QCOMPARE(shownAll(view, "manageAction").size(), 4);

    // With no accounts, the empty text for an Administrator.
    m_server->setResponse(accountsPath, CannedResponse::json(200, "[]"));
    // The reload goes through the panel's controller, reached by the host's alias. The new request
    // is answered with the empty list now set.
    QMetaObject::invokeMethod(view.rootObject()
                                  ->property("panel")
                                  .value<QObject *>()
                                  ->property("controller")
                                  .value<QObject *>(),
                              "reload");
    // With the Administrator role the empty body is the variant without the add invitation, and
    // the table disappears.
    QTRY_VERIFY(view.shown("accountsEmpty"));
    QCOMPARE(view.text("accountsEmptyTitle"), QStringLiteral("No employee accounts yet"));
    QCOMPARE(view.text("accountsEmptyText"),
             QStringLiteral("Accounts created by a Super Administrator will appear here."));
    QVERIFY(!view.shown("accountsTable"));
    view.snapshot(QStringLiteral("employee-accounts-empty"));
}

void TestEmployeeAccountViews::forbiddenHidesThePanel()
{
    m_server->setResponse(accountsPath, CannedResponse::json(403, R"({"message": "Not allowed"})"));
    ViewHarness view;
    QVERIFY(loadPanel(view, QStringLiteral("Administrator")));
    // Waiting for one answered request ensures the 403 has arrived before the hidden panel is
    // checked. Otherwise the check could pass on the state before loading.
    QTRY_COMPARE(m_server->answeredCount(accountsPath), 1);
    // A 403 hides the whole panel. Neither the server's message nor the panel's title is left on
    // screen.
    QTRY_VERIFY(!view.shown("employeeAccountsPanel"));
    QVERIFY(!view.visibleTexts().contains(QStringLiteral("Not allowed")));
    QVERIFY(!view.visibleTexts().contains(QStringLiteral("Employee accounts & GitHub Guard")));

    // Another failure is said in the panel.
    m_server->setResponse(accountsPath, CannedResponse::json(500, ""));
    QMetaObject::invokeMethod(view.rootObject()
                                  ->property("panel")
                                  .value<QObject *>()
                                  ->property("controller")
                                  .value<QObject *>(),
                              "reload");
    // Other failures keep the panel and show its error block with a fixed message. That message
    // does not come from the server, whose 500 body here is empty.
    QTRY_VERIFY(view.shown("accountsError"));
    QCOMPARE(view.text("errorText"), QStringLiteral("Failed to load employee accounts."));
}

void TestEmployeeAccountViews::employeesPageHoldsThePanel()
{
    // The Employees page loads the panel from the registered URL. The registration is cleared with
    // an empty URL at the end so later code does not inherit it.
    EmployeeListController::registerAccountsPanel(
        QUrl(QStringLiteral("qrc:/VeltraTeam/People/EmployeeAccountsPanel.qml")));
    for (const int status : {200, 403}) {
        // The 403 pass answers with an empty object, since only the status matters there.
        m_server->setResponse(accountsPath,
                              CannedResponse::json(status, status == 200 ? accounts : "{}"));
        ViewHarness view;
        Services::attach(&view.engine(), m_services.get());
        QVERIFY2(
            view.load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Machines/EmployeesView")),
                      {{"fleet", QVariant::fromValue<QObject *>(m_fleet.get())},
                       {"role", QStringLiteral("SuperAdministrator")}},
                      {1440, 1000}),
            qPrintable(view.errors()));
        // The server lives for the whole test, so its count carries over between passes. The 200
        // pass answers once, and the 403 pass brings the total to two.
        QTRY_COMPARE(m_server->answeredCount(accountsPath), status == 200 ? 1 : 2);
        if (status == 200) {
            QTRY_COMPARE(shownAll(view, "accountCell").size(), 4);
            QVERIFY(view.shown("accountsPanelLoader"));
            // Between the figures and the rows.
            QQuickItem *panel = view.find("accountsPanelLoader");
            QQuickItem *table = view.find("employeesTable");
            // Comparing the scene y of the two tops checks that the panel sits above the employees
            // table.
            QVERIFY(panel->mapToScene({0, 0}).y() < table->mapToScene({0, 0}).y());
            view.snapshot(QStringLiteral("employees-page-with-accounts"));
        } else {
            QTRY_VERIFY(!view.shown("accountsPanelLoader"));
            // With a 403 the page drops the panel's loader but keeps its own table.
            QVERIFY(view.shown("employeesTable"));
        }
        view.close();
    }
    EmployeeListController::registerAccountsPanel({});
}

void TestEmployeeAccountViews::addDialog()
{
    // A POST is answered with the created account and a temporary password. Any other method gets
    // the usual list, so the panel's reload after creating still succeeds.
    m_server->setHandler(accountsPath, [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(201, R"({"employee": {"id": "ea-9",
                "displayName": "Jordan Rivera", "status": "Active", "mustChangePassword": true,
                "virtualMachineId": "vm-2"}, "temporaryPassword": "K7pQ-x9Lm-2vRt-Wz4N"})");
        return CannedResponse::json(200, accounts);
    });
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadPanel(view, QStringLiteral("SuperAdministrator")));
        QTRY_VERIFY(view.shown("addEmployeeButton"));
        view.click("addEmployeeButton");
        QTRY_VERIFY(view.findShown("addEmployeeForm"));
        // Focus may land on the field itself or on its inner input item, and either counts.
        QVERIFY(
            view.find("employeeName")->hasActiveFocus() ||
            view.find("employeeName")->property("input").value<QQuickItem *>()->hasActiveFocus());
        QCOMPARE(view.find("employeeMachine")->property("currentText").toString(),
                 QStringLiteral("Select a machine…"));
        // Three entries with two machines in the fleet: the placeholder shown as current plus one
        // per machine.
        QCOMPARE(view.find("employeeMachine")->property("count").toInt(), 3);
        QVERIFY(view.visibleTexts().contains(QStringLiteral(
            "The employee's activity and their GitHub Guard policy key on this machine.")));

        // Create is clicked with every field empty, so the check's message appears in the form's
        // error block.
        view.click("createEmployee");
        QTRY_VERIFY(view.shown("addEmployeeError"));
        QCOMPARE(view.find("errorText", view.find("addEmployeeError"))->property("text").toString(),
                 QStringLiteral("Name, email and a machine are all required."));
        view.snapshot(QStringLiteral("add-employee-check"));

        // The form is reached through the panel's addDialog, and its fields are set directly
        // instead of by typing.
        QObject *form = view.rootObject()
                            ->property("panel")
                            .value<QObject *>()
                            ->property("addDialog")
                            .value<QObject *>()
                            ->property("form")
                            .value<QObject *>();
        form->setProperty("name", QStringLiteral("Jordan Rivera"));
        form->setProperty("email", QStringLiteral("jordan@example.com"));
        form->setProperty("machineId", QStringLiteral("vm-2"));
        // Setting machineId alone moves the combo box to that machine's name.
        QCOMPARE(view.find("employeeMachine")->property("currentText").toString(),
                 QStringLiteral("OPS-WS-07"));
        view.click("createEmployee");
        // A successful create replaces the form with the password view and titles it with the new
        // account's name.
        QTRY_VERIFY(view.shown("addEmployeePassword"));
        QVERIFY(!view.shown("addEmployeeForm"));
        QCOMPARE(view.text("temporaryPasswordTitle"),
                 QStringLiteral("Temporary password for Jordan Rivera"));
        QCOMPARE(view.text("temporaryPassword"), QStringLiteral("K7pQ-x9Lm-2vRt-Wz4N"));
        QCOMPARE(view.text("copyTemporaryPassword"), QStringLiteral("Copy"));
        view.click("copyTemporaryPassword");
        // The copy button's label turns to "Copied" after a click.
        QTRY_COMPARE(view.text("copyTemporaryPassword"), QStringLiteral("Copied"));
        view.snapshot(QStringLiteral("add-employee-password"));

        view.click("temporaryPasswordDone");
        QTRY_VERIFY(!view.findShown("addEmployeePassword"));
        // After Done the form's temporaryPassword is empty, so the password is shown only once.
        QVERIFY(form->property("temporaryPassword").toString().isEmpty());
        view.close();
    }
}

void TestEmployeeAccountViews::drawerByStatus()
{
    // Only the approve and generate-password paths get canned answers, since no other action is
    // clicked in this test.
    m_server->setResponse(accountsPath + "/ea-2/approve", CannedResponse::json(200, approvedCasey));
    m_server->setResponse(accountsPath + "/ea-1/generate-password",
                          CannedResponse::json(200, R"({"employee": {"id": "ea-1",
                              "displayName": "Jordan Rivera", "email": "jordan@example.com",
                              "status": "Active", "mustChangePassword": true,
                              "virtualMachineId": "vm-1"},
                              "temporaryPassword": "N3w-P4ss-W0rd-Xy7Z"})"));
    // Each case names an account, the action buttons its drawer should show, and whether the
    // disabled text appears.
    struct Case
    {
        const char *name;
        QStringList buttons;
        bool disabledText;
    };
    const QList<Case> cases{
        {"Jordan Rivera", {"generatePasswordButton", "emailResetButton", "disableButton"}, false},
        {"Casey Lin", {"approveButton", "rejectButton"}, false},
        {"Morgan Blake", {}, true},
        {"Riley Stone", {}, false},
    };
    // All five buttons are checked in every case, so an extra button fails the test as surely as a
    // missing one.
    const QStringList every{"approveButton", "rejectButton", "generatePasswordButton",
                            "emailResetButton", "disableButton"};
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadPanel(view, QStringLiteral("SuperAdministrator"), {1280, 900}));
        QTRY_COMPARE(shownAll(view, "accountCell").size(), 4);
        QObject *drawer = view.rootObject()
                              ->property("panel")
                              .value<QObject *>()
                              ->property("drawer")
                              .value<QObject *>();
        for (const Case &c : cases) {
            // The manage button is found by account name, so the cases do not depend on row order.
            view.click(actionOf(view, "manageAction", QLatin1String(c.name)));
            QTRY_VERIFY(view.findShown("drawerName"));
            QCOMPARE(view.text("drawerName"), QLatin1String(c.name));
            for (const QString &button : every) {
                QCOMPARE(view.shown(button.toUtf8().constData()), c.buttons.contains(button));
            }
            QCOMPARE(view.shown("disabledText"), c.disabledText);
            QVERIFY(view.shown("guardNote"));
            // Each snapshot is named after the account's first name in lower case, for example
            // "account-drawer-casey".
            view.snapshot(QStringLiteral("account-drawer-") +
                          QString::fromLatin1(c.name).split(' ').first().toLower());
            // Escape closes the drawer. The test waits until it is hidden so the next click opens
            // it fresh for the next account.
            QTest::keyClick(view.window(), Qt::Key_Escape);
            QTRY_VERIFY(!drawer->property("visible").toBool());
        }

        // Jordan's head: the amber chip and the machine.
        view.click(actionOf(view, "manageAction", QStringLiteral("Jordan Rivera")));
        QTRY_VERIFY(view.findShown("drawerName"));
        QVERIFY(view.shown("drawerMustChange"));
        QCOMPARE(view.text("drawerMustChangeText"), QStringLiteral("Must change password"));
        QCOMPARE(view.text("drawerMachine"), QStringLiteral("ENG-WS-01"));
        // A generated password takes the buttons' place once; closing the drawer loses it.
        view.grab();
        view.click("generatePasswordButton");
        QTRY_VERIFY(view.shown("drawerPassword"));
        // While the password shows, the action buttons are hidden.
        QVERIFY(!view.shown("accountButtons"));
        QCOMPARE(view.find("temporaryPassword", view.find("drawerPassword"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("N3w-P4ss-W0rd-Xy7Z"));
        view.snapshot(QStringLiteral("account-drawer-password"));
        // The drawer is closed with its own button this time. Reopening Jordan then shows the
        // buttons again and no password.
        view.click("drawerClose");
        QTRY_VERIFY(!drawer->property("visible").toBool());
        view.click(actionOf(view, "manageAction", QStringLiteral("Jordan Rivera")));
        QTRY_VERIFY(view.findShown("drawerName"));
        QVERIFY(!view.shown("drawerPassword"));
        QVERIFY(view.shown("accountButtons"));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->property("visible").toBool());

        // Casey's approval through its confirmation; the drawer then says so.
        view.click(actionOf(view, "manageAction", QStringLiteral("Casey Lin")));
        QTRY_VERIFY(view.shown("approveButton"));
        // Casey's unlisted machine shows the fallback label in the drawer too.
        QCOMPARE(view.text("drawerMachine"), QStringLiteral("Unknown machine"));
        view.grab(); // renders a frame, which lays the two buttons out side by side
        view.click("approveButton");
        QTRY_VERIFY(view.findShown("dialogSubject"));
        QCOMPARE(view.findShown("dialogTitle")->property("text").toString(),
                 QStringLiteral("Approve account"));
        QCOMPARE(view.findShown("dialogSubject")->property("text").toString(),
                 QStringLiteral("Approve Casey Lin?"));
        QCOMPARE(view.findShown("dialogConfirm")->property("text").toString(),
                 QStringLiteral("Approve"));
        view.snapshot(QStringLiteral("account-approve-confirm"));
        // Confirming sends the approve request, whose canned answer carries the Active status.
        view.click(view.findShown("dialogConfirm"));
        QTRY_VERIFY(view.shown("drawerNotice"));
        QCOMPARE(view.text("drawerNotice"), QStringLiteral("Account approved."));
        QVERIFY(!view.findShown("dialogConfirm"));
        // The row and the drawer show the answered status.
        QCOMPARE(view.text("drawerStatus"), QStringLiteral("Active"));
        // The drawer now offers the Active account's buttons, such as generating a password.
        QVERIFY(view.shown("generatePasswordButton"));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->property("visible").toBool());
        // Jordan and Casey are now both Active in the rows.
        QVERIFY(textsOf(shownAll(view, "accountStatus")).count(QStringLiteral("Active")) == 2);
        view.close();
    }
}

void TestEmployeeAccountViews::deleteDialog()
{
    // The delete path answers in turn: first a 500 with a message, then a 204 with no body.
    m_server->script(accountsPath + "/ea-2",
                     {CannedResponse::json(500, R"({"message": "Conversation locked"})"),
                      CannedResponse::json(204, "")});
    ViewHarness view;
    QVERIFY(loadPanel(view, QStringLiteral("SuperAdministrator")));
    QTRY_COMPARE(shownAll(view, "deleteAction").size(), 4);
    view.click(actionOf(view, "deleteAction", QStringLiteral("Casey Lin")));
    QTRY_VERIFY(view.findShown("dialogSubject"));
    QCOMPARE(view.findShown("dialogTitle")->property("text").toString(),
             QStringLiteral("Delete employee"));
    // The subject is the name and email joined as the rules' deletion subject.
    QCOMPARE(view.findShown("dialogSubject")->property("text").toString(),
             QStringLiteral("Casey Lin · casey@example.com"));
    // Casey's machine is not in the fleet, so the text names the fallback label.
    QVERIFY(view.findShown("dialogText")
                ->property("text")
                .toString()
                .contains(QStringLiteral(
                    "Their machine (Unknown machine) and its monitoring data are kept")));
    QCOMPARE(view.findShown("dialogConfirm")->property("text").toString(),
             QStringLiteral("Yes, delete permanently"));
    view.snapshot(QStringLiteral("delete-employee"));

    // A failure stays in the dialog; a second try removes the row.
    view.click(view.findShown("dialogConfirm"));
    QTRY_VERIFY(view.findShown("dialogError"));
    // The server's own message is shown inside the dialog, and all four rows remain.
    QCOMPARE(view.findShown("dialogError")->property("text").toString(),
             QStringLiteral("Conversation locked"));
    QCOMPARE(shownAll(view, "accountCell").size(), 4);
    // The second click gets the 204, so the dialog closes and the row count drops to three.
    view.click(view.findShown("dialogConfirm"));
    QTRY_VERIFY(!view.findShown("dialogConfirm"));
    QTRY_COMPARE(shownAll(view, "accountCell").size(), 3);
}

// QTEST_MAIN provides the GUI application that the windows and rendering of these views need.
QTEST_MAIN(TestEmployeeAccountViews)
#include "tst_employee_account_views.moc"

// The Administrators page's views offscreen, light and dark, read as drawn: the page with its
// rows, the add dialog's messages and confirmation, the access dialog of a Super Administrator
// (the note, every control disabled at "Read/Write") and of an administrator (with the
// data-permissions editor).

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "shell/capability_set.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PeoplePlugin)

namespace {

// Four accounts covering the cases the page tells apart: a Super Administrator with no
// organisation, an active administrator in org-1, a disabled read-only monitor and a locked
// administrator. Only adm-1 and adm-2 are Active, so the header counts two active, and only adm-3
// is Disabled, so it counts one disabled.
const QByteArray administrators = R"([
  {"id": "adm-1", "displayName": "Sam Root", "email": "sam@example.com",
   "role": "SuperAdministrator", "status": "Active", "organizationId": null,
   "lastLoginUtc": "2026-03-01T08:00:00Z", "createdUtc": "2026-01-01T08:00:00Z"},
  {"id": "adm-2", "displayName": "Riley Ops", "email": "riley@example.com",
   "role": "Administrator", "status": "Active", "organizationId": "org-1",
   "lastLoginUtc": null, "createdUtc": "2026-01-02T08:00:00Z"},
  {"id": "adm-3", "displayName": "Kim Watch", "email": "kim@example.com",
   "role": "ReadOnlyMonitor", "status": "Disabled", "organizationId": null,
   "lastLoginUtc": null, "createdUtc": "2026-01-03T08:00:00Z"},
  {"id": "adm-4", "displayName": "Lee Lock", "email": "lee@example.com",
   "role": "Administrator", "status": "Locked", "organizationId": null,
   "lastLoginUtc": null, "createdUtc": "2026-01-04T08:00:00Z"}
])";

// Sends one key click per character to the window, so the focused item receives the text through
// its own key handling, as a user's typing would. The loop stops at the terminating NUL, so an
// empty string sends nothing.
void typeText(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Matches on the administratorName child's text rather than on position, so checks stay tied to a
// named row whatever order the table draws. It returns nullptr when no cell carries that name.
QQuickItem *rowItem(ViewHarness &view, const QString &name)
{
    for (QQuickItem *cell : view.findAll("administratorCell")) {
        if (view.find("administratorName", cell)->property("text").toString() == name)
            return cell;
    }
    return nullptr;
}

} // namespace

// Each slot loads AdministratorsView against a local fake HTTP server. init() builds a new server,
// client, services and capability set before every test function, so a response changed in one
// test never reaches the next.
class TestAdminViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void page();
    void addDialog();
    void superAdministratorAccess();
    void administratorAccess();
    void listFailure();
    void disableRefused();
    void resetPassword();
    void workstationAccess();

private:
    // The default size of 1440 by 1000 is used by every test here, since none passes a size.
    bool loadView(ViewHarness &view, QSize size = {1440, 1000});

    // The four members are created in this order by init() and destroyed in reverse by cleanup(),
    // because the services and the capability set are given the raw ApiClient pointer, and the
    // client points at the server's address.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<CapabilitySet> m_capabilities;
};

void TestAdminViews::initTestCase()
{
    // Set once for the whole run, because Theme::instance() is a single object shared by every
    // view the tests create.
    Theme::instance()->setReducedMotion(true);
}

void TestAdminViews::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // A failed listen aborts only the current test function; baseAddress() is read only after the
    // server is listening.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_capabilities = std::make_unique<CapabilitySet>(m_api.get());
    // Default answers that every test starts from. A test overrides a path with setResponse or
    // setHandler before it loads the view.
    m_server->setResponse("/api/administrators", CannedResponse::json(200, administrators));
    m_server->setResponse("/api/organizations", CannedResponse::json(200, R"([
        {"id": "org-1", "name": "Acme"}, {"id": "org-2", "name": "Globex"}])"));
    m_server->setResponse("/api/administrators/me/capabilities",
                          CannedResponse::json(200, R"({"capabilities": []})"));
    // adm-1 has no stored tab levels. superAdministratorAccess still expects every control at
    // ReadWrite, so those levels cannot come from this response.
    m_server->setResponse("/api/tab-permissions/administrator/adm-1",
                          CannedResponse::json(200, "[]"));
    // adm-2 has ReadWrite on LiveMonitoring and ReadOnly on Logs. Any tab left out, for example
    // Analytics, is expected to show None in administratorAccess.
    m_server->setResponse("/api/tab-permissions/administrator/adm-2",
                          CannedResponse::json(200, R"([{"tab": "LiveMonitoring",
                              "level": "ReadWrite"}, {"tab": "Logs", "level": "ReadOnly"}])"));
    m_server->setResponse("/api/administrators/adm-1/capabilities",
                          CannedResponse::json(200, R"({"capabilities": []})"));
    // These two capabilities make administratorAccess expect the Viewer preset highlighted and the
    // Security preset not.
    m_server->setResponse("/api/administrators/adm-2/capabilities",
                          CannedResponse::json(200, R"({"capabilities": ["VeltraDnsView",
                              "VeltraDnsViewLogs"]})"));
}

void TestAdminViews::cleanup()
{
    // Reverse of creation order, so nothing outlives the ApiClient or server it points at.
    m_capabilities.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestAdminViews::loadView(ViewHarness &view, QSize size)
{
    // The services are attached to the engine before load(), so the view can reach them while its
    // objects are being created. The capability set is passed as an initial property instead.
    Services::attach(&view.engine(), m_services.get());
    const bool loaded =
        view.load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.People/AdministratorsView")),
                  {{"capabilities", QVariant::fromValue<QObject *>(m_capabilities.get())}}, size);
    // Prints the QML errors so a failed QVERIFY on the result shows why loading failed.
    if (!loaded)
        qWarning().noquote() << view.errors();
    return loaded;
}

void TestAdminViews::page()
{
    // The same checks run in the light theme and then in the dark one, each on a new view.
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view));
        QTRY_VERIFY(view.shown("administratorsTable"));
        // Waited on, because the rows appear only after the fake server answers the list request.
        QTRY_COMPARE(view.findAll("administratorCell").size(), 4);
        // With the canned list, the two Active accounts and the one Disabled account give the
        // first two counts. The Locked account counts as neither.
        QCOMPARE(view.text("administratorsLine"),
                 QStringLiteral("2 active · 1 disabled · 2 organisations"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("4 administrators total")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("dashboard accounts")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("access revoked")));

        // The disabled account is drawn dimmed; the others are not.
        QVERIFY(view.drawnOpacity("administratorsTable") > 0.99);
        // Only the disabled row is drawn at 0.55; the active row stays fully opaque.
        QCOMPARE(rowItem(view, "Kim Watch")->opacity(), 0.55);
        QCOMPARE(rowItem(view, "Riley Ops")->opacity(), 1.0);
        // The organisation chip of an administrator in a known organisation.
        QQuickItem *chip = view.find("organisationChip", rowItem(view, "Riley Ops"));
        // The chip shows for adm-2, whose organizationId is org-1. It is hidden for adm-1, whose
        // organizationId is null.
        QVERIFY(chip->isVisible());
        QVERIFY(!view.find("organisationChip", rowItem(view, "Sam Root"))->isVisible());
        // "All tenants" for the Super Administrator, a selector for the others.
        int allTenants = 0;
        // findAll also returns hidden items, so only the visible ones are counted. Exactly one
        // should be visible, matching the one SuperAdministrator.
        for (QQuickItem *item : view.findAll("allTenants"))
            allTenants += item->isVisible() ? 1 : 0;
        QCOMPARE(allTenants, 1);
        QStringList placed;
        // Pickers are read in findAll order. The three visible ones are expected to show org-1's
        // name, then "Unassigned" for the two accounts whose organizationId is null.
        for (QQuickItem *picker : view.findAll("inlineOrganisation")) {
            if (picker->isVisible())
                placed.append(picker->property("currentText").toString());
        }
        QCOMPARE(placed, (QStringList{"Acme", "Unassigned", "Unassigned"}));
        // Disable for the active, Re-enable for the disabled, neither for the locked.
        int disable = 0;
        int reenable = 0;
        // Counting visible items gives two Disable actions for the two Active accounts and one
        // Re-enable for the Disabled one. The Locked account shows neither action.
        for (QQuickItem *item : view.findAll("disableAction"))
            disable += item->isVisible() ? 1 : 0;
        for (QQuickItem *item : view.findAll("reenableAction"))
            reenable += item->isVisible() ? 1 : 0;
        QCOMPARE(disable, 2);
        QCOMPARE(reenable, 1);
        view.snapshot(QStringLiteral("administrators-page"));
        view.close();
    }
}

void TestAdminViews::addDialog()
{
    // A handler replaces the fixed list response for this test. A POST creates adm-9, and any
    // other method still gets the canned list, so the reload after creation keeps working.
    m_server->setHandler("/api/administrators", [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(201, R"({"id": "adm-9", "role": "Administrator"})");
        return CannedResponse::json(200, administrators);
    });
    // Placing the new administrator in an organisation is answered with 404. The account is still
    // created, so the success screen must carry a placement error built from the service's
    // message.
    m_server->setResponse("/api/organizations/administrators/adm-9",
                          CannedResponse::json(404, R"({"message": "Organisation not found."})"));
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view));
        QTRY_VERIFY(view.shown("addAdministratorButton"));
        view.click("addAdministratorButton");
        QTRY_VERIFY(view.shown("addForm"));
        // The form object is reached through the root's addDialog property, so fields can be set
        // directly instead of being typed.
        QObject *form = view.rootObject()
                            ->property("addDialog")
                            .value<QObject *>()
                            ->property("form")
                            .value<QObject *>();

        // Every message at once, under its field.
        view.click("addSubmit");
        QTRY_VERIFY(view.visibleTexts().contains(QStringLiteral("Full name is required")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Valid email is required")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Min 8 characters")));
        // The chip count follows the selected role: two here, and five once Super Administrator is
        // chosen further on.
        QCOMPARE(view.findAll("roleChip").size(), 2); // Read-Only Monitor's
        view.snapshot(QStringLiteral("add-administrator-errors"));

        // Super Administrator: the organisation reads "— Unassigned —" and is disabled.
        QTRY_COMPARE(view.find("newOrganisation")->property("count").toInt(), 3);
        // Setting the form's organizationId moves the combo to org-2's name, which shows the combo
        // follows the form.
        form->setProperty("organizationId", QStringLiteral("org-2"));
        QCOMPARE(view.find("newOrganisation")->property("currentText").toString(),
                 QStringLiteral("Globex"));
        // Choosing Super Administrator shows the unassigned entry, disables the combo and shows
        // the cross-tenant hint.
        view.click("role:SuperAdministrator");
        QTRY_COMPARE(view.find("newOrganisation")->property("currentText").toString(),
                     QStringLiteral("— Unassigned —"));
        QVERIFY(!view.find("newOrganisation")->isEnabled());
        QCOMPARE(view.text("organisationHint"),
                 QStringLiteral("Super Administrators are cross-tenant and aren't scoped to an "
                                "organisation."));
        QCOMPARE(view.findAll("roleChip").size(), 5);
        // Switching back to Administrator brings back org-2 and enables the combo again, so the
        // earlier choice must survive the Super Administrator detour.
        view.click("role:Administrator");
        QTRY_COMPARE(view.find("newOrganisation")->property("currentText").toString(),
                     QStringLiteral("Globex"));
        QVERIFY(view.find("newOrganisation")->isEnabled());

        // These values pass each check above; the nine-character password clears the minimum of
        // eight.
        form->setProperty("name", QStringLiteral("Ann Lee"));
        form->setProperty("email", QStringLiteral("ann@example.com"));
        form->setProperty("password", QStringLiteral("Temp-1234"));
        // The POST answers 201 with adm-9, then the placement call answers 404. The form gives way
        // to the success panel, which names the created account and explains the failed placement
        // using org-2's name and the service's message.
        view.click("addSubmit");
        QTRY_VERIFY(view.shown("addSuccess"));
        QVERIFY(!view.shown("addForm"));
        QCOMPARE(view.text("addSuccessTitle"), QStringLiteral("Administrator Added!"));
        QCOMPARE(view.text("createdName"), QStringLiteral("Ann Lee"));
        QCOMPARE(view.text("createdRole"), QStringLiteral("Administrator"));
        QVERIFY(view.shown("placementError"));
        QCOMPARE(view.text("placementError"),
                 QStringLiteral("The administrator was created but could not be placed in "
                                "Globex: Organisation not found. Use the Access action to place "
                                "them."));
        view.snapshot(QStringLiteral("add-administrator-done"));
        // Done must hide the success panel before the view is closed.
        view.click("addDone");
        QTRY_VERIFY(!view.shown("addSuccess"));
        view.close();
    }
}

void TestAdminViews::superAdministratorAccess()
{
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view));
        // findAll counts hidden items too, so every row reports an Access action. The first one is
        // opened, and the subtitle check confirms it belongs to adm-1.
        QTRY_COMPARE(view.findAll("accessAction").size(), 4);
        view.click(view.findAll("accessAction").at(0)); // Sam Root
        QTRY_VERIFY(view.shown("accessBody"));
        QCOMPARE(view.findShown("dialogSubtitle")->property("text").toString(),
                 QStringLiteral("Sam Root · sam@example.com"));
        QVERIFY(view.shown("superAdministratorNote"));
        QTRY_VERIFY(view.shown("tabLevels"));
        const QList<QQuickItem *> controls = view.findAll("levelControl");
        // Ten tab controls, each held at ReadWrite and disabled for a Super Administrator, with
        // the None option dimmed to half opacity.
        QCOMPARE(controls.size(), 10);
        for (QQuickItem *control : controls) {
            QCOMPARE(control->property("level").toString(), QStringLiteral("ReadWrite"));
            QVERIFY(!control->isEnabled());
            QVERIFY(view.find("level:ReadWrite", control)->property("chosen").toBool());
            QCOMPARE(view.find("level:None", control)->opacity(), 0.5);
        }
        // The organisation selector is disabled as well, matching the add dialog's rule that Super
        // Administrators are not scoped to an organisation.
        QVERIFY(!view.find("accessOrganisation")->isEnabled());
        // The data-permissions editor: every switch on and disabled, no presets.
        QTRY_VERIFY(view.shown("accessDataPermissions"));
        QVERIFY(!view.shown("permissionPresets"));
        QVERIFY(view.visibleTexts().contains(
            QStringLiteral("Super Administrators hold every data permission.")));
        for (QQuickItem *sw : view.findAll("permissionSwitch")) {
            QVERIFY(sw->property("checked").toBool());
            QVERIFY(!sw->isEnabled());
        }
        view.snapshot(QStringLiteral("access-super-administrator"));
        view.close();
    }
}

// Only the light theme is checked here; the second Access action is adm-2's.
void TestAdminViews::administratorAccess()
{
    ViewHarness view;
    QVERIFY(loadView(view));
    QTRY_COMPARE(view.findAll("accessAction").size(), 4);
    view.click(view.findAll("accessAction").at(1)); // Riley Ops
    QTRY_VERIFY(view.shown("accessBody"));
    QVERIFY(!view.shown("superAdministratorNote"));
    QTRY_VERIFY(view.shown("tabLevels"));
    QCOMPARE(view.find("accessOrganisation")->property("currentText").toString(),
             QStringLiteral("Acme"));
    // The three rows cover a stored ReadWrite, a stored ReadOnly and a tab with no stored level,
    // which falls back to None.
    QQuickItem *live = view.find("tabLevel:LiveMonitoring");
    QQuickItem *logs = view.find("tabLevel:Logs");
    QQuickItem *analytics = view.find("tabLevel:Analytics");
    QCOMPARE(view.find("tabLabel", live)->property("text").toString(),
             QStringLiteral("Live Monitoring"));
    QVERIFY(view.find("level:ReadWrite", live)->property("chosen").toBool());
    QVERIFY(view.find("level:ReadOnly", logs)->property("chosen").toBool());
    QVERIFY(view.find("level:None", analytics)->property("chosen").toBool());
    QVERIFY(view.find("levelControl", logs)->isEnabled());
    // The data-permissions editor of this administrator: the Viewer preset is highlighted.
    QTRY_VERIFY(view.shown("accessDataPermissions"));
    QTRY_VERIFY(view.find("preset:Viewer")->property("filled").toBool());
    QVERIFY(!view.find("preset:Security")->property("filled").toBool());
    QVERIFY(view.visibleTexts().contains(QStringLiteral("DATA DELETION & RETENTION")));
    view.snapshot(QStringLiteral("access-administrator"));

    // A level being saved: shown at once, a spinner on its row, every control disabled.
    m_server->setResponse("/api/tab-permissions/administrator/adm-2",
                          CannedResponse::json(500, "{}", true));
    // While the save is pending, the clicked level already shows as chosen, a spinner shows on its
    // row, and the other rows' controls are disabled.
    view.click(view.find("level:ReadWrite", logs));
    QTRY_VERIFY(view.find("tabSaving", logs)->isVisible());
    QVERIFY(view.find("level:ReadWrite", logs)->property("chosen").toBool());
    QVERIFY(!view.find("levelControl", analytics)->isEnabled());
    QTRY_COMPARE(m_server->heldCount("/api/tab-permissions/administrator/adm-2"), 1);
    // Releasing the held 500 shows the access error. The Logs row goes back to its stored ReadOnly
    // and the controls are enabled again.
    m_server->release("/api/tab-permissions/administrator/adm-2");
    QTRY_VERIFY(view.shown("accessError"));
    QVERIFY(view.find("level:ReadOnly", logs)->property("chosen").toBool());
    QVERIFY(!view.find("tabSaving", logs)->isVisible());
    QVERIFY(view.find("levelControl", analytics)->isEnabled());
    view.close();
}

void TestAdminViews::listFailure()
{
    // A 403 with a message shows that message in place of the page content.
    m_server->setResponse("/api/administrators",
                          CannedResponse::json(403, R"({"message": "Not allowed here."})"));
    ViewHarness view;
    QVERIFY(loadView(view));
    QTRY_VERIFY(view.shown("administratorsError"));
    QCOMPARE(view.text("administratorsError"), QStringLiteral("Not allowed here."));
    QVERIFY(!view.shown("administratorsContent"));
    view.close();
}

void TestAdminViews::disableRefused()
{
    // The 409 answers the disable request for adm-1, so confirming shows the service's refusal
    // inside the dialog.
    m_server->setResponse(
        "/api/administrators/adm-1",
        CannedResponse::json(409, R"({"message": "You cannot disable your own account."})"));
    ViewHarness view;
    QVERIFY(loadView(view));
    // Four items, because findAll includes the hidden Disable actions that page() left out of its
    // count of two.
    QTRY_COMPARE(view.findAll("disableAction").size(), 4);
    view.click(view.findAll("disableAction").at(0)); // Sam Root
    QTRY_VERIFY(view.shown("dialogConfirm"));
    QCOMPARE(view.findShown("dialogTitle")->property("text").toString(),
             QStringLiteral("Disable Administrator?"));
    QCOMPARE(view.findShown("dialogText")->property("text").toString(),
             QStringLiteral("Sam Root will immediately lose access. All active sessions will be "
                            "terminated."));
    QCOMPARE(view.findShown("dialogConfirm")->property("text").toString(),
             QStringLiteral("Disable Access"));
    // After the refusal the dialog stays open with the error, and its confirm button stays enabled
    // for another attempt.
    view.click(view.findShown("dialogConfirm"));
    QTRY_VERIFY(view.findShown("dialogError"));
    QCOMPARE(view.findShown("dialogError")->property("text").toString(),
             QStringLiteral("You cannot disable your own account."));
    QVERIFY(view.findShown("dialogConfirm")->isEnabled()); // it can be pressed again
    view.snapshot(QStringLiteral("disable-refused"));
    view.close();
}

void TestAdminViews::resetPassword()
{
    m_server->setResponse("/api/administrators/adm-2/reset-password",
                          CannedResponse::json(200, "{}"));
    ViewHarness view;
    QVERIFY(loadView(view));
    QTRY_COMPARE(view.findAll("resetAction").size(), 4);
    view.click(view.findAll("resetAction").at(1)); // Riley Ops
    QTRY_VERIFY(view.shown("resetSubmit"));
    // Focus is forced onto the field so the key clicks that follow reach it.
    view.find("resetNew")->forceActiveFocus();
    // "short" has five characters, and the confirmation is still empty. Both checks fail, and the
    // request count stays at zero.
    typeText(view.window(), "short");
    view.click("resetSubmit");
    QTRY_VERIFY(view.visibleTexts().contains(QStringLiteral("Min 8 characters")));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("Passwords don't match")));
    QCOMPARE(m_server->requestCount("/api/administrators/adm-2/reset-password"), 0);

    // Typed on, then Enter in the confirmation submits.
    view.find("resetNew")->forceActiveFocus();
    // The keys are added to the text already there, so the field ends up holding "short-12345",
    // eleven characters. That matches the confirmation and the body checked below.
    typeText(view.window(), "-12345");
    view.find("resetConfirm")->forceActiveFocus();
    typeText(view.window(), "short-12345");
    view.snapshot(QStringLiteral("reset-password"));
    // Return pressed while the confirmation field has focus submits the form without clicking
    // resetSubmit.
    QTest::keyClick(view.window(), Qt::Key_Return);
    QTRY_VERIFY(view.shown("resetDone"));
    QCOMPARE(view.text("resetDoneTitle"), QStringLiteral("Password reset successfully"));
    // The body holds only the new password, serialised compactly.
    QCOMPARE(m_server->requests("/api/administrators/adm-2/reset-password").first().body,
             QByteArray(R"({"newPassword":"short-12345"})"));
    view.close();
}

void TestAdminViews::workstationAccess()
{
    // Three grants: g1 on a machine that /api/vms knows, g2 on an id it does not know, and g3,
    // which has a revokedUtc and is expected to be left out, so two rows show.
    m_server->setResponse("/api/administrators/adm-2/permissions", CannedResponse::json(200, R"([
        {"id": "g1", "virtualMachineId": "vm-1", "department": null, "canView": true,
         "canExportLogs": true, "revokedUtc": null},
        {"id": "g2", "virtualMachineId": "0123456789abcdef", "canView": true,
         "canExportLogs": false, "revokedUtc": null},
        {"id": "g3", "virtualMachineId": null, "department": "Finance", "canView": true,
         "canExportLogs": false, "revokedUtc": "2026-03-01T08:00:00Z"}])"));
    m_server->setResponse("/api/vms", CannedResponse::json(200, R"({"items": [
        {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes"},
        {"id": "vm-2", "name": "ENG-WS-02", "employeeName": "Ola Berg"}], "totalCount": 2})"));
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view));
        QTRY_COMPARE(view.findAll("permissionsAction").size(), 4);
        view.click(view.findAll("permissionsAction").at(1)); // Riley Ops
        // Waited on until both lists have arrived, because each row's title needs the machine
        // names.
        QTRY_COMPARE(view.findAll("grantRow").size(), 2);
        QStringList titles;
        for (QQuickItem *row : view.findAll("grantRow"))
            titles.append(view.find("grantTitle", row)->property("text").toString() + " / " +
                          view.find("grantRights", row)->property("text").toString());
        // A known machine shows its name. An unknown id shows its first eight characters. The
        // rights text lists View, then Export logs only when canExportLogs is true.
        QCOMPARE(titles, (QStringList{"FIN-WS-01 / View · Export logs", "01234567 / View"}));
        // The new-grant form starts on the first machine, labelled with its employee, with View on
        // and Export off, and can be submitted straight away.
        QCOMPARE(view.find("grantMachine")->property("currentText").toString(),
                 QStringLiteral("FIN-WS-01 (Dana Reyes)"));
        QVERIFY(view.find("grantCanView")->property("checked").toBool());
        QVERIFY(!view.find("grantCanExport")->property("checked").toBool());
        QVERIFY(view.find("grantSubmit")->isEnabled());
        view.snapshot(QStringLiteral("workstation-access"));
        view.close();
    }
}

// Creates the application object and runs the private slots in declaration order, with init() and
// cleanup() around each. The .moc include is needed because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestAdminViews)
#include "tst_admin_views.moc"

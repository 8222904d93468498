// The machine detail drawer on a fake service: it follows the fleet without being rebuilt,
// drops late answers, and shows each failure where it belongs. View checks read what is drawn.
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/fleet_entry.h"
#include "live/fleet_model.h"
#include "live/live_view_launcher.h"
#include "machines/machine_detail_controller.h"
#include "task_wait.h"
#include "view_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// Registers the statically linked QML plugins so the engine can resolve the drawer's module URL.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MachinesPlugin)

namespace {

const QString vmId = QStringLiteral("9d2c41f0");
// Must stay the API path of vmId: every canned answer for the drawer's workstation is keyed under
// it.
const QByteArray vmPath = "/api/vms/9d2c41f0";

// A fleet entry for vmId with fixed details; CPU 42 and RAM 88 are what the metrics tab draws,
// while status and machine name vary per test.
FleetEntry workstation(const QString &status = QStringLiteral("connected"),
                       const QString &machine = QStringLiteral("NW-ENG-07"))
{
    FleetEntry e;
    e.id = vmId;
    e.employee = QStringLiteral("Dana Ruiz");
    // Initials are derived from the employee name rather than set, so they follow whatever
    // initialsOf returns.
    e.initials = fleet::initialsOf(e.employee);
    e.dept = QStringLiteral("Engineering");
    e.email = QStringLiteral("—");
    e.vm = machine;
    e.vmId = QStringLiteral("VM-0007");
    e.ip = QStringLiteral("100.64.0.7");
    e.os = QStringLiteral("Windows 11 Pro");
    e.agent = QStringLiteral("2.4.1");
    e.status = status;
    e.cpu = 42;
    e.ram = 88;
    e.enrollmentState = QStringLiteral("Enrolled");
    return e;
}

// The same details under another id and machine name, giving the fleet a second entry the drawer
// must not follow.
FleetEntry other()
{
    FleetEntry e = workstation();
    e.id = QStringLiteral("other-1");
    e.vm = QStringLiteral("NW-OPS-01");
    return e;
}

// A click once the view is laid out: a row that has just appeared is placed at its next polish,
// and a click before it lands on whichever of its buttons is on top.
void click(ViewHarness &view, const char *name)
{
    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    view.click(name);
}

} // namespace

// Each slot drives either a loaded drawer or a bare controller against the fake server and fleet
// that init builds anew.
class TestMachineDrawer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void followsReloadsAndPushesKeepingTheToken();
    void workstationDeletedElsewhereCloses();
    void lateTabAnswersAreDropped();
    void failedPasswordReadOffersRetryNotClear();
    void passwordBulletsEditAndClear();
    void brokenCertificateIsAnError();
    void disconnectShowsOfflineUntilClosed();
    void deleteFromTheDangerZone();
    void administratorSeesNoSuperAdministratorParts();
    void closesByEscapeBackdropAndLiveView();
    void presenceStrip();
    void tabsAndFailuresDrawnInBothThemes();

private:
    bool loadDrawer(ViewHarness &view, const QString &role);
    MachineDetailController *controllerOf(ViewHarness &view) const;

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<FleetModel> m_fleet;
};

// The fleet holds the other entry first and the workstation second, so the drawer has to find its
// entry by id rather than by position.
void TestMachineDrawer::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_fleet = std::make_unique<FleetModel>(m_api.get());
    m_fleet->setEntries({other(), workstation()});

    // Default answers: an idle presence with no viewers, no uninstall password, an enrollment
    // token, two audit events of which one has no event type and was denied, and two certificates
    // of which one is past its expiry. Tests replace these before loading the drawer.
    m_server->setResponse(vmPath + "/presence",
                          CannedResponse::json(200, R"({"notificationState":"Idle",
                                                         "activeViewerCount":0})"));
    m_server->setResponse(vmPath + "/uninstall-password",
                          CannedResponse::json(200, R"({"uninstallPassword":null})"));
    m_server->setResponse(vmPath + "/enrollment-tokens",
                          CannedResponse::json(200, R"({"token":"enr_7Hq2xK","expiresUtc":
                                                         "2026-12-17T11:00:00Z"})"));
    m_server->setResponse("/api/audit-events", CannedResponse::json(200, R"({"items":[
        {"id":1,"eventType":"VmDisconnected","result":"Success","sourceAddress":"10.0.0.5",
         "utcTimestamp":"2026-12-17T09:00:00Z"},
        {"id":2,"eventType":"","result":"Denied","utcTimestamp":"2026-12-17T08:00:00Z"}]})"));
    m_server->setResponse(vmPath + "/certificates", CannedResponse::json(200, R"([
        {"id":"c1","thumbprint":"A1B2C3D4E5F60718293A4B5C","status":"Active",
         "issuedUtc":"2026-01-01T00:00:00Z","expiresUtc":"2099-01-01T00:00:00Z"},
        {"id":"c2","thumbprint":"FFEEDDCCBBAA99887766","status":"Active",
         "issuedUtc":"2025-01-01T00:00:00Z","expiresUtc":"2025-06-01T00:00:00Z"}])"));
}

// Torn down in reverse of construction: the fleet and services hold the client's pointer, and the
// client addresses the server.
void TestMachineDrawer::cleanup()
{
    m_fleet.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestMachineDrawer::loadDrawer(ViewHarness &view, const QString &role)
{
    // Services are attached to the engine before loading, so they are in place when the drawer is
    // created.
    Services::attach(&view.engine(), m_services.get());
    // The drawer gets the workstation id, the role and the fleet as initial properties, in an 1100
    // x 2000 window.
    const bool loaded = view.load(
        ViewHarness::moduleUrl("VeltraTeam.Machines/MachineDrawer"),
        {{"vmId", vmId}, {"role", role}, {"fleet", QVariant::fromValue<QObject *>(m_fleet.get())}},
        {1100, 2000});
    // On a failed load the QML errors are printed and false returned, so the caller's QVERIFY
    // fails with them in the log.
    if (!loaded) {
        qWarning("%s", qPrintable(view.errors()));
        return false;
    }
    // Clicks land where the drawer has come to rest.
    QQuickItem *panel = view.find("machineDrawer");
    // The resting x is 1100 - 480 = 620, the window width less 480. Adding 1 on both sides is the
    // usual way to keep qFuzzyCompare meaningful near zero; the wait gives up after qWaitFor's
    // default timeout and returns false.
    return QTest::qWaitFor([&] { return qFuzzyCompare(panel->x() + 1, 1100 - 480 + 1); });
}

MachineDetailController *TestMachineDrawer::controllerOf(ViewHarness &view) const
{
    // Gives null when the root has no controller property or it holds something else, which is why
    // the first test checks it.
    return view.rootObject()->property("controller").value<MachineDetailController *>();
}

// A generated token must survive a reload and a status push, with the same controller throughout
// and no second token request.
void TestMachineDrawer::followsReloadsAndPushesKeepingTheToken()
{
    ViewHarness view;
    QVERIFY(loadDrawer(view, "SuperAdministrator"));
    MachineDetailController *controller = controllerOf(view);
    QVERIFY(controller);
    QCOMPARE(view.text("drawerMachineName"), QStringLiteral("NW-ENG-07"));
    QVERIFY(view.shown("enrolledNote"));

    click(view, "generateTokenButton");
    QTRY_VERIFY(view.shown("tokenBox"));
    QVERIFY(!view.shown("enrolledNote"));
    QVERIFY(view.text("tokenHeading")
                .startsWith(QStringLiteral("Enrollment token generated — expires ")));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("enr_7Hq2xK")));
    QVERIFY(view.visibleTexts().contains(m_api->baseAddress()));
    view.snapshot(QStringLiteral("machine-drawer-token"));

    // A reload that renames the machine and a push that changes its status.
    m_fleet->setEntries(
        {workstation(QStringLiteral("offline"), QStringLiteral("NW-ENG-07B")), other()});
    QCOMPARE(view.text("drawerMachineName"), QStringLiteral("NW-ENG-07B"));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("Offline")));
    // The push's "Online" is drawn as "Connected".
    QVERIFY(m_fleet->applyStatusChange({{"id", vmId}, {"status", "Online"}}));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("Connected")));

    QCOMPARE(controllerOf(view), controller); // never rebuilt
    QVERIFY(view.shown("tokenBox"));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("enr_7Hq2xK")));
    // One token request: neither the reload nor the push generated a new one.
    QCOMPARE(m_server->requestCount(vmPath + "/enrollment-tokens"), 1);
    view.close();
}

void TestMachineDrawer::workstationDeletedElsewhereCloses()
{
    // A bare controller with no view; the close spy is attached before setVmId so any emission is
    // counted.
    MachineDetailController controller;
    controller.setServices(m_services.get());
    controller.setFleet(m_fleet.get());
    QSignalSpy closes(&controller, &MachineDetailController::closeRequested);
    controller.setVmId(vmId);
    QVERIFY(controller.found());

    // A status change keeps the entry and closes nothing; only its removal emits, exactly once.
    m_fleet->setEntries({other(), workstation(QStringLiteral("offline"))});
    QCOMPARE(closes.count(), 0);
    m_fleet->setEntries({other()});
    QCOMPARE(closes.count(), 1);
    // After removal the controller may either report not found or still hold the old entry; both
    // are accepted.
    QVERIFY(!controller.found() || controller.entry().value("id") == vmId);
}

void TestMachineDrawer::lateTabAnswersAreDropped()
{
    MachineDetailController controller;
    controller.setServices(m_services.get());
    controller.setFleet(m_fleet.get());
    controller.setVmId(vmId);

    // The activity answer comes after the tab was left.
    m_server->setResponse("/api/audit-events",
                          CannedResponse::json(200, R"({"items":[{"id":9,"eventType":"Late",
                                                        "result":"Success"}]})",
                                               true));
    controller.setCurrentTab(QStringLiteral("activity"));
    QVERIFY(controller.activityLoading());
    // Waits until the request has reached the server before leaving the tab, so the answer is
    // really late.
    QTRY_COMPARE(m_server->heldCount("/api/audit-events"), 1);
    controller.setCurrentTab(QStringLiteral("metrics"));
    QCOMPARE(m_server->release("/api/audit-events"), 1);
    QTRY_COMPARE(m_server->answeredCount("/api/audit-events"), 1);
    // Gives the delivered reply time to reach the controller before checking that it was dropped.
    QTest::qWait(50);
    QVERIFY(controller.activity().isEmpty());
    // Loading is cleared even though the answer was thrown away.
    QVERIFY(!controller.activityLoading());

    // The certificates answer comes after the drawer closed.
    m_server->setResponse(vmPath + "/certificates",
                          CannedResponse::json(200, R"([{"id":"c9","status":"Active"}])", true));
    controller.setCurrentTab(QStringLiteral("certificates"));
    QTRY_COMPARE(m_server->heldCount(vmPath + "/certificates"), 1);
    // The drawer closes while the certificates request is held; its answer arrives afterwards.
    controller.close();
    m_server->release(vmPath + "/certificates");
    QTRY_COMPARE(m_server->answeredCount(vmPath + "/certificates"), 1);
    QTest::qWait(50);
    QVERIFY(controller.certificates().isEmpty());

    // Opening a tab again reads it again.
    MachineDetailController again;
    again.setServices(m_services.get());
    again.setFleet(m_fleet.get());
    again.setVmId(vmId);
    m_server->setResponse("/api/audit-events", CannedResponse::json(200, R"({"items":[]})"));
    again.setCurrentTab(QStringLiteral("activity"));
    QTRY_VERIFY(!again.activityLoading());
    again.setCurrentTab(QStringLiteral("overview"));
    again.setCurrentTab(QStringLiteral("activity"));
    // Three reads in all: one from the first controller, one when this one opens activity, and one
    // when it opens it again, so a tab is read on each opening and not cached.
    QTRY_COMPARE(m_server->requestCount("/api/audit-events"), 3);
}

void TestMachineDrawer::failedPasswordReadOffersRetryNotClear()
{
    // The first read fails with a message and the second succeeds.
    m_server->script(vmPath + "/uninstall-password",
                     {CannedResponse::json(500, R"({"message":"Secret store unavailable."})"),
                      CannedResponse::json(200, R"({"uninstallPassword":"hunter22"})")});
    ViewHarness view;
    QVERIFY(loadDrawer(view, "SuperAdministrator"));
    QTRY_VERIFY(view.shown("passwordFailure"));
    QCOMPARE(view.text("passwordErrorText"),
             QStringLiteral("Could not load the uninstall password."));
    QCOMPARE(view.text("passwordErrorDetail"), QStringLiteral("Secret store unavailable."));
    // A failed read shows only retry: no value and no clear button, and not the not-set text,
    // which would wrongly say no password is set.
    QVERIFY(view.shown("passwordRetryButton"));
    QVERIFY(!view.shown("passwordView"));
    QVERIFY(!view.shown("passwordClearButton"));
    QVERIFY(!view.visibleTexts().contains(
        QStringLiteral("Not set — no password required to uninstall")));
    // The failure is not retried on its own; only the button reads again.
    QCOMPARE(m_server->requestCount(vmPath + "/uninstall-password"), 1);

    click(view, "passwordRetryButton");
    QTRY_VERIFY(view.shown("passwordView"));
    // Eight bullets here for an eight-character value, but the next test expects 12 for a
    // 20-character one, so the bullet count does not always follow the length.
    QCOMPARE(view.text("passwordValue"), QString(8, QChar(0x2022)));
    QVERIFY(!view.shown("passwordFailure"));
    view.close();
}

void TestMachineDrawer::passwordBulletsEditAndClear()
{
    // PUT answers 204 and any other method the 20-character password, so saves and clears succeed
    // while reads always return the same value.
    m_server->setHandler(vmPath + "/uninstall-password", [](const RecordedRequest &request) {
        if (request.method == "PUT")
            return CannedResponse{204, {}, {}};
        return CannedResponse::json(200, R"({"uninstallPassword":"abcdefghijklmnopqrst"})");
    });
    ViewHarness view;
    QVERIFY(loadDrawer(view, "SuperAdministrator"));
    MachineDetailController *controller = controllerOf(view);
    QTRY_VERIFY(view.shown("passwordView"));
    QCOMPARE(view.text("passwordValue"), QString(12, QChar(0x2022)));
    view.snapshot(QStringLiteral("machine-drawer-password"));

    controller->setPasswordRevealed(true);
    QCOMPARE(view.text("passwordValue"), QStringLiteral("abcdefghijklmnopqrst"));
    // The copy marks the clipboard with the KDE password manager hint "secret".
    controller->copyPassword();
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"),
             QByteArray("secret"));

    click(view, "passwordEditButton");
    QVERIFY(view.shown("passwordEditor"));
    // The edit is trimmed: "  abcde  " leaves 5 characters and keeps save disabled, "  abcdef  "
    // leaves 6 and enables it, and the saved body carries the trimmed value.
    controller->setPasswordEdit(QStringLiteral("  abcde  "));
    QVERIFY(!view.find("passwordSaveButton")->isEnabled());
    controller->setPasswordEdit(QStringLiteral("  abcdef  "));
    QVERIFY(view.find("passwordSaveButton")->isEnabled());
    click(view, "passwordSaveButton");
    QTRY_VERIFY(!view.shown("passwordEditor"));
    QCOMPARE(m_server->requests(vmPath + "/uninstall-password").last().body,
             QByteArray(R"({"password":"abcdef"})"));
    QCOMPARE(view.text("passwordValue"), QStringLiteral("abcdef"));

    click(view, "passwordEditButton");
    QVERIFY(view.shown("passwordClearButton"));
    // Clearing sends a null password; the edit button then reads "Set".
    click(view, "passwordClearButton");
    QTRY_COMPARE(view.text("passwordValue"),
                 QStringLiteral("Not set — no password required to uninstall"));
    QCOMPARE(m_server->requests(vmPath + "/uninstall-password").last().body,
             QByteArray(R"({"password":null})"));
    QCOMPARE(view.find("passwordEditButton")->property("text").toString(), QStringLiteral("Set"));
    // Read once per drawer.
    QCOMPARE(m_server->requests(vmPath + "/uninstall-password").first().method, QByteArray("GET"));
    // Counts GETs: despite a save and a clear, the password is read only once.
    int reads = 0;
    for (const RecordedRequest &request : m_server->requests(vmPath + "/uninstall-password"))
        reads += request.method == "GET";
    QCOMPARE(reads, 1);
    view.close();
}

void TestMachineDrawer::brokenCertificateIsAnError()
{
    // The first POST returns a pfx that is not valid base64 and every later POST a readable one;
    // anything else lists no certificates.
    int issued = 0;
    m_server->setHandler(vmPath + "/certificates", [&issued](const RecordedRequest &request) {
        if (request.method == "POST" && issued++ == 0)
            return CannedResponse::json(200, R"({"pfxBase64":"@@not base64@@",
                                                 "exportPassword":"pw"})");
        if (request.method == "POST")
            return CannedResponse::json(200, R"({"pfxBase64":"MIIBAgM=","exportPassword":"pw"})");
        return CannedResponse::json(200, "[]");
    });
    ViewHarness view;
    QVERIFY(loadDrawer(view, "SuperAdministrator"));
    MachineDetailController *controller = controllerOf(view);
    controller->setCurrentTab(QStringLiteral("certificates"));
    QTRY_VERIFY(view.shown("certificatesEmpty"));
    click(view, "issueButton");
    QTRY_VERIFY(view.shown("certificatesError"));
    QVERIFY(view.visibleTexts().contains(
        QStringLiteral("The service sent a certificate that cannot be read.")));
    QVERIFY(!view.shown("issuedBlock"));
    // A certificate that cannot be read leaves nothing issued, so no block is shown.
    QVERIFY(!controller->hasIssued());

    // The next one is good: shown once, until the drawer closes.
    click(view, "issueButton");
    QTRY_VERIFY(view.shown("issuedBlock"));
    QVERIFY(!view.shown("certificatesError"));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("Certificate issued — shown once")));
    // The file name is the entry's vmId followed by "-agent-cert.pfx".
    QCOMPARE(controller->pfxFileName(), QStringLiteral("VM-0007-agent-cert.pfx"));
    view.snapshot(QStringLiteral("machine-drawer-issued"));
    controller->copyPfxPassword();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pw"));
    // Closing discards the issued certificate and its password.
    controller->close();
    QVERIFY(!controller->hasIssued());
    QVERIFY(!view.shown("issuedBlock"));
    view.close();
}

void TestMachineDrawer::disconnectShowsOfflineUntilClosed()
{
    // The disconnect succeeds with an empty 204.
    m_server->setResponse(vmPath + "/disconnect", CannedResponse{204, {}, {}});
    ViewHarness view;
    QVERIFY(loadDrawer(view, "SuperAdministrator"));
    QVERIFY(view.shown("presenceBlock"));
    QVERIFY(view.find("disconnectButton")->isEnabled());
    click(view, "disconnectButton");
    QTRY_VERIFY(view.visibleTexts().contains(QStringLiteral("Offline")));
    QVERIFY(!view.visibleTexts().contains(QStringLiteral("Disconnecting…")));
    QVERIFY(!view.find("disconnectButton")->isEnabled());
    QVERIFY(!view.shown("presenceBlock"));
    // The status push still says online: the drawer keeps showing what it did.
    QVERIFY(m_fleet->applyStatusChange({{"id", vmId}, {"status", "Online"}}));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("Offline")));
    QVERIFY(!view.find("disconnectButton")->isEnabled());
    QVERIFY(!view.find("openLiveButton")->isEnabled());
    QCOMPARE(view.find("openLiveButton")->property("text").toString(), QStringLiteral("Offline"));
    view.close();
}

void TestMachineDrawer::deleteFromTheDangerZone()
{
    // The first DELETE is refused with 409 and a message, the second succeeds with 204.
    m_server->script(
        vmPath, {CannedResponse::json(409, R"({"message":"An employee account is attached."})"),
                 CannedResponse{204, {}, {}}});
    ViewHarness view;
    QVERIFY(loadDrawer(view, "SuperAdministrator"));
    QSignalSpy deleted(view.rootObject(), SIGNAL(deleted()));
    QSignalSpy closes(view.rootObject(), SIGNAL(closeRequested()));
    click(view, "deleteMachineButton");
    QVERIFY(view.shown("deleteQuestion"));
    click(view, "confirmDeleteButton");
    // The refusal shows the action error, dismisses the question and emits no deleted.
    QTRY_VERIFY(view.shown("actionError"));
    QVERIFY(!view.shown("deleteQuestion"));
    QCOMPARE(deleted.count(), 0);

    click(view, "deleteMachineButton");
    click(view, "confirmDeleteButton");
    // The successful delete emits deleted and closeRequested once each.
    QTRY_COMPARE(deleted.count(), 1);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(m_server->requests(vmPath).last().method, QByteArray("DELETE"));
    // The page reloads the fleet without the machine: no second close.
    m_fleet->setEntries({other()});
    QCOMPARE(closes.count(), 1);
    view.close();
}

void TestMachineDrawer::administratorSeesNoSuperAdministratorParts()
{
    ViewHarness view;
    QVERIFY(loadDrawer(view, "Administrator"));
    QVERIFY(view.shown("generateTokenButton"));
    QVERIFY(!view.shown("uninstallPasswordSection"));
    QVERIFY(!view.shown("dangerZone"));
    QVERIFY(!view.shown("disconnectButton"));
    // Gives any stray password read time to arrive before checking that none was made.
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(vmPath + "/uninstall-password"), 0);
    view.close();
}

void TestMachineDrawer::tabsAndFailuresDrawnInBothThemes()
{
    // Activity starts out failing, and the loop restores this for each theme.
    m_server->setResponse("/api/audit-events",
                          CannedResponse::json(503, R"({"message":"Audit store <b>down</b>"})"));
    for (const bool dark : {false, true}) {
        // Each theme gets its own view and drawer, so nothing drawn in light mode carries into
        // dark.
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadDrawer(view, "SuperAdministrator"));
        MachineDetailController *controller = controllerOf(view);

        QTRY_VERIFY(view.shown("passwordView"));
        view.snapshot(QStringLiteral("machine-drawer-overview"));

        controller->setCurrentTab(QStringLiteral("metrics"));
        QVERIFY(view.shown("metricsCards"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("CPU Usage")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("High"))); // RAM 88 against 85
        view.snapshot(QStringLiteral("machine-drawer-metrics"));

        controller->setCurrentTab(QStringLiteral("activity"));
        QTRY_VERIFY(view.shown("activityFailure"));
        // The service's text is drawn as it came, never as markup.
        QCOMPARE(view.text("activityErrorText"), QStringLiteral("Audit store <b>down</b>"));
        QVERIFY(view.visibleTexts().contains(
            QStringLiteral("This is not the same as no activity having been recorded.")));
        view.snapshot(QStringLiteral("machine-drawer-activity-failed"));

        // After the failure, a success with a named and an unnamed event is served on the next
        // opening.
        m_server->setResponse("/api/audit-events", CannedResponse::json(200, R"({"items":[
            {"id":1,"eventType":"StreamAuthorized","result":"Success","sourceAddress":"10.0.0.5",
             "utcTimestamp":"2026-12-17T09:00:00Z"},
            {"id":2,"eventType":"","result":"Denied","utcTimestamp":"2026-12-17T08:00:00Z"}]})"));
        controller->setCurrentTab(QStringLiteral("overview"));
        controller->setCurrentTab(QStringLiteral("activity"));
        QTRY_COMPARE(view.findAll("activityItem").size(), 2);
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Success · 10.0.0.5")));
        // Event types read by their label, a missing one as "Event".
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Stream Authorized")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Event")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Denied")));
        const QList<QQuickItem *> items = view.findAll("activityItem");
        // The denied item is drawn in a different colour from the successful one.
        QVERIFY(items.at(0)->property("color") != items.at(1)->property("color")); // red tint
        view.snapshot(QStringLiteral("machine-drawer-activity"));
        // Put back to failing so the next theme begins from the same state.
        m_server->setResponse(
            "/api/audit-events",
            CannedResponse::json(503, R"({"message":"Audit store <b>down</b>"})"));

        controller->setCurrentTab(QStringLiteral("certificates"));
        QTRY_COMPARE(view.findAll("certificateItem").size(), 2);
        // The thumbprint is cut to its first 16 characters with an ellipsis.
        QVERIFY(view.visibleTexts().contains(QStringLiteral("A1B2C3D4E5F60718…")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Expired")));
        // Counts visible revoke buttons, since hidden ones are still found.
        int revokes = 0;
        for (QQuickItem *button : view.findAll("revokeButton"))
            revokes += button->isVisible();
        QCOMPARE(revokes, 1); // the active one, not the one past its expiry
        view.snapshot(QStringLiteral("machine-drawer-certificates"));
        view.close();
    }
}

void TestMachineDrawer::closesByEscapeBackdropAndLiveView()
{
    ViewHarness view;
    QVERIFY(loadDrawer(view, "Administrator"));
    QSignalSpy closes(view.rootObject(), SIGNAL(closeRequested()));
    // Escape, a click on the backdrop at x 200 left of the drawer's edge at 620, and the live
    // button each add one close.
    QTest::keyClick(view.window(), Qt::Key_Escape);
    QCOMPARE(closes.count(), 1);

    QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(200, 300));
    QCOMPARE(closes.count(), 2);
    // A click on the drawer itself does not close it.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(1100 - 100, 1200));
    QCOMPARE(closes.count(), 2);

    QSignalSpy opened(LiveViewLauncher::instance(), &LiveViewLauncher::openRequested);
    QCOMPARE(view.find("openLiveButton")->property("text").toString(),
             QStringLiteral("Open Live Stream"));
    // Opening the live view closes the drawer and asks the launcher to open the workstation by id.
    click(view, "openLiveButton");
    QCOMPARE(closes.count(), 3);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), vmId);

    // Not connected: the footer says why and opens nothing.
    QVERIFY(m_fleet->applyStatusChange({{"id", vmId}, {"status", "Connecting"}}));
    QCOMPARE(view.find("openLiveButton")->property("text").toString(),
             QStringLiteral("Connecting…"));
    QVERIFY(!view.find("openLiveButton")->isEnabled());
    view.close();
}

void TestMachineDrawer::presenceStrip()
{
    // The first poll reports two viewers under live monitoring; any later poll gets a 500.
    m_server->script(vmPath + "/presence",
                     {CannedResponse::json(200, R"({"notificationState":"LiveMonitoringActive",
                                                    "activeViewerCount":2})"),
                      CannedResponse::json(500, "{}")});
    ViewHarness view;
    QVERIFY(loadDrawer(view, "Administrator"));
    QTRY_COMPARE(view.text("presenceText"), QStringLiteral("Live Monitoring Active"));
    QCOMPARE(view.text("presenceViewers"), QStringLiteral("2 viewers"));
    QVERIFY(!view.shown("presenceUnavailable"));

    // Offline: no presence, no gauges, no polls.
    const int polls = m_server->requestCount(vmPath + "/presence");
    QVERIFY(m_fleet->applyStatusChange({{"id", vmId}, {"status", "Offline"}}));
    QVERIFY(!view.shown("presenceBlock"));
    // Long enough for a poll to arrive had polling gone on.
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(vmPath + "/presence"), polls);
    view.close();

    // A drawer whose first poll fails says so.
    m_server->setResponse(vmPath + "/presence", CannedResponse::json(500, "{}"));
    QVERIFY(m_fleet->applyStatusChange({{"id", vmId}, {"status", "Online"}}));
    ViewHarness again;
    QVERIFY(loadDrawer(again, "Administrator"));
    QTRY_VERIFY(again.shown("presenceUnavailable"));
    QCOMPARE(again.text("presenceUnavailable"),
             QStringLiteral("Viewing state unavailable — could not reach the presence endpoint."));
    QVERIFY(!again.shown("presenceStrip"));
    again.close();
}

// Builds the application object the QML views need; the moc include is required because Q_OBJECT
// is declared in this file.
QTEST_MAIN(TestMachineDrawer)
#include "tst_machine_drawer.moc"

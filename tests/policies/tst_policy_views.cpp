// The policy views drawn offscreen in light and dark against a fake service; the checks read
// what is drawn: the page's header, banner, count and switches, the "Applies to" separator
// that cannot be chosen, the Privacy Controls panel and its dialog, the drawer's tab.
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "policies/policy_editor.h"
#include "view_harness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// Each test builds a fresh fake HTTP service, an ApiClient and a Services object in init, answers
// the policy and workstation paths with canned JSON, and tears all three down in cleanup. A view
// is loaded through ViewHarness: either the whole Policies page via loadPage, or a small inline
// QML scene that hosts one component. In both cases Services::attach first puts the services on
// that view's engine. The checks find items by object name, read their texts, opacity and enabled
// state, and drive them with keys, clicks or direct PolicyEditor calls. They also count the
// requests the fake service recorded and save snapshots of what was drawn. The plugin imports link
// the statically built QML modules, so their types resolve in this test binary.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PoliciesPlugin)

namespace {

// These are the keys into the fake service for the global policy and the workstation list. The
// same constants feed setResponse and the request counters, so the answers and the counts refer to
// the same path.
const QByteArray globalPath = "/api/monitoring-policies/global";
const QByteArray vmsPath = "/api/vms";

// The first workstation's employee name has surrounding spaces and inline markup. The header shows
// it trimmed, with the markup kept. The second name is empty, so the header falls back to the
// machine name NW-WS-02.
const QByteArray twoMachines = R"({"items":[
    {"id":"vm-1","name":"NW-WS-01","employeeName":"  Dana <b>Ruiz</b> ","vmCode":"VM-01"},
    {"id":"vm-2","name":"NW-WS-02","employeeName":"","vmCode":"VM-02"}],"totalCount":2})";

// Version 0 is the case the header reads as "Not yet customised". An empty vmId leaves out
// virtualMachineId, and in these tests that absence goes with the banner for following the global
// default. Example: toggles {audio:true}, version 6, "vm-1" gives
// {"toggles":{"audio":true},"version":6,"virtualMachineId":"vm-1"}, with the keys in QJsonObject's
// sorted order.
QByteArray policyJson(const QJsonObject &toggles, int version, const QString &vmId = QString())
{
    QJsonObject policy{{"toggles", toggles}, {"version", version}};
    if (!vmId.isEmpty())
        policy.insert("virtualMachineId", vmId);
    return QJsonDocument(policy).toJson(QJsonDocument::Compact);
}

// Looks up the capability row by object name, then the switch inside that row. If either lookup
// finds nothing it returns false, the same result as an unchecked switch.
bool switchChecked(ViewHarness &view, const char *capability)
{
    QQuickItem *row = view.find(capability);
    QQuickItem *toggle = row ? view.find("capabilitySwitch", row) : nullptr;
    return toggle && toggle->property("checked").toBool();
}

} // namespace

// Qt Test runs init before and cleanup after every test function, so each test starts from the
// default answers set in init. The _data functions give pageDrawn and privacyPanel a light and a
// dark row, and give drawerTab two role and theme pairs.
class TestPolicyViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageDrawn_data();
    void pageDrawn();
    void separatorCannotBeChosen();
    void workstationListFailureLeavesTheGlobalDefault();
    void switchesShowTheEditorsState();
    void privacyPanel_data();
    void privacyPanel();
    void drawerTab_data();
    void drawerTab();

private:
    bool loadPage(ViewHarness &view);

    // These are declared in dependency order. The client is built from the server's address, and
    // Services keeps the client's raw pointer.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestPolicyViews::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // If the server cannot listen, the test stops here, before any client is pointed at it.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    // The defaults every test starts from are: two workstations; a global policy at version 0 with
    // screenStreaming and antiTamper on; vm-1 with its own policy at version 6 with audio on; and
    // vm-2's effective policy, without a machine id, at version 0 with audio off.
    m_server->setResponse(vmsPath, CannedResponse::json(200, twoMachines));
    m_server->setResponse(
        globalPath, CannedResponse::json(
                        200, policyJson({{"screenStreaming", true}, {"antiTamper", true}}, 0)));
    m_server->setResponse("/api/monitoring-policies/vm/vm-1/effective",
                          CannedResponse::json(200, policyJson({{"audio", true}}, 6, "vm-1")));
    m_server->setResponse("/api/monitoring-policies/vm/vm-2/effective",
                          CannedResponse::json(200, policyJson({{"audio", false}}, 0)));
}

void TestPolicyViews::cleanup()
{
    // These are reset in the reverse of init's order, so Services never outlives the client it
    // points at, and the client never outlives the server.
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestPolicyViews::loadPage(ViewHarness &view)
{
    // The services are attached to this view's engine before the page is loaded. On failure the
    // QML errors are written to the log, because the caller only gets false back.
    Services::attach(&view.engine(), m_services.get());
    const bool loaded =
        view.load(ViewHarness::moduleUrl("VeltraTeam.Policies/PoliciesPage"), {}, {1200, 2400});
    if (!loaded)
        qWarning("%s", qPrintable(view.errors()));
    return loaded;
}

void TestPolicyViews::pageDrawn_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestPolicyViews::pageDrawn()
{
    QFETCH(bool, dark);
    ViewHarness view;
    view.setDark(dark);
    QVERIFY(loadPage(view));
    // The page fills from asynchronous replies, so the test retries until the capability groups
    // appear before reading any text.
    QTRY_VERIFY(view.shown("policyGroups"));
    QCOMPARE(view.text("policiesTitle"), QStringLiteral("Monitoring Policies"));
    // The global answer carries version 0, which produces the "Not yet customised" tail.
    QCOMPARE(view.text("policiesHeader"),
             QStringLiteral("Global defaults applied to every VM without its own policy. Not yet "
                            "customised — showing built-in defaults."));
    QVERIFY(!view.shown("policyBanner"));
    QVERIFY(!view.shown("maintenanceWarning"));
    // screenStreaming and antiTamper are the two toggles that are on, out of 16 capabilities.
    QCOMPARE(view.text("policyCountText"), QStringLiteral("2 of 16 capabilities enabled"));
    // Widths are read only after polishing, so the bar has its laid-out size. 2 of 16 is 12.5%,
    // yet the check expects the fill at 13% of the bar within half a pixel, so the fill follows
    // the whole-number percentage.
    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    const qreal bar = view.find("policyCountBar")->width();
    QVERIFY(qAbs(view.find("policyCountFill")->width() - bar * 13 / 100) < 0.5);

    // Five groups, one for each of the upper-case headings checked below.
    QCOMPARE(view.findAll("policyGroup").size(), 5);
    const QStringList texts = view.visibleTexts();
    for (const char *text :
         {"SCREEN MONITORING", "ACCESS & DEVICE CONTROL", "TWO-WAY INTERACTION", "PROTECTION",
          "INTELLIGENCE", "Maintenance mode (release lock)",
          "Night recording (9 PM – 2 AM Eastern)", "Applies to", "Reset", "Save changes"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    // A badge counts only while it is visible, because the lookup also returns hidden instances.
    int badges = 0;
    for (QQuickItem *badge : view.findAll("sensitiveBadge"))
        badges += badge->isVisible() ? 1 : 0;
    QCOMPARE(badges, 5);
    QCOMPARE(view.find("sensitiveBadge")->property("hint").toString(),
             QStringLiteral("Sensitive capability — cover it in your signed monitoring policy "
                            "before enabling."));
    // In the loaded state screenStreaming is on and audio is off. With no edit made, save and
    // reset both stay disabled.
    QVERIFY(switchChecked(view, "capability_screenStreaming"));
    QVERIFY(!switchChecked(view, "capability_audio"));
    QVERIFY(!view.find("policySave")->isEnabled());
    QVERIFY(!view.find("policyReset")->isEnabled());
    QVERIFY(!view.shown("policySaved"));
    view.snapshot(QStringLiteral("policies-page"));

    // Choosing the workstation that has its own policy.
    auto *page = view.rootObject();
    // Choices here go straight to the page's PolicyEditor rather than through the list. The
    // property must hold a PolicyEditor pointer or the test stops.
    auto *editor = page->property("editor").value<PolicyEditor *>();
    QVERIFY(editor);
    editor->setVmId(QStringLiteral("vm-1"));
    // vm-1's answer carries virtualMachineId and version 6, which gives the own-policy banner and
    // the "Version 6." header. The employee name is trimmed of its spaces.
    QTRY_VERIFY(view.shown("policyBanner"));
    // Names from the service are drawn as they came.
    QCOMPARE(view.text("policiesHeader"),
             QStringLiteral("Editing Dana <b>Ruiz</b> — VM-01 only. Version 6."));
    QCOMPARE(view.find("policyBanner")->property("lead").toString(),
             QStringLiteral("This employee has their own policy."));
    QVERIFY(switchChecked(view, "capability_audio"));
    // Only audio is on in vm-1's effective policy, so the count falls to 1 of 16.
    QCOMPARE(view.text("policyCountText"), QStringLiteral("1 of 16 capabilities enabled"));
    view.snapshot(QStringLiteral("policies-page-workstation"));

    // vm-2 answers without a machine id and at version 0, so the banner reads the global default
    // and the header ends in "Not yet customised". Its empty employee name leaves the machine name
    // in the header.
    editor->setVmId(QStringLiteral("vm-2"));
    QTRY_COMPARE(view.find("policyBanner")->property("lead").toString(),
                 QStringLiteral("This employee is following the global default."));
    QCOMPARE(view.text("policiesHeader"),
             QStringLiteral("Editing NW-WS-02 — VM-02 only. Not yet customised — showing "
                            "built-in defaults."));
    // An edit on a workstation that follows the global default changes the save label to "Create
    // override".
    editor->setToggle(QStringLiteral("twoWayChat"), true);
    QCOMPARE(view.text("policySave"), QStringLiteral("Create override"));
}

void TestPolicyViews::separatorCannotBeChosen()
{
    ViewHarness view;
    QVERIFY(loadPage(view));
    QQuickItem *field = view.find("appliesTo");
    // Four entries: the global default, the separator, vm-1 and vm-2.
    QTRY_COMPARE(field->property("count").toInt(), 4);
    QTRY_VERIFY(view.shown("policyGroups"));
    auto *editor = view.rootObject()->property("editor").value<PolicyEditor *>();

    // Keyboard on the closed field: Down from the global entry lands on the first workstation.
    field->forceActiveFocus();
    // Down from index 0 skips index 1, the separator, and lands on vm-1, which starts its load.
    QTest::keyClick(view.window(), Qt::Key_Down);
    QCOMPARE(field->property("currentIndex").toInt(), 2);
    QCOMPARE(editor->vmId(), QStringLiteral("vm-1"));
    QTest::keyClick(view.window(), Qt::Key_Up);
    QCOMPARE(field->property("currentIndex").toInt(), 0);
    QCOMPARE(editor->vmId(), QString());
    // End reaches vm-2 and loads it; Home goes back to the global entry and loads that again.
    QTest::keyClick(view.window(), Qt::Key_End);
    QCOMPARE(field->property("currentIndex").toInt(), 3);
    QTest::keyClick(view.window(), Qt::Key_Home);
    QCOMPARE(field->property("currentIndex").toInt(), 0);
    QTRY_VERIFY(view.shown("policyGroups"));
    // Every load asked for a real choice: never for the separator.
    QCOMPARE(m_server->requestCount("/api/monitoring-policies/vm/vm-1/effective"), 1);
    QCOMPARE(m_server->requestCount("/api/monitoring-policies/vm/vm-2/effective"), 1);
    // There are three global loads: the first page load, Up back to global, and Home back to
    // global. vm-1 and vm-2 were each loaded once in between.
    QCOMPARE(m_server->requestCount(globalPath), 3);

    // The open list: the separator is dimmed, the highlight passes over it, a click on it
    // changes nothing.
    QTest::keyClick(view.window(), Qt::Key_Space);
    QTRY_VERIFY(field->property("popupVisible").toBool());
    QList<QQuickItem *> options;
    // The assignment inside the retrying compare refreshes the list on every attempt. Once the
    // popup has built its four delegates, options holds them.
    QTRY_COMPARE((options = view.findAll("selectOption")).size(), 4);
    QQuickItem *separator = options.at(1);
    QCOMPARE(separator->property("text").toString(), QStringLiteral("──────────"));
    QVERIFY(!separator->isEnabled());
    QVERIFY(options.at(2)->isEnabled());
    // With the popup open on index 0, Down moves the highlight straight to index 2.
    QTest::keyClick(view.window(), Qt::Key_Down);
    QVERIFY(options.at(2)->property("highlighted").toBool());
    QVERIFY(!separator->property("highlighted").toBool());
    view.snapshot(QStringLiteral("policies-applies-to"));
    view.click(separator);
    // The wait is fixed because a click on the separator is expected to start nothing that could
    // be waited for.
    QTest::qWait(100);
    QCOMPARE(field->property("currentIndex").toInt(), 0);
    QCOMPARE(editor->vmId(), QString());
    // The global count still being three shows the click started no load.
    QCOMPARE(m_server->requestCount(globalPath), 3);
}

void TestPolicyViews::workstationListFailureLeavesTheGlobalDefault()
{
    // The workstation list fails with 500 and a message. The global policy keeps its default
    // answer.
    m_server->setResponse(vmsPath, CannedResponse::json(500, R"({"message":"Down."})"));
    ViewHarness view;
    QVERIFY(loadPage(view));
    QTRY_VERIFY(view.shown("policyGroups"));
    // The failed list request must have been answered before the field's entries are read.
    QTRY_COMPARE(m_server->answeredCount(vmsPath), 1);
    QQuickItem *field = view.find("appliesTo");
    // With the list failing, the field holds only the global entry, with no separator.
    QCOMPARE(field->property("count").toInt(), 1);
    QCOMPARE(field->property("currentText").toString(),
             QStringLiteral("Global default (all employees)"));
    // The page asked for the first 200 only.
    QVERIFY(m_server->requests(vmsPath).first().target.contains("pageSize=200"));
    // A failed workstation list is not shown as a policy load error.
    QVERIFY(!view.shown("policyLoadError"));
}

void TestPolicyViews::switchesShowTheEditorsState()
{
    // The first global request, the page load, gets version 3 with antiTamper on. The next
    // request, the save, gets 409. This order is what makes the save below fail.
    m_server->script(
        globalPath,
        QList<CannedResponse>{CannedResponse::json(200, policyJson({{"antiTamper", true}}, 3)),
                              CannedResponse::json(409, R"({"message":"Stale version."})")});
    ViewHarness view;
    QVERIFY(loadPage(view));
    QTRY_VERIFY(view.shown("policyGroups"));
    auto *editor = view.rootObject()->property("editor").value<PolicyEditor *>();

    // A flip by the user: the editor holds it, the buttons wake.
    QQuickItem *maintenance =
        view.find("capabilitySwitch", view.find("capability_maintenanceMode"));
    // antiTamper is on in the loaded policy. That is why turning maintenance on brings up the
    // warning, and later the question before saving.
    view.click(maintenance);
    QVERIFY(editor->maintenanceOn());
    QVERIFY(maintenance->property("checked").toBool());
    QVERIFY(view.shown("maintenanceWarning"));
    QCOMPARE(view.text("maintenanceWarningTitle"),
             QStringLiteral("Maintenance mode ON — protection suspended."));
    QVERIFY(view.find("policySave")->isEnabled());

    // Reset: the switch shows the loaded value again.
    view.click("policyReset");
    QVERIFY(!editor->maintenanceOn());
    QVERIFY(!maintenance->property("checked").toBool());
    QVERIFY(!view.shown("maintenanceWarning"));
    // After reset nothing differs from the loaded policy, so save is disabled again.
    QVERIFY(!view.find("policySave")->isEnabled());

    // Saving with protection on asks; "Cancel" keeps the edits without a message.
    view.click(maintenance);
    view.click("policySave");
    QTRY_VERIFY(view.findShown("dialogConfirm"));
    QCOMPARE(view.findShown("dialogText")->property("text").toString(),
             QStringLiteral("Maintenance mode is ON. It releases any tamper lock on this machine "
                            "and suppresses new ones, so Anti-Tamper / Violation lockout will NOT "
                            "protect it while maintenance mode stays on. Save anyway?"));
    // The snapshot waits until the dialog's fade-in reaches full opacity.
    QTRY_COMPARE(view.drawnOpacity("dialogText"), 1.0);
    view.snapshot(QStringLiteral("policies-maintenance-question"));
    view.click(view.findShown("dialogCancel"));
    QTRY_VERIFY(!view.findShown("dialogConfirm"));
    QVERIFY(maintenance->property("checked").toBool());
    QVERIFY(!view.shown("policySaveError"));
    // Still one request, the page load, so Cancel sent nothing.
    QCOMPARE(m_server->requestCount(globalPath), 1);

    // "Save anyway": the service refuses; the message shows and the switch keeps the edit.
    view.click("policySave");
    QTRY_VERIFY(view.findShown("dialogConfirm"));
    // Confirming sends the second request, which the script answers with 409 and "Stale version.".
    view.click(view.findShown("dialogConfirm"));
    QTRY_VERIFY(view.shown("policySaveError"));
    QCOMPARE(view.findShown("errorText")->property("text").toString(),
             QStringLiteral("Stale version."));
    QVERIFY(maintenance->property("checked").toBool());
    // The refused save keeps the edit, so save stays enabled for another try.
    QVERIFY(view.find("policySave")->isEnabled());

    // Another choice: every switch shows that policy, none keeps an edit of the last.
    editor->setVmId(QStringLiteral("vm-1"));
    // vm-1's policy has audio on and maintenance off. This shows the unsaved maintenance edit did
    // not carry over to the new choice.
    QTRY_VERIFY(switchChecked(view, "capability_audio"));
    QVERIFY(!switchChecked(view, "capability_maintenanceMode"));
}

void TestPolicyViews::privacyPanel_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestPolicyViews::privacyPanel()
{
    QFETCH(bool, dark);
    // The global policy fails with 503 here, so the panel is drawn without it.
    m_server->setResponse(globalPath, CannedResponse::json(503, "{}"));
    ViewHarness view;
    view.setDark(dark);
    Services::attach(&view.engine(), m_services.get());
    // The panel is loaded from inline source under a qrc URL; if loading fails, QVERIFY2 prints
    // the QML errors.
    QVERIFY2(view.loadData(R"(
        import QtQuick
        import VeltraTeam.Design
        import VeltraTeam.Policies
        Rectangle {
            color: Theme.window
            PrivacyControlsPanel { x: 24; y: 24; width: parent.width - 48 }
        })",
                           QUrl(QStringLiteral("qrc:/tst_policy_views/Privacy.qml")), {},
                           {1200, 1400}),
             qPrintable(view.errors()));
    // The test waits for the failed global request to be answered before reading the count.
    QTRY_COMPARE(m_server->answeredCount(globalPath), 1);
    // One row is on, the one with the "Enabled and Required" pill, and eight pills read
    // "Disabled": 1 + 8 = 9.
    QTRY_COMPARE(view.text("privacyCount"), QStringLiteral("1 of 9 enabled"));
    QCOMPARE(view.text("privacyTitle"), QStringLiteral("Privacy Controls"));
    QCOMPARE(view.text("privacySubtitle"),
             QStringLiteral("Capabilities mirror the global policy — change them on the "
                            "Policies page"));
    QCOMPARE(view.text("privacyRowPill"), QStringLiteral("Enabled and Required"));
    QStringList pills;
    for (QQuickItem *pill : view.findAll("privacyPillText"))
        pills.append(pill->property("text").toString());
    QCOMPARE(pills.count(QStringLiteral("Disabled")), 8);
    const QStringList texts = view.visibleTexts();
    for (const char *text :
         {"Employee Monitoring Notice", "Audio (Listen & Talk)", "Set on the Policies page",
          "Policy locked", "CONSENT-GATED", "EXCLUDED BY DESIGN", "Hidden or stealth monitoring",
          "GDPR Art. 13", "Consent Framework", "Compliant"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    // "Compliant" is shown and "Review needed" is not.
    QVERIFY(!texts.contains(QStringLiteral("Review needed")));
    view.snapshot(QStringLiteral("privacy-controls"));

    // Keyboard: the row takes the focus, Enter opens its dialog, Escape closes it.
    QQuickItem *audio = view.find("privacyRow_audioRecording");
    // The row has to hold focus for Return to reach it.
    audio->forceActiveFocus();
    QTest::keyClick(view.window(), Qt::Key_Return);
    QTRY_VERIFY(view.shown("privacyDialogTitle"));
    QCOMPARE(view.text("privacyDialogTitle"), QStringLiteral("Audio (Listen & Talk)"));
    QCOMPARE(view.findShown("privacyDialogPill")->property("text").toString(),
             QStringLiteral("Disabled"));
    QCOMPARE(view.text("privacyDialogLocked"), QStringLiteral("POLICY LOCKED"));
    QVERIFY(view.text("privacyDialogDescription")
                .startsWith(QStringLiteral("Consent-gated, two-way.")));
    QVERIFY(view.text("privacyDialogCompliance")
                .startsWith(QStringLiteral("Disclosed and consent-gated")));
    // Only visible detail labels are collected, so hidden cells do not change the expected five.
    QStringList details;
    for (QQuickItem *cell : view.findAll("privacyDetailLabel"))
        if (cell->isVisible())
            details.append(cell->property("text").toString());
    QCOMPARE(details, QStringList({"Listen & talk", "What is captured", "Recording to disk",
                                   "Employee can withdraw", "Enforced at"}));
    // Drawn whole: the body shows every line (the window has room for it).
    QQuickItem *dialogBody = view.findShown("privacyDialogBody");
    QQuickItem *complianceNote = view.findShown("privacyDialogCompliance");
    // The body must grow past 300 px. The compliance note's bottom edge, mapped into the body's
    // coordinates, must lie within the body's height, which shows its last line is not cut off.
    QTRY_VERIFY(dialogBody->height() > 300);
    QVERIFY(complianceNote->mapToItem(dialogBody, QPointF(0, complianceNote->height())).y() <=
            dialogBody->height());
    // The strip's width is only bounded to a range. QVERIFY2 prints the measured value if it falls
    // outside.
    const qreal dialogWidth = view.findShown("privacyDialogStrip")->width();
    QVERIFY2(dialogWidth > 400 && dialogWidth <= 480, qPrintable(QString::number(dialogWidth)));
    // The row whose dialog is open is marked selected.
    QVERIFY(audio->property("selected").toBool());
    QTRY_COMPARE(view.drawnOpacity("privacyDialogTitle"), 1.0);
    view.snapshot(QStringLiteral("privacy-dialog"));
    QTest::keyClick(view.window(), Qt::Key_Escape);
    QTRY_VERIFY(!view.shown("privacyDialogTitle"));

    // A click opens another row; "Close" closes it.
    view.click("privacyRow_webcamAccess");
    QTRY_COMPARE(view.text("privacyDialogTitle"), QStringLiteral("Webcam Access"));
    view.click(view.findShown("privacyDialogClose"));
    QTRY_VERIFY(!view.shown("privacyDialogTitle"));
}

void TestPolicyViews::drawerTab_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("dark");
    // Each role string is spliced into the QML source as the role of the drawer object.
    QTest::newRow("read-only, light") << "ReadOnlyMonitor" << false;
    QTest::newRow("administrator, dark") << "Administrator" << true;
}

void TestPolicyViews::drawerTab()
{
    QFETCH(QString, role);
    QFETCH(bool, dark);
    // vm-1 answers with maintenance and audio on at version 2, but without virtualMachineId, so
    // the tab's banner reads the global default for the VM.
    m_server->setResponse(
        "/api/monitoring-policies/vm/vm-1/effective",
        CannedResponse::json(200, policyJson({{"maintenanceMode", true}, {"audio", true}}, 2)));
    ViewHarness view;
    view.setDark(dark);
    Services::attach(&view.engine(), m_services.get());
    // A plain QtObject with a role property acts as the tab's controller. The fetched role is
    // inserted between the raw string pieces.
    QVERIFY2(view.loadData(R"(
        import QtQuick
        import VeltraTeam.Design
        import VeltraTeam.Policies
        Rectangle {
            color: Theme.panel
            QtObject { id: drawer; property string role: ")" +
                               role.toUtf8() +
                               R"(" }
            MachinePolicyTab { x: 20; y: 20; width: parent.width - 40; vmId: "vm-1"; controller: drawer }
        })",
                           QUrl(QStringLiteral("qrc:/tst_policy_views/Tab.qml")), {}, {480, 1700}),
             qPrintable(view.errors()));
    QTRY_VERIFY(view.shown("policyGroups"));
    // The drawer's editor never reads the global policy.
    QCOMPARE(m_server->requestCount(globalPath), 0);
    // ReadOnlyMonitor shows the read-only line, hides save and disables the switch. Administrator
    // gets the opposite.
    const bool readOnly = role == u"ReadOnlyMonitor";
    QCOMPARE(view.shown("policyReadOnly"), readOnly);
    if (readOnly)
        QCOMPARE(view.text("policyReadOnly"),
                 QStringLiteral("You have read-only access to this VM's policy."));
    QCOMPARE(view.shown("policySave"), !readOnly);
    QCOMPARE(view.find("capabilitySwitch")->isEnabled(), !readOnly);
    // maintenanceMode is on in the answer, so the warning shows for both roles.
    QVERIFY(view.shown("maintenanceWarning"));
    QCOMPARE(view.find("policyBanner")->property("lead").toString(),
             QStringLiteral("This VM is following the global default."));
    QCOMPARE(view.find("sensitiveBadge")->property("hint").toString(),
             QStringLiteral("Sensitive capability — for audio and remote control the employee "
                            "must also have consented."));
    // In the drawer the save label names the VM.
    if (!readOnly)
        QCOMPARE(view.text("policySave"), QStringLiteral("Create VM override"));
    view.snapshot(readOnly ? QStringLiteral("policy-tab-read-only") : QStringLiteral("policy-tab"));
}

// A GUI test main, since the views need a window to be drawn into.
QTEST_MAIN(TestPolicyViews)
#include "tst_policy_views.moc"

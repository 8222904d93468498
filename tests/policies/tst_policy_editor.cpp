// The policy editor and the Privacy Controls panel's reading against a recording fake service:
// a policy stays bound to the choice it was loaded for (a late answer for an earlier choice is
// dropped, a save goes to the workstation shown), the maintenance question, a stale version
// refused, what each save sends.
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "policies/policy_editor.h"
#include "policies/privacy_controls.h"
#include "task_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The global policy is read and stored on this one path; machine policies use the two paths below.
const QByteArray globalPath = "/api/monitoring-policies/global";

// Where the editor reads a machine's effective policy: its own if it has one, otherwise what it
// follows.
QByteArray effectivePath(const QByteArray &vmId)
{
    return "/api/monitoring-policies/vm/" + vmId + "/effective";
}

// Where a machine's policy is stored; lateAnswerForEarlierChoiceIsDropped shows the editor sends
// PUT here, not to the effective path.
QByteArray storePath(const QByteArray &vmId)
{
    return "/api/monitoring-policies/vm/" + vmId;
}

// Version 0 stands for built-in defaults, so no update time is added; leaving vmId empty gives an
// answer with no virtualMachineId, which the editor reads as a machine following the global policy
// (see vm-b below).
QByteArray policyJson(const QJsonObject &toggles, int version, const QString &vmId = QString())
{
    QJsonObject policy{{"toggles", toggles}, {"version", version}};
    if (version > 0)
        policy.insert("updatedUtc", "2026-03-04T08:15:00Z");
    if (!vmId.isEmpty())
        policy.insert("virtualMachineId", vmId);
    return QJsonDocument(policy).toJson(QJsonDocument::Compact);
}

// Gives an empty object when the recorded body is not a JSON object.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A switch missing from the editor's toggles reads as off.
bool on(const PolicyEditor &editor, const char *key)
{
    return editor.toggles().value(QString::fromLatin1(key)).toBool();
}

} // namespace

// Each test gets its own fake server, ApiClient and Services; answers are set per path before the
// editor starts loading.
class TestPolicyEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lateAnswerForEarlierChoiceIsDropped();
    void saveAnswerAfterSwitchingIsDropped();
    void staleVersionKeepsTheEdits();
    void globalSaveSendsTheSwitchesAlone();
    void maintenanceQuestion_data();
    void maintenanceQuestion();
    void loadFailure_data();
    void loadFailure();
    void readOnlyEditorChangesNothing();
    void privacyPanelWithoutGlobalPolicy();

private:
    void start(PolicyEditor &editor);

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestPolicyEditor::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
}

void TestPolicyEditor::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

// Properties set on the editor before this call are already in place when componentComplete starts
// loading; staleVersionKeepsTheEdits relies on that to skip the global load.
void TestPolicyEditor::start(PolicyEditor &editor)
{
    editor.setServices(m_services.get());
    editor.classBegin();
    editor.componentComplete();
}

// A is chosen, its answer is slow; B is chosen and answers first. A's late answer changes
// nothing, and B's save goes to B's path with B's version.
void TestPolicyEditor::lateAnswerForEarlierChoiceIsDropped()
{
    m_server->setResponse(globalPath, CannedResponse::json(200, policyJson({}, 0)));
    // The trailing true makes the fake hold vm-a's answer until release is called; heldCount and
    // release below depend on it.
    m_server->setResponse(
        effectivePath("vm-a"),
        CannedResponse::json(200, policyJson({{"audio", true}, {"remoteControl", true}}, 9, "vm-a"),
                             true));
    m_server->setResponse(effectivePath("vm-b"),
                          CannedResponse::json(200, policyJson({{"screenStreaming", true}}, 2)));
    m_server->setResponse(
        storePath("vm-b"),
        CannedResponse::json(
            200, policyJson({{"screenStreaming", true}, {"twoWayChat", true}}, 3, "vm-b")));
    PolicyEditor editor;
    start(editor);
    QTRY_VERIFY(editor.loaded());
    QVERIFY(editor.globalPolicy());

    editor.setVmId(QStringLiteral("vm-a"));
    // Waits until vm-a's request is actually held, so the switch to vm-b happens while vm-a's
    // answer is still outstanding.
    QTRY_COMPARE(m_server->heldCount(effectivePath("vm-a")), 1);
    QVERIFY(editor.loading());
    QVERIFY(!editor.loaded());

    editor.setVmId(QStringLiteral("vm-b"));
    QTRY_VERIFY(editor.loaded());
    QCOMPARE(editor.loadedFor(), QStringLiteral("vm-b"));
    QVERIFY(on(editor, "screenStreaming"));
    QVERIFY(!editor.ownPolicy());

    // The spy is made before the release, so any switch change caused by vm-a's late answer would
    // be counted.
    QSignalSpy changes(&editor, &PolicyEditor::togglesChanged);
    QCOMPARE(m_server->release(effectivePath("vm-a")), 1);
    QTRY_COMPARE(m_server->answeredCount(effectivePath("vm-a")), 1);
    // Gives the late answer time to be handled after the fake reports it answered.
    QTest::qWait(100);
    QCOMPARE(changes.count(), 0);
    QVERIFY(!on(editor, "audio"));
    // 2 is vm-b's version; taking vm-a's late answer would have made it 9.
    QCOMPARE(editor.policy()->version, 2);
    // vm-b has no own policy, so the button offers to create one rather than save.
    QCOMPARE(editor.saveText(), QStringLiteral("Create override"));

    editor.setToggle(QStringLiteral("twoWayChat"), true);
    QVERIFY(editor.dirty());
    // store() returns a task; waiting on it means the request has been answered before the paths
    // are checked.
    testsupport::waitFor(editor.store());
    QCOMPARE(m_server->requestCount(storePath("vm-a")), 0);
    QCOMPARE(m_server->requestCount(storePath("vm-b")), 1);
    const RecordedRequest sent = m_server->requests(storePath("vm-b")).first();
    QCOMPARE(sent.method, QByteArray("PUT"));
    const QJsonObject body = bodyOf(sent);
    QCOMPARE(body.value("version"), QJsonValue(2));
    QCOMPARE(body.value("twoWayChat"), QJsonValue(true));
    QCOMPARE(body.value("screenStreaming"), QJsonValue(true));
    QCOMPARE(body.value("audio"), QJsonValue(false));
    // 17 catalogue switches, each sent as a boolean (so audio appears as false though never
    // loaded), plus the version.
    QCOMPARE(body.size(), 17 + 1);
    // The answer is the workstation's own policy now.
    QVERIFY(editor.ownPolicy());
    QVERIFY(editor.savedShown());
    QVERIFY(!editor.dirty());
    QCOMPARE(editor.saveText(), QStringLiteral("Save changes"));
    editor.setToggle(QStringLiteral("twoWayChat"), false);
    // Any edit after a save hides the saved marker again.
    QVERIFY(!editor.savedShown());
}

// A save of A is under way when B is chosen: its answer never shows under B.
void TestPolicyEditor::saveAnswerAfterSwitchingIsDropped()
{
    m_server->setResponse(globalPath, CannedResponse::json(200, policyJson({}, 0)));
    m_server->setResponse(effectivePath("vm-a"),
                          CannedResponse::json(200, policyJson({}, 4, "vm-a")));
    m_server->setResponse(
        storePath("vm-a"),
        CannedResponse::json(200, policyJson({{"audio", true}}, 5, "vm-a"), true));
    m_server->setResponse(effectivePath("vm-b"),
                          CannedResponse::json(200, policyJson({{"aiDailyReport", true}}, 1)));
    PolicyEditor editor;
    start(editor);
    editor.setVmId(QStringLiteral("vm-a"));
    QTRY_VERIFY(editor.loaded());
    editor.setToggle(QStringLiteral("audio"), true);
    editor.save();
    QTRY_COMPARE(m_server->heldCount(storePath("vm-a")), 1);
    QVERIFY(editor.saving());
    QCOMPARE(editor.saveText(), QStringLiteral("Saving…"));
    // No edits while the save runs.
    editor.setToggle(QStringLiteral("microphone"), true);
    QVERIFY(!on(editor, "microphone"));

    editor.setVmId(QStringLiteral("vm-b"));
    QTRY_VERIFY(editor.loaded());
    // Choosing another machine ends the saving state though vm-a's store is still held.
    QVERIFY(!editor.saving());
    QCOMPARE(m_server->release(storePath("vm-a")), 1);
    QTRY_COMPARE(m_server->answeredCount(storePath("vm-a")), 1);
    QTest::qWait(100);
    QCOMPARE(editor.loadedFor(), QStringLiteral("vm-b"));
    QVERIFY(on(editor, "aiDailyReport"));
    QVERIFY(!on(editor, "audio"));
    // The released answer for vm-a leaves vm-b's switches as loaded: no saved marker, nothing
    // dirty.
    QVERIFY(!editor.savedShown());
    QVERIFY(!editor.dirty());
}

void TestPolicyEditor::staleVersionKeepsTheEdits()
{
    // A 409 carrying a message; the editor shows the message word for word.
    const QByteArray refusal =
        R"({"message":"This VM's policy was changed by someone else (version 8). Reload it and try again."})";
    m_server->setResponse(globalPath, CannedResponse::json(200, policyJson({}, 0)));
    m_server->setResponse(effectivePath("vm-a"),
                          CannedResponse::json(200, policyJson({{"antiTamper", true}}, 7, "vm-a")));
    m_server->setResponse(storePath("vm-a"), CannedResponse::json(409, refusal));
    PolicyEditor editor;
    editor.setWorkstationEditor(true);
    editor.setRole(QStringLiteral("Administrator"));
    editor.setVmId(QStringLiteral("vm-a"));
    start(editor);
    QTRY_VERIFY(editor.loaded());
    // A workstation editor given its machine before start never asks for the global policy.
    QCOMPARE(m_server->requestCount(globalPath), 0);

    editor.setToggle(QStringLiteral("urlFiltering"), true);
    testsupport::waitFor(editor.store());
    // The save sends the version it loaded, 7, which the service refuses.
    QCOMPARE(bodyOf(m_server->requests(storePath("vm-a")).first()).value("version"), QJsonValue(7));
    QCOMPARE(editor.saveError(), QStringLiteral("This VM's policy was changed by someone else "
                                                "(version 8). Reload it and try again."));
    QVERIFY(on(editor, "urlFiltering"));
    QVERIFY(editor.dirty());
    QVERIFY(editor.canSave());
    QVERIFY(!editor.savedShown());
    // A refused save leaves the loaded version as it was.
    QCOMPARE(editor.policy()->version, 7);

    // Without a message: the call's own sentence.
    m_server->setResponse(storePath("vm-a"), CannedResponse::json(500, "{}"));
    testsupport::waitFor(editor.store());
    QCOMPARE(editor.saveError(), QStringLiteral("Failed to update this VM's policy."));
    QVERIFY(on(editor, "urlFiltering"));

    // Reset brings back the loaded switches.
    editor.reset();
    QVERIFY(!on(editor, "urlFiltering"));
    QVERIFY(!editor.dirty());
}

void TestPolicyEditor::globalSaveSendsTheSwitchesAlone()
{
    // The global policy carries an entry the console does not know; a store answers what it got.
    m_server->setHandler(globalPath, [](const RecordedRequest &request) {
        if (request.method == "PUT") {
            QJsonObject stored = QJsonDocument::fromJson(request.body).object();
            return CannedResponse::json(
                200, QJsonDocument(QJsonObject{{"toggles", stored}, {"version", 4}})
                         .toJson(QJsonDocument::Compact));
        }
        return CannedResponse::json(
            200, R"({"toggles":{"screenStreaming":true,"futureThing":"x"},"version":3})");
    });
    PolicyEditor editor;
    start(editor);
    QTRY_VERIFY(editor.loaded());
    // Only screenStreaming counts: the unknown entry is no capability.
    QCOMPARE(editor.enabledCount(), 1);
    QCOMPARE(editor.saveText(), QStringLiteral("Save changes"));
    QVERIFY(editor.bannerLead().isEmpty());

    editor.setToggle(QStringLiteral("periodicScreenshots"), true);
    editor.setToggle(QStringLiteral("maintenanceMode"), true);
    QCOMPARE(editor.enabledCount(), 2);
    QVERIFY(editor.maintenanceOn());
    // Maintenance mode is on but neither Anti-Tamper nor Violation lockout is, so save sends
    // without asking.
    editor.save(); // no protection on: no question
    QTRY_VERIFY(editor.savedShown());
    const QList<RecordedRequest> puts = m_server->requests(globalPath);
    // Two requests on the global path: the load and the PUT.
    QCOMPARE(puts.size(), 2);
    const QJsonObject body = bodyOf(puts.last());
    // The global store sends the flat switches with no version and no toggles wrapper, and carries
    // the unknown entry unchanged.
    QVERIFY(!body.contains("version"));
    QVERIFY(!body.contains("toggles"));
    QCOMPARE(body.value("futureThing"), QJsonValue("x"));
    QCOMPARE(body.value("periodicScreenshots"), QJsonValue(true));
    QCOMPARE(body.value("maintenanceMode"), QJsonValue(true));
    QCOMPARE(editor.policy()->version, 4);
    // The version in the store's answer replaces the loaded 3.
    QVERIFY(editor.headerText().endsWith(QStringLiteral(" Version 4.")));
}

void TestPolicyEditor::maintenanceQuestion_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<bool>("asks");

    // Either protection switch on with maintenance mode makes save ask first; with neither on it
    // saves at once.
    QTest::newRow("anti-tamper on asks") << QByteArray(R"({"antiTamper":true})") << true;
    QTest::newRow("violation lockout on asks")
        << QByteArray(R"({"violationLockout":true})") << true;
    QTest::newRow("both protections off saves") << QByteArray(R"({"audio":true})") << false;
}

void TestPolicyEditor::maintenanceQuestion()
{
    QFETCH(QByteArray, loaded);
    QFETCH(bool, asks);
    const QJsonObject toggles = QJsonDocument::fromJson(loaded).object();
    m_server->setResponse(globalPath, CannedResponse::json(200, policyJson(toggles, 2)));
    PolicyEditor editor;
    start(editor);
    QTRY_VERIFY(editor.loaded());
    // The spy starts after loading, so only questions raised by save are counted.
    QSignalSpy questions(&editor, &PolicyEditor::confirmationRequested);

    editor.setToggle(QStringLiteral("maintenanceMode"), true);
    editor.save();
    if (!asks) {
        QCOMPARE(questions.count(), 0);
        QTRY_VERIFY(editor.savedShown());
        return;
    }
    // Exactly one question, and nothing sent yet: save stops there and waits for saveConfirmed.
    QCOMPARE(questions.count(), 1);
    QCOMPARE(questions.first().first().toString(),
             QStringLiteral("Maintenance mode is ON. It releases any tamper lock on this machine "
                            "and suppresses new ones, so Anti-Tamper / Violation lockout will NOT "
                            "protect it while maintenance mode stays on. Save anyway?"));
    // Refused: nothing is sent, the edits stay, no message.
    QTest::qWait(50);
    // Only the load request has reached the service, since no answer to the question was given.
    QCOMPARE(m_server->requestCount(globalPath), 1);
    QVERIFY(editor.dirty());
    QVERIFY(editor.saveError().isEmpty());

    // Asked again and confirmed: stored.
    editor.save();
    QCOMPARE(questions.count(), 2);
    // Confirming sends the save the question was raised for, and the request count rises to 2.
    editor.saveConfirmed();
    QTRY_VERIFY(editor.savedShown());
    QCOMPARE(m_server->requestCount(globalPath), 2);
    // A second "yes" to the same question sends nothing more.
    editor.saveConfirmed();
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(globalPath), 2);
}

void TestPolicyEditor::loadFailure_data()
{
    QTest::addColumn<bool>("workstation");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    // The service's message wins when the answer has one; otherwise the sentence depends on
    // whether the editor is for the global policy or one machine.
    QTest::newRow("global, service's message")
        << false << QByteArray(R"({"message":"Policy store is offline."})")
        << "Policy store is offline.";
    QTest::newRow("global, no message")
        << false << QByteArray("{}") << "Failed to load monitoring policy.";
    QTest::newRow("workstation, no message")
        << true << QByteArray("{}") << "Failed to load this VM's policy.";
}

void TestPolicyEditor::loadFailure()
{
    QFETCH(bool, workstation);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    // Both paths fail with the same body, so each row checks only which editor kind's load and
    // message are used.
    m_server->setResponse(globalPath, CannedResponse::json(503, answer));
    m_server->setResponse(effectivePath("vm-a"), CannedResponse::json(500, answer));
    PolicyEditor editor;
    if (workstation) {
        editor.setWorkstationEditor(true);
        editor.setVmId(QStringLiteral("vm-a"));
    }
    start(editor);
    QTRY_COMPARE(editor.loadError(), message);
    QVERIFY(!editor.loaded());
    QVERIFY(!editor.loading());
    // After a failed load every switch reads off and edits are ignored, so there is nothing to
    // save.
    QCOMPARE(editor.toggles().value("audio").toBool(), false);
    editor.setToggle(QStringLiteral("audio"), true);
    QVERIFY(!editor.dirty());
    QVERIFY(!editor.canSave());
}

void TestPolicyEditor::readOnlyEditorChangesNothing()
{
    m_server->setResponse(effectivePath("vm-a"),
                          CannedResponse::json(200, policyJson({{"audio", true}}, 1, "vm-a")));
    PolicyEditor editor;
    editor.setWorkstationEditor(true);
    editor.setRole(QStringLiteral("ReadOnlyMonitor"));
    editor.setVmId(QStringLiteral("vm-a"));
    start(editor);
    QTRY_VERIFY(editor.loaded());
    // ReadOnlyMonitor may not edit: the switch does not move and save sends nothing to the store
    // path.
    QVERIFY(!editor.canEdit());
    editor.setToggle(QStringLiteral("audio"), false);
    QVERIFY(on(editor, "audio"));
    editor.save();
    // Waiting on store() as well makes sure no request is still on its way when the count is
    // checked.
    testsupport::waitFor(editor.store());
    QCOMPARE(m_server->requestCount(storePath("vm-a")), 0);
    QCOMPARE(editor.bannerLead(), QStringLiteral("This VM has its own policy."));

    // A new role takes effect without reloading: the same editor accepts the edit and can save.
    editor.setRole(QStringLiteral("SuperAdministrator"));
    QVERIFY(editor.canEdit());
    editor.setToggle(QStringLiteral("audio"), false);
    QVERIFY(editor.canSave());
}

void TestPolicyEditor::privacyPanelWithoutGlobalPolicy()
{
    // With the global policy failing, the panel draws its defaults, where only the always-required
    // row is on: 1 of 9.
    m_server->setResponse(globalPath, CannedResponse::json(500, "{}"));
    PrivacyControls panel;
    panel.setServices(m_services.get());
    panel.componentComplete();
    QTRY_VERIFY(!panel.loading());
    QVERIFY(!panel.policyLoaded());
    QCOMPARE(panel.countText(), QStringLiteral("1 of 9 enabled"));

    m_server->setResponse(
        globalPath, CannedResponse::json(
                        200, policyJson({{"screenRecording", true}, {"microphone", true}}, 3)));
    testsupport::waitFor(panel.load());
    // Two mirrored switches on plus the required row make 3 of 9.
    QCOMPARE(panel.countText(), QStringLiteral("3 of 9 enabled"));
    const QVariantList compliance = panel.cards().value("compliance").toList();
    QCOMPARE(compliance.last().toMap().value("status").toString(), QStringLiteral("Review needed"));
}

QTEST_GUILESS_MAIN(TestPolicyEditor)
#include "tst_policy_editor.moc"

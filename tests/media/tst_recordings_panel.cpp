// The recordings panel against the stand-in service: a page and its counts, playing a clip
// from memory, the two phases of a bulk deletion (a change under the dialog, a deletion queued
// as a job and followed to its end), Save & Clear's report and the rights that gate it all.

#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "media/recordings_panel.h"
#include "shell/deletion_job_follower.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

namespace {

// The account every test signs in with in init.
const QString avery = QStringLiteral("avery.stone@northwind.example");

} // namespace

// Each test function gets its own service, client, API and services from init, and a panel from
// makePanel; cleanup drops them all, so no state crosses tests.
class TestRecordingsPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageAndPlayer();
    void deletesOneAndSelected();
    void selectionChangedUnderTheDialog();
    void largeDeletionQueuedAndFollowed();
    void pagePastTheEndMovesToTheLast();
    void saveAndClear();
    void withoutTheRightNothingDeletes();

private:
    // A workstation of the demo organisation with `count` recordings of its own, added now.
    QString workstationWith(int count, int seconds = 300);
    void makePanel(bool canDelete = true);

    std::unique_ptr<sim::SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<RecordingsPanel> m_panel;
    // Counts workstations made; it feeds the name and the last address octet, and it is not reset
    // in init, so it keeps rising across test functions.
    int m_registered = 0;
};

void TestRecordingsPanel::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

// Test hooks are on because workstationWith fills workstations through the test-hooks bulk
// endpoint.
void TestRecordingsPanel::init()
{
    sim::SimConfig config = quickSimConfig();
    config.testHooks = true;
    m_server = std::make_unique<sim::SimServer>(config);
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    const SimReply login =
        m_client->post("/api/auth/login", {{"email", avery}, {"password", "SuperDemo-1"}});
    QCOMPARE(login.status, 200);
    m_api = std::make_unique<ApiClient>(m_server->baseUrl().toString());
    // The login's token is used both by the API client and, through bearer(), by the direct calls
    // the tests make.
    m_api->setAccessToken(login.json.value("accessToken").toString());
    m_services = std::make_unique<Services>(m_api.get());
}

void TestRecordingsPanel::cleanup()
{
    // Reset in reverse order of creation: the panel holds the services, which hold the API client,
    // so each goes before what it points at.
    m_panel.reset();
    m_services.reset();
    m_api.reset();
    m_client.reset();
    m_server.reset();
}

QString TestRecordingsPanel::workstationWith(int count, int seconds)
{
    // A new workstation, so that the demo's own media do not count.
    const QString name = QStringLiteral("REC-TEST-%1").arg(++m_registered);
    // The workstation is registered through the service with the signed-in token and a JSON body.
    SimReply made = m_client->send(
        "POST", "/api/vms",
        QJsonDocument(
            QJsonObject{{"name", name},
                        {"employeeName", "Robin Tester"},
                        {"department", "QA"},
                        {"operatingSystem", "Windows 11"},
                        {"tailscaleAddress", QStringLiteral("100.100.8.%1").arg(m_registered)},
                        {"agentVersion", "1.0"},
                        {"displays", QJsonArray()}})
            .toJson(),
        bearer(m_api->accessToken()) + HeaderList{{"Content-Type", "application/json"}});
    // Both 201 and 200 are accepted; anything else ends the run with qFatal, since a QVERIFY
    // cannot abort a function that returns a QString.
    if (made.status != 201 && made.status != 200)
        qFatal("registering a workstation failed: %d %s", made.status, made.body.constData());
    const QString vmId = made.json.value("id").toString();
    // A count of zero skips adding media; otherwise the recordings are spread over two days, each
    // lasting the given seconds, with no screenshots and all marked saved.
    if (count > 0) {
        const SimReply added =
            m_client->post("/api/test-hooks/media/bulk", {{"virtualMachineId", vmId},
                                                          {"recordings", count},
                                                          {"screenshots", 0},
                                                          {"days", 2},
                                                          {"durationSeconds", seconds},
                                                          {"saved", true}});
        if (added.status != 200)
            qFatal("adding recordings failed: %d %s", added.status, added.body.constData());
    }
    return vmId;
}

// With canDelete false, the panel is the one used to check that no deletion path opens.
void TestRecordingsPanel::makePanel(bool canDelete)
{
    m_panel = std::make_unique<RecordingsPanel>();
    m_panel->setServices(m_services.get());
    m_panel->setCanDelete(canDelete);
    // The name matches the employee given to the workstation; it appears in dialog titles such as
    // "Delete all recordings for Robin Tester".
    m_panel->setEmployeeName(QStringLiteral("Robin Tester"));
}

void TestRecordingsPanel::pageAndPlayer()
{
    // 130 clips of four seconds each: page 1 holds 100, page 2 the other 30.
    const QString vmId = workstationWith(130, 4);
    makePanel();
    m_panel->setVmId(vmId);
    testsupport::waitFor(m_panel->loadNow());
    QVERIFY(!m_panel->loadFailed());
    QCOMPARE(m_panel->rows()->rowCount(), 100);
    // Because only 100 of the 130 are on the page, the title ends with " on this page".
    QCOMPARE(m_panel->totalCount(), 130.0);
    QVERIFY2(m_panel->titleText().startsWith(QStringLiteral("SCREEN RECORDINGS · 130 · ")),
             qPrintable(m_panel->titleText()));
    QVERIFY(m_panel->titleText().endsWith(QStringLiteral(" on this page")));

    // The clip plays from memory; the next one takes its place, an answer for a clip no longer
    // chosen is dropped, and closing frees the bytes.
    QVideoSink sink;
    m_panel->player()->setVideoOutput(&sink);
    const QString first = m_panel->pageIds().at(0);
    const QString second = m_panel->pageIds().at(1);
    // The first request is held without waiting; the second is awaited, then the first is let
    // finish, and the playing id must still be the second, showing that the late answer was
    // dropped.
    auto late = m_panel->playNow(first);
    testsupport::waitFor(m_panel->playNow(second));
    testsupport::waitFor(std::move(late));
    QCOMPARE(m_panel->playingId(), second);
    QVERIFY(m_panel->playerOpen());
    QVERIFY(!m_panel->playerLoading());
    // The clip plays from bytes held in memory; closing must bring the count back to zero.
    QVERIFY(m_panel->player()->heldBytes() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->player()->showing(), 20000);
    QVERIFY2(m_panel->player()->errorText().isEmpty(), qPrintable(m_panel->player()->errorText()));
    // A four-second clip must report more than 3000 milliseconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->player()->duration() > 3000, 10000);
    m_panel->closePlayer();
    QVERIFY(!m_panel->playerOpen());
    QCOMPARE(m_panel->player()->heldBytes(), 0);

    // Page 2 holds the rest; the selection never spans pages.
    m_panel->setSelected(first, true);
    m_panel->setPage(2);
    QTRY_VERIFY(!m_panel->loading());
    QCOMPARE(m_panel->rows()->rowCount(), 30);
    QCOMPARE(m_panel->selectedCount(), 0);
    QVERIFY(m_panel->titleText().endsWith(QStringLiteral(" on this page")));
}

void TestRecordingsPanel::deletesOneAndSelected()
{
    // With five recordings, all fit on one page, so the title has no " on this page" suffix.
    const QString vmId = workstationWith(5);
    makePanel();
    m_panel->setVmId(vmId);
    testsupport::waitFor(m_panel->loadNow());

    // Every recording is shown: the title ends with their size alone.
    QVERIFY(m_panel->titleText().startsWith(QStringLiteral("SCREEN RECORDINGS · 5 · ")));
    QVERIFY(!m_panel->titleText().endsWith(QStringLiteral(" on this page")));

    const QString one = m_panel->pageIds().at(0);
    m_panel->deleteOne(one);
    QVERIFY(m_panel->dialogOpen());
    QCOMPARE(m_panel->dialogTitle(), QStringLiteral("Delete recording"));
    // A single deletion needs no typed confirmation.
    QCOMPARE(m_panel->dialogTypedConfirmation(), QString());
    testsupport::waitFor(m_panel->confirmNow());
    QVERIFY(!m_panel->dialogOpen());
    QCOMPARE(m_panel->noticeTone(), QStringLiteral("success"));
    QVERIFY(m_panel->noticeText().startsWith(QStringLiteral("Recording deleted · ")));
    // QTRY because the count updates after the deletion returns.
    QTRY_COMPARE(m_panel->totalCount(), 4.0);

    m_panel->setSelection(m_panel->pageIds().mid(0, 1));
    testsupport::waitFor(m_panel->deleteSelectedNow());
    QVERIFY(m_panel->dialogOpen());
    // With one selected, the title and button use the singular.
    QCOMPARE(m_panel->dialogTitle(), QStringLiteral("Delete 1 selected recording"));
    QCOMPARE(m_panel->dialogConfirmText(), QStringLiteral("Delete 1 recording"));
    testsupport::waitFor(m_panel->confirmNow());
    QVERIFY(!m_panel->dialogOpen());
    QVERIFY2(m_panel->noticeText().startsWith(QStringLiteral("Deleted 1 recording · ")),
             qPrintable(m_panel->noticeText()));
    // The selection is cleared once its deletion succeeds.
    QCOMPARE(m_panel->selectedCount(), 0);
    QTRY_COMPARE(m_panel->totalCount(), 3.0);
}

void TestRecordingsPanel::selectionChangedUnderTheDialog()
{
    const QString vmId = workstationWith(30);
    makePanel();
    m_panel->setVmId(vmId);
    testsupport::waitFor(m_panel->loadNow());

    testsupport::waitFor(m_panel->deleteAllNow());
    QVERIFY(m_panel->dialogOpen());
    QCOMPARE(m_panel->dialogTitle(), QStringLiteral("Delete all recordings for Robin Tester"));
    // From 25 on the count is typed, as plain digits.
    QCOMPARE(m_panel->dialogTypedConfirmation(), QStringLiteral("30"));
    // For 30 the text has no background wording; the 230 case below has it.
    QVERIFY(!m_panel->dialogText().contains(QStringLiteral("background")));

    // Someone else deletes one meanwhile: the service refuses, the dialog stays with its text.
    const QString gone = m_panel->pageIds().at(3);
    // The fourth recording is deleted directly through the service, behind the open dialog.
    QCOMPARE(m_client->send("DELETE", "/api/recordings/" + gone, {}, bearer(m_api->accessToken()))
                 .status,
             204);
    QString failure;
    // confirmNow throws a UserError when the service refuses; its message is kept to prove the
    // refusal.
    try {
        testsupport::waitFor(m_panel->confirmNow());
    } catch (const UserError &e) {
        failure = e.message();
    }
    QVERIFY2(!failure.isEmpty(), "the deletion went through");
    QVERIFY(m_panel->dialogOpen());
    // The panel's count goes to 29 after the refusal, and the service's own count of 29 shows the
    // refused request deleted none of the rest.
    QTRY_COMPARE(m_panel->totalCount(), 29.0);
    // Nothing was deleted.
    QCOMPARE(m_client
                 ->get("/api/vms/" + vmId + "/recordings/page?page=1&pageSize=100",
                       bearer(m_api->accessToken()))
                 .json.value("totalCount")
                 .toInt(),
             29);
    m_panel->closeDialog();
    QVERIFY(!m_panel->dialogOpen());
}

void TestRecordingsPanel::largeDeletionQueuedAndFollowed()
{
    // 230 recordings give three pages, the third holding 30; a clip from page 3 is playing when
    // everything is deleted.
    const QString vmId = workstationWith(230);
    makePanel();
    m_panel->setVmId(vmId);
    testsupport::waitFor(m_panel->loadNow());
    m_panel->setPage(3);
    QTRY_VERIFY(!m_panel->loading());
    const QString played = m_panel->pageIds().at(0);
    testsupport::waitFor(m_panel->playNow(played));
    QVERIFY(m_panel->playerOpen());

    testsupport::waitFor(m_panel->deleteAllNow());
    QVERIFY(m_panel->dialogText().endsWith(
        QStringLiteral(" This many are deleted in the background; you can keep working while it "
                       "runs.")));
    testsupport::waitFor(m_panel->confirmNow());
    QVERIFY(!m_panel->dialogOpen());
    // A job id shows that the deletion was queued rather than done at once.
    QVERIFY(!m_panel->jobId().isEmpty());
    // One job at a time: no second bulk deletion while this one is followed.
    QVERIFY(!m_panel->bulkDeletionAllowed());

    // The follower polls every 100 milliseconds and reports the end through jobFinished; setting
    // the job id starts it.
    DeletionJobFollower follower;
    follower.setServices(m_services.get());
    follower.setInterval(100);
    connect(&follower, &DeletionJobFollower::finished, m_panel.get(),
            &RecordingsPanel::jobFinished);
    follower.setJobId(m_panel->jobId());
    // The panel clears its job id when told the job finished; up to 30 seconds are allowed.
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->jobId().isEmpty(), 30000);
    QCOMPARE(m_panel->noticeTone(), QStringLiteral("success"));
    QVERIFY2(m_panel->noticeText().startsWith(QStringLiteral("Deleted 230 recordings · ")),
             qPrintable(m_panel->noticeText()));
    // The deleted recording's player closed; back to page 1, which is empty now.
    QVERIFY(!m_panel->playerOpen());
    QCOMPARE(m_panel->player()->heldBytes(), 0);
    QTRY_COMPARE(m_panel->page(), 1);
    QTRY_VERIFY(!m_panel->loading());
    QCOMPARE(m_panel->totalCount(), 0.0);
    QVERIFY(m_panel->bulkDeletionAllowed());
}

void TestRecordingsPanel::pagePastTheEndMovesToTheLast()
{
    // 150 recordings: page 2 holds 50.
    const QString vmId = workstationWith(150);
    makePanel();
    m_panel->setVmId(vmId);
    testsupport::waitFor(m_panel->loadNow());
    m_panel->setPage(2);
    QTRY_VERIFY(!m_panel->loading());
    // Sixty go elsewhere (this page's fifty and ten of page 1): page 2 is past the end now.
    QStringList gone = m_panel->pageIds();
    const SimReply first = m_client->get("/api/vms/" + vmId + "/recordings/page?page=1&pageSize=10",
                                         bearer(m_api->accessToken()));
    for (const QJsonValue &item : first.json.value("items").toArray())
        gone.append(item.toObject().value("id").toString());
    QCOMPARE(gone.size(), 60);
    for (const QString &id : std::as_const(gone))
        QCOMPARE(m_client->send("DELETE", "/api/recordings/" + id, {}, bearer(m_api->accessToken()))
                     .status,
                 204);
    // With 90 left, everything fits on page 1, so page 2 is past the end and the reload moves the
    // panel to page 1.
    m_panel->reload();
    QTRY_COMPARE(m_panel->page(), 1);
    QTRY_VERIFY(!m_panel->loading());
    QCOMPARE(m_panel->totalCount(), 90.0);
    QCOMPARE(m_panel->rows()->rowCount(), 90);
}

void TestRecordingsPanel::saveAndClear()
{
    makePanel();
    // Any id serves here, since saving and clearing goes through the function injected below
    // rather than the service.
    m_panel->setVmId(QStringLiteral("any"));
    // Disabled with its reason until the archive can take the files.
    QVERIFY(!m_panel->saveClearEnabled());
    QCOMPARE(m_panel->saveClearHint(),
             QStringLiteral("Open the VeltraTeam desktop app to save to your computer and clear."));
    // Inside the host, the hint moves on to asking for a folder.
    m_panel->setArchiveInsideHost(true);
    QCOMPARE(m_panel->saveClearHint(),
             QStringLiteral("Choose a folder to save to first (Save to this computer, above)."));
    m_panel->setArchiveHasFolder(true);
    m_panel->setArchiveFolder(QStringLiteral("/archive"));
    QVERIFY(m_panel->saveClearEnabled());
    // A running archive disables the action again.
    m_panel->setArchiveRunning(true);
    QVERIFY(!m_panel->saveClearEnabled());
    m_panel->setArchiveRunning(false);

    bool fail = true;
    // The injected function fails the first time and answers with fixed counts once fail is
    // cleared.
    m_panel->setSaveAndClear([&fail](QString) -> QCoro::Task<ClearAnswer> {
        if (fail)
            throw UserError(QStringLiteral("Choose a folder to save to first."));
        ClearAnswer answer;
        answer.saved = 3;
        answer.recordingsCleared = 1;
        answer.screenshotsCleared = 2;
        answer.recordingBytes = 1024;
        answer.screenshotFilesNotSaved = 1;
        co_return answer;
    });
    m_panel->openSaveAndClear();
    QCOMPARE(m_panel->dialogTitle(), QStringLiteral("Save & clear Robin Tester"));
    // confirmDialog is not awaited; a failure comes back through dialogFailed with the error's
    // message, and the dialog stays open for another try.
    QSignalSpy failed(m_panel.get(), &MediaPanel::dialogFailed);
    m_panel->confirmDialog();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Choose a folder to save to first."));
    QVERIFY(m_panel->dialogOpen());
    fail = false;
    testsupport::waitFor(m_panel->confirmNow());
    QVERIFY(!m_panel->dialogOpen());
    QCOMPARE(m_panel->noticeTone(), QStringLiteral("info"));
    // The notice is built from the answer: 3 saved to /archive, 1 recording and 2 screenshots
    // removed, 1024 recording bytes shown as "1.0 KB freed", and 1 screenshot file not yet saved.
    QCOMPARE(m_panel->noticeText(),
             QStringLiteral("Saved 3 file(s) to /archive. Removed 1 recording(s) and 2 "
                            "screenshot(s) from the server (1.0 KB freed). 1 could not be saved "
                            "yet and stay on the server."));
}

void TestRecordingsPanel::withoutTheRightNothingDeletes()
{
    const QString vmId = workstationWith(3);
    makePanel(false);
    m_panel->setVmId(vmId);
    testsupport::waitFor(m_panel->loadNow());
    // Without the right, selecting is ignored and the count stays at zero.
    m_panel->setSelected(m_panel->pageIds().at(0), true);
    QCOMPARE(m_panel->selectedCount(), 0);
    m_panel->deleteOne(m_panel->pageIds().at(0));
    // Neither deleting one nor deleting all opens a dialog.
    testsupport::waitFor(m_panel->deleteAllNow());
    QVERIFY(!m_panel->dialogOpen());
    QVERIFY(!m_panel->bulkDeletionAllowed());
    m_panel->setArchiveInsideHost(true);
    m_panel->setArchiveHasFolder(true);
    // Save & Clear stays disabled even with the host and folder flags set.
    QVERIFY(!m_panel->saveClearEnabled());
}

QTEST_MAIN(TestRecordingsPanel)
#include "tst_recordings_panel.moc"

// The Recordings page as it is drawn, against the stand-in service: the employees, the chosen
// employee's recordings with their counts, a selection, the player and the confirmation.

#include "core/api_client.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "live/fleet_model.h"
#include "media/recordings_panel.h"
#include "shell/design/theme.h"
#include "sim_client.h"
#include "task_wait.h"
#include "view_harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

// Links each statically built QML module into the test binary and registers it, so the page's QML
// can import these modules without loading plugins at run time.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)

class TestRecordingsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void page_data();
    void page();
};

void TestRecordingsView::initTestCase()
{
    // Turns off info-level logging for every category whose name starts with "veltrateam.sim",
    // leaving warnings from the simulated server visible.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    // Set once for the whole run; cleanup resets only the dark flag, so reduced motion stays on
    // across both data rows.
    Theme::instance()->setReducedMotion(true);
}

void TestRecordingsView::cleanup()
{
    // Theme is a process-wide singleton, so the "dark" row would otherwise carry dark mode into
    // whatever runs after it.
    Theme::instance()->setDark(false);
}

void TestRecordingsView::page_data()
{
    // Each row runs page() once, so the same checks and snapshots are taken in both light and dark
    // themes.
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestRecordingsView::page()
{
    QFETCH(bool, dark);
    sim::SimConfig config = quickSimConfig();
    config.testHooks = true;
    sim::SimServer server(config);
    // Port 0 lets the server pick a free port; a returned 0 is treated as a failure to bind.
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    // The login goes through the raw SimClient only to obtain a token; the ApiClient built next
    // reuses that token for every later call.
    const SimReply login =
        client.post("/api/auth/login",
                    {{"email", "avery.stone@northwind.example"}, {"password", "SuperDemo-1"}});
    QCOMPARE(login.status, 200);
    ApiClient api(server.baseUrl().toString());
    api.setAccessToken(login.json.value("accessToken").toString());
    Services services(&api);
    FleetModel fleet(&api);
    // The page chooses the fleet's first entry, so the fleet must have finished loading and be
    // non-empty before the view loads.
    testsupport::waitFor(fleet.load());
    QVERIFY(fleet.rowCount() > 0);

    // Set before the view is built, so the page is drawn in this row's theme from its first frame.
    Theme::instance()->setDark(dark);
    ViewHarness view;
    // Services are attached to the view's engine before loading, so the page can reach them as
    // soon as it is created.
    Services::attach(&view.engine(), &services);
    QVERIFY2(view.load(QUrl::fromLocalFile(QFINDTESTDATA("RecordingsTestPage.qml")),
                       {{"fleet", QVariant::fromValue<QObject *>(&fleet)}}, {1440, 900}),
             qPrintable(view.errors()));

    // The first employee is chosen; its recordings load.
    const FleetEntry &first = fleet.entries().first();
    // QTRY because the first employee is chosen only after the page has loaded.
    QTRY_COMPARE(view.text("mediaChosenEmployee"), first.employee);
    QCOMPARE(view.text("mediaChosenDetail"), first.vm + QStringLiteral(" · ") + first.dept);
    QTRY_VERIFY(view.find("recordingsPanel"));
    // The panel object is reached through the item's "panel" property rather than being created by
    // the test.
    auto *panel = view.find("recordingsPanel")->property("panel").value<RecordingsPanel *>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->loaded() && !panel->loading());
    // On failure, the message carries the panel's error text and VM id.
    QVERIFY2(!panel->loadFailed(), qPrintable(panel->errorText() + " vm=" + panel->vmId()));
    QTRY_VERIFY(view.findAll("recordingRow").size() > 0);
    QVERIFY(view.text("recordingsTitle").startsWith(QStringLiteral("SCREEN RECORDINGS · ")));
    QTRY_VERIFY(view.text("retentionChip").isEmpty() ||
                !view.findShown("retentionChip")->property("visible").isNull());
    QVERIFY(view.shown("selectAllRecordings"));
    QVERIFY(!view.shown("recordingsSelection"));
    QVERIFY(!view.shown("recordingsEmpty"));
    view.snapshot(QStringLiteral("recordings-page"));

    // Two chosen: the bar at the foot counts them with their size.
    panel->setSelection(panel->pageIds().mid(0, 2));
    QTRY_VERIFY(view.shown("recordingsSelection"));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("2 recordings selected")));
    view.snapshot(QStringLiteral("recordings-selection"));

    // The player over the page, with the clip's start and details.
    testsupport::waitFor(panel->playNow(panel->pageIds().at(0)));
    QTRY_VERIFY(view.findShown("playerDetail"));
    QVERIFY(view.findShown("playerDetail")
                ->property("text")
                .toString()
                .contains(QStringLiteral(" · ")));
    // The clip plays in the page's own video output.
    QTRY_VERIFY_WITH_TIMEOUT(panel->player()->showing(), 20000);
    QTRY_VERIFY(panel->player()->position() > 500);
    view.snapshot(QStringLiteral("recordings-player"));
    panel->closePlayer();
    QTRY_VERIFY(!view.findShown("playerDetail"));

    // The confirmation of the selection, with its facts.
    testsupport::waitFor(panel->deleteSelectedNow());
    QTRY_VERIFY(view.visibleTexts().contains(QStringLiteral("Delete 2 selected recordings")));
    const QStringList texts = view.visibleTexts();
    QVERIFY2(texts.contains(QStringLiteral("Delete 2 selected recordings")),
             qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("Delete 2 recordings")));
    view.snapshot(QStringLiteral("recordings-dialog"));
    // Closing must remove the dialog's title from the visible texts before the row ends.
    panel->closeDialog();
    QTRY_VERIFY(!view.visibleTexts().contains(QStringLiteral("Delete 2 selected recordings")));
}

// QTEST_MAIN supplies main(), creates the application object and runs every private slot with its
// data rows.
QTEST_MAIN(TestRecordingsView)
#include "tst_recordings_view.moc"

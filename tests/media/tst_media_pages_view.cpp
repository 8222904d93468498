// The Recordings and Screenshots pages as they are drawn, against the stand-in service: the
// employees, the chosen employee's recordings with their counts, a selection, the player and the
// confirmation; the chosen employee's screenshots by day with their pictures.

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

// Static QML plugins are imported by name so that the engine in this binary can resolve the
// modules the test pages import; without these lines the pages would fail to load.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)

class TestMediaPagesView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void page_data();
    void page();
    // The screenshots test reuses the same rows, so each page is drawn once light and once dark.
    void screenshotsPage_data() { page_data(); }
    void screenshotsPage();
};

void TestMediaPagesView::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    // Set once for the whole run; cleanup resets only the dark flag, so reduced motion stays on
    // for every row of every test function.
    Theme::instance()->setReducedMotion(true);
}

void TestMediaPagesView::cleanup()
{
    // Runs after each data row, so a dark row never hands its theme to the next row or function.
    Theme::instance()->setDark(false);
}

void TestMediaPagesView::page_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestMediaPagesView::page()
{
    QFETCH(bool, dark);
    sim::SimConfig config = quickSimConfig();
    // Test hooks are on for the recordings page only; the screenshots test leaves the config as
    // quickSimConfig gives it.
    config.testHooks = true;
    sim::SimServer server(config);
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    ApiClient api(server.baseUrl().toString());
    // The token from signing in is handed to the API client; the check stops the test before any
    // model asks the service without one.
    api.setAccessToken(signInAs(client));
    QVERIFY(api.hasAccessToken());
    Services services(&api);
    FleetModel fleet(&api);
    // waitFor blocks until the fleet has loaded; the rowCount check guarantees that
    // entries().first() below exists.
    testsupport::waitFor(fleet.load());
    QVERIFY(fleet.rowCount() > 0);

    // The theme is set before the view loads, so the page is built in the row's theme from the
    // start.
    Theme::instance()->setDark(dark);
    ViewHarness view;
    // Services are attached to the engine before load, so the page's components find them when
    // they are created.
    Services::attach(&view.engine(), &services);
    // The page gets the loaded fleet as an initial property and a 1440 by 900 window; on failure
    // the harness's errors become the message.
    QVERIFY2(view.load(QUrl::fromLocalFile(QFINDTESTDATA("RecordingsTestPage.qml")),
                       {{"fleet", QVariant::fromValue<QObject *>(&fleet)}}, {1440, 900}),
             qPrintable(view.errors()));

    // The first employee is chosen; its recordings load.
    const FleetEntry &first = fleet.entries().first();
    // QTRY because the page picks its first employee after loading; the detail line joins VM and
    // department with " · ".
    QTRY_COMPARE(view.text("mediaChosenEmployee"), first.employee);
    QCOMPARE(view.text("mediaChosenDetail"), first.vm + QStringLiteral(" · ") + first.dept);
    QTRY_VERIFY(view.find("recordingsPanel"));
    // The C++ panel is read off the item's panel property, so its state can be checked and driven
    // directly while the view shows the result.
    auto *panel = view.find("recordingsPanel")->property("panel").value<RecordingsPanel *>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->loaded() && !panel->loading());
    QVERIFY2(!panel->loadFailed(), qPrintable(panel->errorText() + " vm=" + panel->vmId()));
    QTRY_VERIFY(view.findAll("recordingRow").size() > 0);
    QVERIFY(view.text("recordingsTitle").startsWith(QStringLiteral("SCREEN RECORDINGS · ")));
    // Passes when the chip has no text, or when the shown chip has a visible property at all.
    QTRY_VERIFY(view.text("retentionChip").isEmpty() ||
                !view.findShown("retentionChip")->property("visible").isNull());
    // With rows loaded and nothing selected, select-all shows, while neither the selection bar nor
    // the empty state does.
    QVERIFY(view.shown("selectAllRecordings"));
    QVERIFY(!view.shown("recordingsSelection"));
    QVERIFY(!view.shown("recordingsEmpty"));
    view.snapshot(QStringLiteral("recordings-page"));

    // Narrow (a window with the sidebar): the actions move under the title, inside the page.
    view.resize(1000, 800);
    QTRY_VERIFY(view.find("refreshButton"));
    QQuickItem *refresh = view.find("refreshButton");
    // The refresh button's right edge, mapped into scene coordinates, must lie within the 1000
    // pixel width, so the actions are not pushed off the window.
    QTRY_VERIFY(refresh->mapToScene(QPointF(refresh->width(), 0)).x() <= 1000);
    view.snapshot(QStringLiteral("recordings-page-narrow"));
    view.resize(1440, 900);

    // Two chosen: the bar at the foot counts them with their size.
    panel->setSelection(panel->pageIds().mid(0, 2));
    // The first two ids of the page are selected; the bar counts exactly those two.
    QTRY_VERIFY(view.shown("recordingsSelection"));
    QVERIFY(view.visibleTexts().contains(QStringLiteral("2 recordings selected")));
    view.snapshot(QStringLiteral("recordings-selection"));

    // The player over the page, with the clip's start and details.
    testsupport::waitFor(panel->playNow(panel->pageIds().at(0)));
    QTRY_VERIFY(view.findShown("playerDetail"));
    // The detail line holds several facts about the clip separated by " · ".
    QVERIFY(view.findShown("playerDetail")
                ->property("text")
                .toString()
                .contains(QStringLiteral(" · ")));
    // The clip plays in the page's own video output.
    QTRY_VERIFY_WITH_TIMEOUT(panel->player()->showing(), 20000);
    // Past half a second of position, the clip is playing, not just showing its first frame.
    QTRY_VERIFY(panel->player()->position() > 500);
    view.snapshot(QStringLiteral("recordings-player"));
    panel->closePlayer();
    QTRY_VERIFY(!view.findShown("playerDetail"));

    // The confirmation of the selection, with its facts.
    testsupport::waitFor(panel->deleteSelectedNow());
    // Both the title and the confirm button name the two recordings still selected from above.
    QTRY_VERIFY(view.visibleTexts().contains(QStringLiteral("Delete 2 selected recordings")));
    const QStringList texts = view.visibleTexts();
    QVERIFY2(texts.contains(QStringLiteral("Delete 2 selected recordings")),
             qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("Delete 2 recordings")));
    view.snapshot(QStringLiteral("recordings-dialog"));
    // The dialog is closed without confirming, so nothing is deleted.
    panel->closeDialog();
    QTRY_VERIFY(!view.visibleTexts().contains(QStringLiteral("Delete 2 selected recordings")));
}

void TestMediaPagesView::screenshotsPage()
{
    QFETCH(bool, dark);
    sim::SimConfig config = quickSimConfig();
    sim::SimServer server(config);
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    ApiClient api(server.baseUrl().toString());
    api.setAccessToken(signInAs(client));
    QVERIFY(api.hasAccessToken());
    Services services(&api);
    FleetModel fleet(&api);
    testsupport::waitFor(fleet.load());

    Theme::instance()->setDark(dark);
    ViewHarness view;
    Services::attach(&view.engine(), &services);
    QVERIFY2(view.load(QUrl::fromLocalFile(QFINDTESTDATA("ScreenshotsTestPage.qml")),
                       {{"fleet", QVariant::fromValue<QObject *>(&fleet)}}, {1440, 900}),
             qPrintable(view.errors()));

    // The chosen employee's screenshots load through the page's loader, by day, with pictures.
    QTRY_COMPARE(view.text("mediaChosenEmployee"), fleet.entries().first().employee);
    QTRY_VERIFY_WITH_TIMEOUT(
        view.text("screenshotsTitle").startsWith(QStringLiteral("TASK SCREENSHOTS · ")), 10000);
    QVERIFY(!view.shown("screenshotsError"));
    QTRY_VERIFY(view.findShown("dayHeader"));
    // The lambda runs again on each retry and passes once any tile's picture reports status 1;
    // pictures may take up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QQuickItem *picture : view.findAll("tilePicture")) {
                if (picture->property("status").toInt() == 1) // Image.Ready
                    return true;
            }
            return false;
        }(),
        15000);
    view.snapshot(QStringLiteral("screenshots-page"));
}

QTEST_MAIN(TestMediaPagesView)
#include "tst_media_pages_view.moc"

/*
 * Tests the live wall QML view loaded in a harness against a fake HTTP server and fake viewing
 * links: paging and layouts, presence badges, tiles keeping their order while pointed at or
 * focused, the smallest window, the tabs view and the ending of sessions whenever tiles go away.
 * Wall answers ticket, stop and presence requests for each workstation, attaches the services to
 * the QML engine and then loads the view with a FleetModel. Tests find items by object name, click
 * them, push status changes into the fleet and emit signals on fake links. They check the layout,
 * the server's recorded requests and the reason of every stop. initTestCase sets test paths and
 * reduced motion once for all test functions.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "fake_viewing_link.h"
#include "fleet_fixture.h"
#include "live/fleet_model.h"
#include "live/live_tile_controller.h"
#include "live/live_view_launcher.h"
#include "live/live_wall_controller.h"
#include "live/wall_rules.h"
#include "quick_support.h"
#include "shell/design/theme.h"
#include "state_text.h"
#include "view_harness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// Imports the statically linked QML plugins so the view's modules resolve when the harness loads
// them.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)

using testsupport::find;
using testsupport::findAll;
using testsupport::findShown;
using testsupport::visibleTexts;

namespace {

// The fake links of the running test function.
std::unique_ptr<FakeLinks> fakeLinks;

// Seven workstations, four of them connected.
QList<FleetEntry> wallFleet()
{
    // Entries without a status are treated as connected by the tests below: alpha, charlie, delta
    // and foxtrot come first in the grid, and charlie's capture is paused with the screen locked.
    QList<FleetEntry> list =
        fixture::fleetOf({"ws-alpha", "ws-bravo:offline", "ws-charlie:connected:PausedLocked",
                          "ws-delta", "ws-echo:reconnecting", "ws-foxtrot", "ws-golf:offline"});
    const QStringList names{"Dana Ruiz",   "Sam Lee",     "Priya Natarajan", "Tom Berg",
                            "Ines Duarte", "Marco Rossi", "Aiko Tanaka"};
    // Names are assigned by index, so the name list must be at least as long as the fleet.
    for (int i = 0; i < list.size(); ++i) {
        list[i].employee = names.at(i);
        list[i].initials = fleet::initialsOf(names.at(i));
    }
    return list;
}

// For name ws-delta this gives /api/vms/id-ws-delta/stream-ticket; the stop path uses S-ws-delta,
// which matches because Wall's ticket answer names S- plus the same name.
QByteArray ticketPath(const QString &name)
{
    return "/api/vms/id-" + name.toUtf8() + "/stream-ticket";
}
QByteArray stopPath(const QString &name)
{
    return "/api/viewing-sessions/S-" + name.toUtf8() + "/stop";
}

struct Wall
{
    FakeHttpServer server;
    // The wall's tiles call this service through the engine's services.
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<Services> services;
    // The fleet model has no parent and lives as long as the Wall.
    FleetModel fleet{nullptr};
    ViewHarness harness;

    // Defaults to a 1280×1200 window; emptyFleet and smallestWindow pass their own sizes.
    explicit Wall(QList<FleetEntry> entries, QSize size = {1280, 1200})
    {
        if (!server.listen())
            qFatal("no port");
        for (const FleetEntry &entry : entries) {
            const QString name = entry.vm;
            // Each ticket names its own session S-<name>, so the stops of different tiles can be
            // told apart.
            server.setResponse(ticketPath(name),
                               CannedResponse::json(200, R"({"viewingSessionId":"S-)" +
                                                             name.toUtf8() +
                                                             R"(","token":"t","iceServers":[],
                    "appliedQuality":{"profile":"Balanced","maxWidth":1280,"maxHeight":720,
                    "targetFps":15}})"));
            // Every stop answers 204 with no body; below, alpha's presence reports two viewers,
            // and delta alone gets no presence answer, which gridPageAndTiles expects to show as
            // presence unknown.
            server.setResponse(stopPath(name), CannedResponse::json(204, {}));
            // Somebody watches alpha live; the others answer nothing (presence unknown).
            if (name == u"ws-alpha")
                server.setResponse("/api/vms/id-ws-alpha/presence",
                                   CannedResponse::json(200, R"({"notificationState":
                                       "LiveMonitoringActive","activeViewerCount":2})"));
            else if (name != u"ws-delta")
                server.setResponse("/api/vms/id-" + name.toUtf8() + "/presence",
                                   CannedResponse::json(200, R"({"notificationState":
                                       "MonitoringActive","activeViewerCount":0})"));
        }
        api = std::make_unique<ApiClient>(server.baseAddress());
        services = std::make_unique<Services>(api.get());
        services->setLinkFactory(fakeLinks->factory());
        // Done before loading so tile controllers created while the view loads already find the
        // services.
        Services::attach(&harness.engine(), services.get());

        fleet.setEntries(std::move(entries));
        // On a load failure the errors are printed and root() stays null, so each test fails at
        // its QVERIFY(view.root()).
        if (!harness.load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Live/LiveWallView")),
                          {{"fleet", QVariant::fromValue<QObject *>(&fleet)}}, size)) {
            qWarning() << harness.errors();
            return;
        }
        if (!QTest::qWaitForWindowExposed(harness.window()))
            qWarning("window not exposed");
    }
    // Closing the harness first lets the tiles send their stops while the server still exists; the
    // wait ends after 3000 ms and its result is ignored.
    ~Wall()
    {
        harness.close();
        (void)QTest::qWaitFor([] { return FakeViewingLink::alive == 0; }, 3000);
    }

    // Null when the view did not load; wall() and the other helpers assume it did.
    QQuickItem *root() const { return harness.rootObject() ? harness.root() : nullptr; }
    QQuickWindow *window() const { return harness.window(); }
    LiveWallController *wall() const
    {
        return root()->property("wall").value<LiveWallController *>();
    }
    // Tests index into this list and expect the grid's order, connected workstations first.
    QList<QQuickItem *> tiles() const { return findAll(root(), "liveTile"); }
    LiveTileController *controller(QQuickItem *tile) const
    {
        return tile->property("controller").value<LiveTileController *>();
    }
    QStringList stopReasons(const QString &name) const
    {
        QStringList reasons;
        for (const RecordedRequest &request : server.requests(stopPath(name)))
            reasons.append(
                QJsonDocument::fromJson(request.body).object().value("reason").toString());
        return reasons;
    }
    // Presses "Start viewing" on a tile and brings its stream up.
    bool watch(QQuickItem *tile)
    {
        QQuickItem *button = nullptr;
        if (!QTest::qWaitFor([&] {
                button = findShown(tile, "tileStartViewing");
                return button && button->width() > 0;
            }))
            return false;
        harness.click(button);
        LiveTileController *c = controller(tile);
        const int before = int(fakeLinks->made.size());
        if (!QTest::qWaitFor([&] {
                return fakeLinks->made.size() > before && fakeLinks->made.last() &&
                       fakeLinks->made.last()->opened;
            }))
            return false;
        emit fakeLinks->made.last()->streamArrived();
        return stateText(c->mediaState()) == u"connected";
    }
};

} // namespace

class TestLiveWallView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { fakeLinks = std::make_unique<FakeLinks>(); }
    void cleanup() { fakeLinks.reset(); }

    void gridPageAndTiles();
    void changingPageEndsTheSessionsOfTilesThatLeave();
    void tilesStayPutWhileAimedAt();
    void smallestWindow();
    void tabsView();
    void leavingThePageStopsEveryTileSession();
    void emptyFleet();
};

// Test mode points QStandardPaths at test-only locations, so the stored tab list never touches the
// user's own data.
void TestLiveWallView::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    Theme::instance()->setReducedMotion(true);
}

void TestLiveWallView::gridPageAndTiles()
{
    Wall view(wallFleet());
    QVERIFY(view.root());
    LiveWallController *wall = view.wall();
    // With this fleet the wall starts in the featured layout, where the first two tiles are big.
    QCOMPARE(wall->layout(), QStringLiteral("featured"));
    const QList<QQuickItem *> tiles = view.tiles();
    // Five tiles show on the first page of seven workstations: the four connected ones, then
    // bravo.
    QCOMPARE(tiles.size(), 5);
    // Connected first, in fleet order.
    QCOMPARE(tiles.at(2)->property("vmId").toString(), QStringLiteral("id-ws-delta"));
    QCOMPARE(tiles.at(4)->property("vmId").toString(), QStringLiteral("id-ws-bravo"));
    QVERIFY(tiles.at(0)->property("big").toBool());
    QVERIFY(tiles.at(1)->property("big").toBool());
    QVERIFY(!tiles.at(2)->property("big").toBool());
    QVERIFY(tiles.at(0)->width() > tiles.at(2)->width());
    QCOMPARE(find(view.root(), "pageRange")->property("text").toString(),
             QStringLiteral("1–5 of 7"));
    QVERIFY(find(view.root(), "equalGrid")->isVisible());

    // Presence: the watched one shows LIVE and its viewers; one could not be read.
    QTRY_VERIFY(findShown(tiles.at(0), "tileLive"));
    QCOMPARE(find(tiles.at(0), "tileViewers")->property("text").toString(),
             QStringLiteral("2 viewing"));
    QTRY_VERIFY(findShown(tiles.at(2), "tilePresenceUnknown"));
    QVERIFY(!findShown(tiles.at(1), "tileLive"));
    QVERIFY(!findShown(tiles.at(1), "tilePresenceUnknown"));

    const QStringList texts = visibleTexts(view.root());
    for (const char *expected :
         {"Live Monitoring",
          "Authorized, audited sessions · audio & remote control only with the employee's consent",
          "Grid", "Tabs", "Equal grid", "VIEW ONLY", "Start viewing", "Notifies Dana Ruiz",
          "Connected", "Offline", "Quality —", "FPS —", "Bitrate —", "Latency —", "Secure",
          "viewing state unknown"}) {
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    }
    // The offline tile shows its status instead of a button.
    QVERIFY(!findShown(tiles.at(4), "tileStartViewing"));
    QCOMPARE(findShown(tiles.at(4), "tileStatusLabel")->property("text").toString(),
             QStringLiteral("Offline"));
    // Showing the wall started nothing.
    QVERIFY(fakeLinks->made.isEmpty());

    // "Start viewing" starts the tile's own session and does not open the viewer.
    QSignalSpy opened(LiveViewLauncher::instance(), &LiveViewLauncher::openRequested);
    testsupport::click(view.window(), findShown(tiles.at(2), "tileStartViewing"));
    QTRY_VERIFY(findShown(tiles.at(2), "tileConnecting"));
    QCOMPARE(opened.size(), 0);
    QTRY_VERIFY(!fakeLinks->made.isEmpty() && fakeLinks->made.last()->opened);
    emit fakeLinks->made.last()->streamArrived();
    QVERIFY(!findShown(tiles.at(2), "tileConnecting"));
    QCOMPARE(find(tiles.at(2), "tileQuality")->property("text").toString(),
             QStringLiteral("Quality Balanced"));
    // Charlie's paused capture only shows its warning now that its picture plays.
    QVERIFY(view.watch(tiles.at(1)));
    // Charlie's capture is paused: its line shows over the playing picture.
    QCOMPARE(findShown(tiles.at(1), "tileWarningText")->property("text").toString(),
             QStringLiteral("Paused — screen locked"));
    // A failed link offers "Try again".
    emit fakeLinks->made.last()->connectionLost();
    QVERIFY(findShown(tiles.at(1), "tileFailed"));
    QVERIFY(visibleTexts(tiles.at(1)).contains(QStringLiteral("Connection failed")));
    view.harness.snapshot(QStringLiteral("live-wall-grid"));
    // Try again switches watching off and sends charlie's stop.
    testsupport::click(view.window(), findShown(tiles.at(1), "tileTryAgain"));
    QVERIFY(findShown(tiles.at(1), "tileStartViewing"));
    QTRY_COMPARE(view.stopReasons("ws-charlie"), QStringList{QStringLiteral("TileClosed")});

    // Clicking a connected tile elsewhere, or its pop-out button, opens the viewer; an
    // offline tile does nothing.
    QTest::mouseClick(
        view.window(), Qt::LeftButton, {},
        tiles.at(3)
            ->mapToScene(QPointF(tiles.at(3)->width() - 30, tiles.at(3)->height() - 12))
            .toPoint());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.last().first().toString(), QStringLiteral("id-ws-foxtrot"));
    testsupport::click(view.window(), find(tiles.at(0), "tilePopOut"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().first().toString(), QStringLiteral("id-ws-alpha"));
    // Popping alpha out opens the viewer without starting alpha's own session.
    QVERIFY(!view.controller(tiles.at(0))->watching());
    // The offline bravo tile opens nothing, so the count stays at two.
    testsupport::click(view.window(), find(tiles.at(4), "tilePicture"));
    QCOMPARE(opened.size(), 2);

    // Equal grid: the same tiles, equal columns.
    testsupport::click(view.window(), find(view.root(), "equalGrid"));
    // Equal grid switches the layout to auto, with no big tiles and the same five tiles.
    QCOMPARE(wall->layout(), QStringLiteral("auto"));
    QCOMPARE(view.tiles().size(), 5);
    QVERIFY(!view.tiles().at(0)->property("big").toBool());
    // Delta's session survived the layout change.
    QVERIFY(view.controller(view.tiles().at(2))->watching());
}

// Tiles that leave the page stop their sessions with TileClosed, and so does a tile whose
// workstation goes offline.
void TestLiveWallView::changingPageEndsTheSessionsOfTilesThatLeave()
{
    Wall view(wallFleet());
    QVERIFY(view.root());
    QVERIFY(view.watch(view.tiles().at(0)));
    QVERIFY(view.watch(view.tiles().at(3)));

    testsupport::click(view.window(), find(view.root(), "pageNext"));
    QCOMPARE(find(view.root(), "pageRange")->property("text").toString(),
             QStringLiteral("6–7 of 7"));
    // The second page holds the two remaining workstations, uses the auto layout and has no next
    // page.
    QTRY_COMPARE(view.tiles().size(), 2);
    QCOMPARE(view.wall()->layout(), QStringLiteral("auto"));
    QVERIFY(!find(view.root(), "pageNext")->isEnabled());
    QTRY_COMPARE(view.stopReasons("ws-alpha"), QStringList{QStringLiteral("TileClosed")});
    QTRY_COMPARE(view.stopReasons("ws-foxtrot"), QStringList{QStringLiteral("TileClosed")});
    QTRY_COMPARE(FakeViewingLink::alive, 0);
    view.harness.snapshot(QStringLiteral("live-wall-page2"));

    // A status push that sends a watching workstation offline stops its session.
    testsupport::click(view.window(), find(view.root(), "pagePrevious"));
    // Index 1 on the first page is charlie, which the status push then sends offline.
    QVERIFY(view.watch(view.tiles().at(1)));
    QVERIFY(
        view.fleet.applyStatusChange(QJsonObject{{"id", "id-ws-charlie"}, {"status", "Offline"}}));
    QTRY_COMPARE(view.stopReasons("ws-charlie"), QStringList{QStringLiteral("TileClosed")});
    QTRY_COMPARE(FakeViewingLink::alive, 0);
}

// While the pointer rests on a tile or a tile control has focus, the wall holds its order so a
// click hits the tile that was aimed at; once released, the order catches up and tiles keep their
// sessions.
void TestLiveWallView::tilesStayPutWhileAimedAt()
{
    Wall view(wallFleet());
    QVERIFY(view.root());
    LiveWallController *wall = view.wall();
    QList<QQuickItem *> tiles = view.tiles();
    QCOMPARE(tiles.at(2)->property("vmId").toString(), QStringLiteral("id-ws-delta"));
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = findShown(tiles.at(2), "tileStartViewing")) && button->width() > 0);
    const QPoint aim =
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();

    // The pointer rests on delta's "Start viewing"; then bravo comes online, which would put
    // it before delta.
    QTest::mouseMove(view.window(), aim);
    QTRY_VERIFY(wall->orderHeld());
    QVERIFY(view.fleet.applyStatusChange(QJsonObject{{"id", "id-ws-bravo"}, {"status", "Online"}}));
    // Bravo coming online would move it before delta, but while the order is held delta stays at
    // index 2 and bravo at 4.
    QCOMPARE(view.tiles().at(2)->property("vmId").toString(), QStringLiteral("id-ws-delta"));
    QCOMPARE(view.tiles().at(4)->property("vmId").toString(), QStringLiteral("id-ws-bravo"));

    // The click starts delta's stream, not anybody else's.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, aim);
    QTRY_COMPARE(view.server.requests(ticketPath("ws-delta")).size(), 1);
    QCOMPARE(view.server.requests(ticketPath("ws-bravo")).size(), 0);
    QCOMPARE(view.server.requests(ticketPath("ws-foxtrot")).size(), 0);
    // tiles still holds the item list from before the push, and its delta tile is the one
    // watching.
    QVERIFY(view.controller(tiles.at(2))->watching());

    // Once the pointer has left the grid and the keyboard focus is elsewhere, the order catches
    // up; delta's tile keeps its session.
    QTest::mouseMove(view.window(), QPoint(4, 4));
    view.root()->forceActiveFocus();
    QTRY_VERIFY(!wall->orderHeld());
    // After the release the order reads alpha, bravo, charlie, delta, so delta's watching tile
    // moves to index 3.
    tiles = view.tiles();
    QCOMPARE(tiles.at(1)->property("vmId").toString(), QStringLiteral("id-ws-bravo"));
    QCOMPARE(tiles.at(3)->property("vmId").toString(), QStringLiteral("id-ws-delta"));
    QVERIFY(view.controller(tiles.at(3))->watching());

    // A tile's control with the keyboard focus holds the order too (bravo's pop-out button:
    // alpha's would be disabled, and lose the focus, once alpha goes offline).
    view.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(view.window()));
    find(tiles.at(1), "tilePopOut")->forceActiveFocus();
    QVERIFY(wall->orderHeld());
    QVERIFY(
        view.fleet.applyStatusChange(QJsonObject{{"id", "id-ws-alpha"}, {"status", "Offline"}}));
    // Alpha went offline but stays first while bravo's button holds the order; moving the focus
    // away lets bravo take its place.
    QCOMPARE(view.tiles().at(0)->property("vmId").toString(), QStringLiteral("id-ws-alpha"));
    view.root()->forceActiveFocus();
    QVERIFY(!wall->orderHeld());
    QCOMPARE(view.tiles().at(0)->property("vmId").toString(), QStringLiteral("id-ws-bravo"));
}

void TestLiveWallView::smallestWindow()
{
    // The page area of the smallest window (1024 px less the sidebar's 240).
    Wall view(wallFleet(), {784, 900});
    QVERIFY(view.root());
    QQuickItem *title = find(view.root(), "wallTitle");
    QQuickItem *controls = find(view.root(), "wallControls");
    // The controls go under the title, which keeps the page's width.
    QTRY_VERIFY(controls->mapToScene({0, 0}).y() >= title->mapToScene({0, title->height()}).y());
    QVERIFY(title->width() > 600);
    view.harness.snapshot(QStringLiteral("live-wall-smallest-header"));
}

void TestLiveWallView::tabsView()
{
    // Seeds the stored tab list with an id no workstation has, to check that it is dropped.
    LocalStore::instance().setValue(wall::openTabsKey,
                                    QStringLiteral(R"(["id-ws-delta","id-gone","id-ws-bravo"])"));
    Wall view(wallFleet());
    QVERIFY(view.root());
    testsupport::click(view.window(), find(view.root(), "viewSwitch-tabs"));
    QCOMPARE(view.wall()->view(), QStringLiteral("tabs"));
    QVERIFY(!find(view.root(), "pager")->isVisible());
    QVERIFY(!find(view.root(), "pageSizes")->isVisible());
    // Opening the tabs view rewrites the stored list without the unknown id.
    QCOMPARE(LocalStore::instance().value(wall::openTabsKey),
             QStringLiteral(R"(["id-ws-delta","id-ws-bravo"])"));
    QTRY_COMPARE(findAll(view.root(), "tabChip").size(), 2);
    QQuickItem *tile = find(view.root(), "tabTile");
    QVERIFY(tile);
    QCOMPARE(tile->property("vmId").toString(), QStringLiteral("id-ws-delta"));
    // The first stored tab, delta, is the active one and shows as a big tile.
    QVERIFY(tile->property("big").toBool());

    // The big tile is at most 1,100 px wide.
    QVERIFY(view.watch(tile));
    QPointer<FakeViewingLink> deltaLink = fakeLinks->made.last();

    testsupport::click(view.window(), find(view.root(), "openVmButton"));
    QVERIFY(view.wall()->openMenuOpen());
    // The menu opens in the window's popup layer.
    QTRY_COMPARE(findAll(view.window()->contentItem(), "openVmEntry").size(), 5);
    view.harness.snapshot(QStringLiteral("live-wall-tabs-menu"));
    // Opening a tab closes the menu, makes that tab active and appends it to the stored list.
    view.wall()->openTab(QStringLiteral("id-ws-golf"));
    QVERIFY(!view.wall()->openMenuOpen());
    QCOMPARE(view.wall()->activeTabId(), QStringLiteral("id-ws-golf"));
    // The tab's tile is a new one: delta's session ended with its tile.
    QTRY_COMPARE(view.stopReasons("ws-delta"), QStringList{QStringLiteral("TileClosed")});
    QTRY_VERIFY(!deltaLink);
    QTRY_COMPARE(find(view.root(), "tabTile")->property("vmId").toString(),
                 QStringLiteral("id-ws-golf"));
    QVERIFY(find(view.root(), "tabTile")->width() <= 1100);
    QCOMPARE(LocalStore::instance().value(wall::openTabsKey),
             QStringLiteral(R"(["id-ws-delta","id-ws-bravo","id-ws-golf"])"));
    view.harness.snapshot(QStringLiteral("live-wall-tabs"));

    // Closing every tab leaves the empty texts.
    while (QQuickItem *close = findShown(view.root(), "tabClose"))
        testsupport::click(view.window(), close);
    QVERIFY(view.wall()->openTabIds().isEmpty());
    QVERIFY(findShown(view.root(), "tabsEmpty"));
    const QStringList texts = visibleTexts(view.root());
    QVERIFY(texts.contains(QStringLiteral("No VMs open")));
    QVERIFY(texts.contains(QStringLiteral("Use “Open VM” to add machines as tabs.")));
    QVERIFY(!find(view.root(), "tabTile"));
    // Removes the key so later tests start without stored tabs.
    LocalStore::instance().remove(wall::openTabsKey);
}

// Switching to another view and closing the page both end every tile session with TileClosed and
// delete every link.
void TestLiveWallView::leavingThePageStopsEveryTileSession()
{
    {
        Wall view(wallFleet());
        QVERIFY(view.root());
        const QList<QQuickItem *> tiles = view.tiles();
        // Watches alpha, delta and foxtrot, so three links are alive.
        QVERIFY(view.watch(tiles.at(0)));
        QVERIFY(view.watch(tiles.at(2)));
        QVERIFY(view.watch(tiles.at(3)));
        QCOMPARE(FakeViewingLink::alive, 3);

        // Another view first: the grid's tiles go.
        view.wall()->setView(QStringLiteral("tabs"));
        // Leaving the grid for tabs destroys its tiles; only alpha's reason is checked, while the
        // alive count covers all three links.
        QTRY_COMPARE(view.stopReasons("ws-alpha"), QStringList{QStringLiteral("TileClosed")});
        QTRY_COMPARE(FakeViewingLink::alive, 0);
        view.wall()->setView(QStringLiteral("grid"));
        QTRY_COMPARE(view.tiles().size(), 5);
        // Charlie and foxtrot are watched again after returning to the grid.
        QVERIFY(view.watch(view.tiles().at(1)));
        QVERIFY(view.watch(view.tiles().at(3)));

        // Then the section: the page goes away with its tiles.
        view.harness.close();
        QTRY_COMPARE(view.stopReasons("ws-charlie"), QStringList{QStringLiteral("TileClosed")});
        // Foxtrot has two stops: one from leaving the grid and one from closing the page.
        QTRY_COMPARE(view.stopReasons("ws-foxtrot"),
                     (QStringList{QStringLiteral("TileClosed"), QStringLiteral("TileClosed")}));
        QTRY_COMPARE(FakeViewingLink::alive, 0);
    }
    // After the Wall is destroyed, every link made during this test has been deleted.
    for (const QPointer<FakeViewingLink> &link : fakeLinks->made)
        QVERIFY(!link);
}

// An empty fleet shows the empty text and hides the pager; the shorter window is enough for it.
void TestLiveWallView::emptyFleet()
{
    Wall view({}, {1280, 500});
    QVERIFY(view.root());
    QVERIFY(findShown(view.root(), "wallEmpty"));
    QVERIFY(visibleTexts(view.root()).contains(QStringLiteral("No VMs registered yet")));
    QVERIFY(!find(view.root(), "pager")->isVisible());
    view.harness.snapshot(QStringLiteral("live-wall-empty"));
}

QTEST_MAIN(TestLiveWallView)
#include "tst_live_wall_view.moc"

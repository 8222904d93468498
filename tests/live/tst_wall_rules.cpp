/*
 * Checks the live wall's ordering, paging and tab rules, first as the pure functions in wall:: and
 * then through LiveWallController wired to a FleetModel. Each controller test fills a FleetModel
 * with fixture entries, hands it to the controller, drives status pushes, reloads, page presses or
 * view changes, and reads back the tiles model and the controller's properties. The tab tests also
 * give the controller a LocalStore in a temporary directory, so what the controller writes under
 * wall::openTabsKey can be read back. The last test loads the fleet from a fake HTTP server that
 * holds its reply, which keeps the controller waiting on the first load.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "fake_http_server.h"
#include "fleet_fixture.h"
#include "live/fleet_model.h"
#include "live/live_wall_controller.h"
#include "live/wall_rules.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// "a", "b", … as many workstations as asked, all connected.
QList<FleetEntry> connectedFleet(int count)
{
    // Each name is one letter counted up from 'a', so a count of 7 gives "a" through "g"; a spec
    // with no ":status" suffix stands for a connected workstation.
    QStringList specs;
    for (int i = 0; i < count; ++i)
        specs.append(QString(QChar(u'a' + i)));
    return fixture::fleetOf(specs);
}

// Turns bare names into the "id-" form the assertions compare against; for example {"b","a"}
// becomes {"id-b","id-a"}, keeping the order and any repeats.
QStringList ids(const QStringList &names)
{
    QStringList list;
    for (const QString &name : names)
        list.append(QStringLiteral("id-") + name);
    return list;
}

} // namespace

class TestWallRules : public QObject
{
    Q_OBJECT

private slots:
    void orderedFleet();
    void heldOrder_data();
    void heldOrder();
    void heldOrderWaitsForTheHoldToEnd();
    void paging_data();
    void paging();
    void choosingPageSizeReturnsToFirstPage();
    void shownPageIsClamped();
    void tilesKeepTheirRows();
    void parseOpenTabs_data();
    void parseOpenTabs();
    void tabsArePrunedAndStored();
    void activeTabRules();
    void tabsWaitForTheFirstLoad();
};

// Connected workstations come first and the rest follow, each group in fleet order. Here b, d and
// f keep their order ahead of a, c and e, whatever their non-connected status is.
void TestWallRules::orderedFleet()
{
    const QList<FleetEntry> fleet =
        fixture::fleetOf({"a:offline", "b", "c:connecting", "d", "e:error", "f"});
    QCOMPARE(wall::orderedIds(fleet), ids({"b", "d", "f", "a", "c", "e"}));
}

// Each row gives the held tile order, the fleet's current order and the order heldOrder must
// return. The held ids that are still in the fleet keep their held order. Ids the fleet no longer
// has are dropped. New ids go at the end in fleet order, so held {b,a} with ordered {e,b,a,f}
// gives {b,a,e,f}.
void TestWallRules::heldOrder_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("ordered");
    QTest::addColumn<QStringList>("expected");
    // Both lists hold the same ids, so the held order wins in full.
    QTest::newRow("a status change moves nothing")
        << ids({"b", "d", "a", "c"}) << ids({"d", "b", "a", "c"}) << ids({"b", "d", "a", "c"});
    // b is gone from the fleet, so d, a and c close up.
    QTest::newRow("a workstation that left closes its gap")
        << ids({"b", "d", "a", "c"}) << ids({"d", "a", "c"}) << ids({"d", "a", "c"});
    QTest::newRow("newcomers come last, in the fleet's order")
        << ids({"b", "a"}) << ids({"e", "b", "a", "f"}) << ids({"b", "a", "e", "f"});
    // With no held order the fleet order is taken as it is. With an empty fleet the result is
    // empty, whatever was held.
    QTest::newRow("nothing held yet") << QStringList() << ids({"b", "a"}) << ids({"b", "a"});
    QTest::newRow("empty fleet") << ids({"b", "a"}) << QStringList() << QStringList();
}

void TestWallRules::heldOrder()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, ordered);
    // QTEST compares the result against the current row's "expected" column.
    QTEST(wall::heldOrder(held, ordered), "expected");
}

void TestWallRules::heldOrderWaitsForTheHoldToEnd()
{
    // Fleet order here is a, c, e, f, g, then the offline b and d, so a page of 4 shows a, c, e,
    // f.
    FleetModel fleet(nullptr);
    fleet.setEntries(fixture::fleetOf({"a", "b:offline", "c", "d:offline", "e", "f", "g"}));
    LiveWallController wall;
    // The tester stays alive for the whole test and checks that every model signal the tiles emit
    // is consistent with the model's data.
    QAbstractItemModelTester tester(wall.tiles());
    wall.setFleet(&fleet);
    wall.setPageSize(4);
    QCOMPARE(wall.tiles()->ids(), ids({"a", "c", "e", "f"}));

    // Held: b coming online and a going offline move no tile.
    wall.setOrderHeld(true);
    // After these two pushes the fleet order becomes b, c, e, f, g, a, d. The tiles keep showing a
    // first only because the order is held.
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-b"}, {"status", "Online"}}));
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-a"}, {"status", "Offline"}}));
    QCOMPARE(wall.tiles()->ids(), ids({"a", "c", "e", "f"}));
    // Released: the order catches up.
    wall.setOrderHeld(false);
    // On release the first page follows the fleet order again: b, c, e, f.
    QCOMPARE(wall.tiles()->ids(), ids({"b", "c", "e", "f"}));

    // A page change while held takes the fleet's order.
    wall.setOrderHeld(true);
    // The fleet order is now b, c, d, e, f, g, a. The held tiles stay b, c, e, f until the page
    // changes.
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-d"}, {"status", "Online"}}));
    QCOMPARE(wall.tiles()->ids(), ids({"b", "c", "e", "f"}));
    wall.nextPage();
    // The second page is positions 5 to 7 of the fleet's current order, f, g and a, not of the
    // held order.
    QCOMPARE(wall.tiles()->ids(), ids({"f", "g", "a"}));
    wall.previousPage();
    // Returning to the first page also takes the fleet order, so d now appears between c and e.
    QCOMPARE(wall.tiles()->ids(), ids({"b", "c", "d", "e"}));

    // So does the next load.
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-e"}, {"status", "Offline"}}));
    QCOMPARE(wall.tiles()->ids(), ids({"b", "c", "d", "e"}));
    // A full reload counts like a page change. The connected a, b, c, d, f, g come before the
    // offline e, so the first page becomes a, b, c, d even though the order is held.
    fleet.setEntries(fixture::fleetOf({"a", "b", "c", "d", "e:offline", "f", "g"}));
    QCOMPARE(wall.tiles()->ids(), ids({"a", "b", "c", "d"}));
}

// The columns describe the setup (fleet size, page size, equal grid, number of forward presses)
// and what the controller should then show. Across the rows, "featured" appears only when a page
// of 5 is full and the equal grid is off. A single tile is "single". Every other case is "auto".
// The pager shows only when the fleet is larger than one page.
void TestWallRules::paging_data()
{
    QTest::addColumn<int>("fleetSize");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("equalGrid");
    QTest::addColumn<int>("forward"); // nextPage() presses
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("pagerShown");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("canGoBack");
    QTest::addColumn<bool>("canGoForward");

    QTest::newRow("7, size 5, page 1: featured")
        << 7 << 5 << false << 0 << ids({"a", "b", "c", "d", "e"}) << "featured" << true
        << "1–5 of 7" << false << true;
    QTest::newRow("7, size 5, page 2: the last two auto-fit")
        << 7 << 5 << false << 1 << ids({"f", "g"}) << "auto" << true << "6–7 of 7" << true << false;
    // Three presses on a two-page fleet stop at the last page instead of running past it.
    QTest::newRow("7, size 5, forward past the end stays on page 2")
        << 7 << 5 << false << 3 << ids({"f", "g"}) << "auto" << true << "6–7 of 7" << true << false;
    QTest::newRow("exactly 5: featured, no pager")
        << 5 << 5 << false << 0 << ids({"a", "b", "c", "d", "e"}) << "featured" << false
        << "1–5 of 5" << false << false;
    QTest::newRow("exactly 5, equal grid: auto")
        << 5 << 5 << true << 0 << ids({"a", "b", "c", "d", "e"}) << "auto" << false << "1–5 of 5"
        << false << false;
    QTest::newRow("4 with size 5: auto") << 4 << 5 << false << 0 << ids({"a", "b", "c", "d"})
                                         << "auto" << false << "1–4 of 4" << false << false;
    // With a page size of 1, one press lands on the middle of three pages, so both directions stay
    // open.
    QTest::newRow("size 1: one big tile")
        << 3 << 1 << false << 1 << ids({"b"}) << "single" << true << "2–2 of 3" << true << true;
    QTest::newRow("size 4, page 2") << 7 << 4 << false << 1 << ids({"e", "f", "g"}) << "auto"
                                    << true << "5–7 of 7" << true << false;
    // With no tiles the range reads "1–0 of 0": start is the first position, end is the last
    // shown, and the total is zero.
    QTest::newRow("empty fleet") << 0 << 5 << false << 0 << QStringList() << "auto" << false
                                 << "1–0 of 0" << false << false;
}

void TestWallRules::paging()
{
    QFETCH(int, fleetSize);
    QFETCH(int, pageSize);
    QFETCH(bool, equalGrid);
    QFETCH(int, forward);

    FleetModel fleet(nullptr);
    fleet.setEntries(connectedFleet(fleetSize));
    LiveWallController wall;
    QAbstractItemModelTester tester(wall.tiles());
    wall.setFleet(&fleet);
    wall.setPageSize(pageSize);
    wall.setEqualGrid(equalGrid);
    // Presses are applied after the page size and grid mode are set, because setting the page size
    // returns to the first page.
    for (int i = 0; i < forward; ++i)
        wall.nextPage();

    QTEST(wall.tiles()->ids(), "tiles");
    QTEST(wall.layout(), "layout");
    QTEST(wall.pagerShown(), "pagerShown");
    QTEST(wall.rangeText(), "range");
    QTEST(wall.canGoBack(), "canGoBack");
    QTEST(wall.canGoForward(), "canGoForward");
    QCOMPARE(wall.fleetEmpty(), fleetSize == 0);
    // Of the page sizes used in these rows, only 5 offers the equal grid.
    QCOMPARE(wall.equalGridOffered(), pageSize == 5);
}

void TestWallRules::choosingPageSizeReturnsToFirstPage()
{
    FleetModel fleet(nullptr);
    fleet.setEntries(connectedFleet(7));
    LiveWallController wall;
    wall.setFleet(&fleet);
    // With 7 workstations and pages of 2 there are 4 pages. Two presses reach page index 2, which
    // shows positions 5 and 6.
    wall.setPageSize(2);
    wall.nextPage();
    wall.nextPage();
    QCOMPARE(wall.pageIndex(), 2);
    QCOMPARE(wall.rangeText(), QStringLiteral("5–6 of 7"));

    // Choosing a page size, even the current one, goes back to the first page.
    wall.setPageSize(2);
    QCOMPARE(wall.pageIndex(), 0);
    QCOMPARE(wall.rangeText(), QStringLiteral("1–2 of 7"));
    QCOMPARE(wall.tiles()->ids(), ids({"a", "b"}));

    // A size that is not offered changes nothing.
    wall.nextPage();
    // 3 is not one of the offered sizes, so the size stays 2 and the page index stays at 1.
    wall.setPageSize(3);
    QCOMPARE(wall.pageSize(), 2);
    QCOMPARE(wall.pageIndex(), 1);

    // The pager belongs to the grid view.
    wall.setView(QStringLiteral("tabs"));
    QVERIFY(!wall.pagerShown());
    QVERIFY(wall.tiles()->ids().isEmpty());
}

void TestWallRules::shownPageIsClamped()
{
    FleetModel fleet(nullptr);
    fleet.setEntries(connectedFleet(7));
    LiveWallController wall;
    wall.setFleet(&fleet);
    // Three presses reach the fourth and last page (index 3), which holds only g.
    wall.setPageSize(2);
    wall.nextPage();
    wall.nextPage();
    wall.nextPage();
    QCOMPARE(wall.rangeText(), QStringLiteral("7–7 of 7"));

    // The fleet shrinks under the page: the last page is shown.
    fleet.setEntries(connectedFleet(3));
    QCOMPARE(wall.pageIndex(), 1);
    QCOMPARE(wall.rangeText(), QStringLiteral("3–3 of 3"));
    QCOMPARE(wall.tiles()->ids(), ids({"c"}));
    QVERIFY(!wall.canGoForward());
    wall.previousPage();
    QCOMPARE(wall.tiles()->ids(), ids({"a", "b"}));
}

void TestWallRules::tilesKeepTheirRows()
{
    // A status push that moves one workstation off the page must not rebuild the tiles that
    // stay (their sessions would end).
    FleetModel fleet(nullptr);
    // No page size is set, so the first page shows five tiles, a through e. The persistent indexes
    // pin c at row 2 and e at row 4.
    fleet.setEntries(connectedFleet(7));
    LiveWallController wall;
    QAbstractItemModelTester tester(wall.tiles());
    wall.setFleet(&fleet);
    const QPersistentModelIndex c = wall.tiles()->index(2);
    const QPersistentModelIndex e = wall.tiles()->index(4);
    // The spies count the model's structural signals, to show that only the moved rows change.
    QSignalSpy resets(wall.tiles(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(wall.tiles(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(wall.tiles(), &QAbstractItemModel::rowsInserted);

    // b drops behind the connected workstations. Exactly one removal (b) and one insertion (f)
    // happen with no reset, and the rows for c and e survive, moving up by one.
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-b"}, {"status", "Offline"}}));
    QCOMPARE(wall.tiles()->ids(), ids({"a", "c", "d", "e", "f"}));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(c.row(), 1);
    QCOMPARE(e.row(), 3);
    QCOMPARE(c.data(WallTilesModel::VmIdRole).toString(), QStringLiteral("id-c"));

    // Entries follow the fleet without moving rows.
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-b"}, {"status", "Online"}}));
    // b returns to row 1 with a single change, so the same persistent index for c is back at row
    // 2. Its entry data now carries the normalised status "connected".
    QCOMPARE(wall.tiles()->ids(), ids({"a", "b", "c", "d", "e"}));
    QCOMPARE(c.row(), 2);
    QCOMPARE(c.data(WallTilesModel::EntryRole).toMap().value("status").toString(),
             QStringLiteral("connected"));
}

// The "present" flag distinguishes a missing stored value from an empty one. Absent, malformed
// JSON and a JSON object all give no tabs. An array keeps its order, while non-strings, nulls,
// empty strings and later repeats of an id are dropped.
void TestWallRules::parseOpenTabs_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("absent") << false << QString() << QStringList();
    QTest::newRow("not JSON") << true << "[\"a\"," << QStringList();
    QTest::newRow("an object") << true << "{\"a\":1}" << QStringList();
    QTest::newRow("ids") << true << "[\"b\",\"a\"]" << QStringList{"b", "a"};
    QTest::newRow("non-texts and repeats dropped")
        << true << "[\"a\",1,null,\"\",\"b\",\"a\"]" << QStringList{"a", "b"};
}

void TestWallRules::parseOpenTabs()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    // An absent value reaches parseOpenTabs as std::nullopt, not as an empty string.
    QTEST(wall::parseOpenTabs(present ? std::optional<QString>(stored) : std::nullopt), "tabs");
}

void TestWallRules::tabsArePrunedAndStored()
{
    QTemporaryDir dir;
    LocalStore store(dir.filePath(QStringLiteral("store.ini")));
    // The stored list names id-gone, which the fleet does not contain.
    store.setValue(wall::openTabsKey, QStringLiteral(R"(["id-c","id-gone","id-a"])"));
    FleetModel fleet(nullptr);
    fleet.setEntries(fixture::fleetOf({"a", "b:offline", "c"}));
    LiveWallController wall;
    wall.setLocalStore(&store);
    wall.setFleet(&fleet);

    // Nothing is read before the tabs view is entered.
    QVERIFY(!wall.tabsReady());
    // Entering the tabs view reads the store, drops id-gone and writes the pruned list straight
    // back. The first remaining tab, c, becomes the active tab.
    wall.setView(QStringLiteral("tabs"));
    QVERIFY(wall.tabsReady());
    QCOMPARE(wall.openTabIds(), ids({"c", "a"}));
    QCOMPARE(store.value(wall::openTabsKey), QStringLiteral(R"(["id-c","id-a"])"));
    QCOMPARE(wall.activeTabId(), QStringLiteral("id-c"));
    QCOMPARE(wall.activeEntry().value("vm").toString(), QStringLiteral("c"));
    QCOMPARE(wall.tabChips().size(), 2);
    // The open menu lists only fleet entries without a tab, here the offline b, with "danger" as
    // its status tone.
    const QVariantList menu = wall.unopenedEntries();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.first().toMap().value("id").toString(), QStringLiteral("id-b"));
    QCOMPARE(menu.first().toMap().value("statusTone").toString(), QStringLiteral("danger"));

    // An unreadable list counts as empty.
    store.setValue(wall::openTabsKey, QStringLiteral("not json"));
    // Leaving and re-entering the tabs view reads the store again. Because of this, the garbage
    // written just before is seen, treated as an empty list and overwritten with "[]", and all
    // three workstations become unopened.
    wall.setView(QStringLiteral("grid"));
    wall.setView(QStringLiteral("tabs"));
    QVERIFY(wall.openTabIds().isEmpty());
    QCOMPARE(wall.activeTabId(), QString());
    QCOMPARE(store.value(wall::openTabsKey), QStringLiteral("[]"));
    QCOMPARE(wall.unopenedEntries().size(), 3);
}

void TestWallRules::activeTabRules()
{
    QTemporaryDir dir;
    LocalStore store(dir.filePath(QStringLiteral("store.ini")));
    FleetModel fleet(nullptr);
    fleet.setEntries(fixture::fleetOf({"a", "b", "c"}));
    LiveWallController wall;
    wall.setLocalStore(&store);
    wall.setFleet(&fleet);
    wall.setView(QStringLiteral("tabs"));
    // The spy counts every change of the active tab from here on.
    QSignalSpy activeChanges(&wall, &LiveWallController::activeTabChanged);

    wall.setOpenMenuOpen(true);
    // Opening a tab also closes the open menu.
    wall.openTab(QStringLiteral("id-b"));
    QVERIFY(!wall.openMenuOpen());
    wall.openTab(QStringLiteral("id-c"));
    wall.openTab(QStringLiteral("id-a"));
    // Four openings give four active-tab changes, b, c, a and c again. The repeated c is not added
    // twice, and the store keeps the order in which tabs were opened.
    wall.openTab(QStringLiteral("id-c")); // already open: only made active
    QCOMPARE(wall.openTabIds(), ids({"b", "c", "a"}));
    QCOMPARE(wall.activeTabId(), QStringLiteral("id-c"));
    QCOMPARE(store.value(wall::openTabsKey), QStringLiteral(R"(["id-b","id-c","id-a"])"));
    QCOMPARE(activeChanges.size(), 4);

    // Closing another tab keeps the active one; closing the active one makes the first active.
    wall.closeTab(QStringLiteral("id-a"));
    QCOMPARE(wall.activeTabId(), QStringLiteral("id-c"));
    wall.closeTab(QStringLiteral("id-c"));
    QCOMPARE(wall.activeTabId(), QStringLiteral("id-b"));
    // Activating an id that has no open tab is ignored.
    wall.activateTab(QStringLiteral("id-a")); // not open
    QCOMPARE(wall.activeTabId(), QStringLiteral("id-b"));
    // Closing the last tab leaves an empty active id and stores an empty list.
    wall.closeTab(QStringLiteral("id-b"));
    QCOMPARE(wall.activeTabId(), QString());
    QCOMPARE(store.value(wall::openTabsKey), QStringLiteral("[]"));

    // A status push rebuilds nothing: the active tab stays the same.
    wall.openTab(QStringLiteral("id-a"));
    activeChanges.clear();
    // The status "Error" shows up in the active entry as "error" without the active tab being set
    // again.
    QVERIFY(fleet.applyStatusChange(QJsonObject{{"id", "id-a"}, {"status", "Error"}}));
    QCOMPARE(activeChanges.size(), 0);
    QCOMPARE(wall.activeEntry().value("status").toString(), QStringLiteral("error"));
}

void TestWallRules::tabsWaitForTheFirstLoad()
{
    // Entering the tabs view while the fleet's first load runs must not drop the stored tabs.
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The last argument makes the server hold the /api/vms reply until release() is called, so the
    // fleet stays in its first load.
    server.setResponse("/api/vms", CannedResponse::json(200, R"({"items":[
        {"id":"id-a","name":"a","employeeName":"A","status":"Online"},
        {"id":"id-b","name":"b","employeeName":"B","status":"Online"}],
        "totalCount":2,"pageSize":200})",
                                                        /*hold=*/true));
    ApiClient api(server.baseAddress());
    FleetModel fleet(&api);
    QTemporaryDir dir;
    LocalStore store(dir.filePath(QStringLiteral("store.ini")));
    // id-x names no workstation that the reply will contain.
    store.setValue(wall::openTabsKey, QStringLiteral(R"(["id-b","id-x"])"));

    LiveWallController wall;
    wall.setLocalStore(&store);
    wall.setFleet(&fleet);
    fleet.reload();
    QVERIFY(fleet.loading());
    // The tabs view is entered while the fleet is still loading. The tabs are not read, no menu
    // entries exist, and the stored list is left as it was, id-x included.
    wall.setView(QStringLiteral("tabs"));
    QVERIFY(!wall.tabsReady());
    QVERIFY(wall.unopenedEntries().isEmpty());
    QCOMPARE(store.value(wall::openTabsKey), QStringLiteral(R"(["id-b","id-x"])"));

    // The test waits for the request to reach the server before releasing it, so the release has a
    // held request to act on.
    QTRY_COMPARE(server.heldCount("/api/vms"), 1);
    server.release("/api/vms");
    // Once the load finishes the tabs are read and id-x is pruned from the list and from the
    // store, leaving b as the only tab and the active one.
    QTRY_VERIFY(wall.tabsReady());
    QCOMPARE(wall.openTabIds(), ids({"b"}));
    QCOMPARE(wall.activeTabId(), QStringLiteral("id-b"));
    QCOMPARE(store.value(wall::openTabsKey), QStringLiteral(R"(["id-b"])"));
}

// Runs the test cases with a non-GUI application object.
QTEST_GUILESS_MAIN(TestWallRules)
#include "tst_wall_rules.moc"

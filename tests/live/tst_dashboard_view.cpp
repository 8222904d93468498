/*
 * Tests the live dashboard page and its DashboardModel. Each view test builds a fleet, loads the
 * DashboardView QML module into a ViewHarness with the fleet, administrator and search text as
 * initial properties, then reads texts, properties and opacities of named items. Activity tests
 * point an ApiClient at a FakeHttpServer that serves a canned summary, either behind the page or
 * by driving DashboardModel directly. Reduced motion is on for the whole run. The two motion tests
 * switch it off and restore it through a scope guard. Status changes go through
 * FleetModel::applyStatusChange, and opening a machine is observed on LiveViewLauncher's
 * openRequested signal.
 */
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "fleet_fixture.h"
#include "live/dashboard_model.h"
#include "live/fleet_model.h"
#include "live/live_view_launcher.h"
#include "quick_support.h"
#include "shell/design/motion_clock.h"
#include "shell/design/theme.h"
#include "task_wait.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// The QML plugins are linked statically, so each must be imported here before the engine can
// resolve the VeltraTeam modules the view loads.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)

using testsupport::find;
using testsupport::findAll;
using testsupport::visibleTexts;

namespace {

// A lively fleet: every status, a failed and a paused capture, loads above both thresholds.
QList<FleetEntry> demoFleet()
{
    // The list order fixes the card order the tests index into: index 3 is ws-delta, index 5 is
    // ws-foxtrot, and indexes 5 to 8 are the machines later expected to be dimmed.
    QList<FleetEntry> list =
        fixture::fleetOf({"ws-alpha", "ws-bravo", "ws-charlie:connected:PausedLocked",
                          "ws-delta:connecting", "ws-echo:reconnecting", "ws-foxtrot:offline",
                          "ws-golf:agentStopped", "ws-hotel:updateRequired",
                          "ws-india:error:CaptureFailed:Display driver stopped", "ws-juliet"});
    // Names and departments are read with at(i) at the fleet position, so each list needs at least
    // as many entries as the fleet has.
    const QStringList names{"Dana Ruiz",   "Sam Lee",     "Priya Natarajan", "Tom Berg",
                            "Ines Duarte", "Marco Rossi", "Aiko Tanaka",     "Lena Fischer",
                            "Omar Haddad", "Grace Kim"};
    const QStringList depts{"Engineering", "Design", "QA",          "Finance", "Operations",
                            "Marketing",   "HR",     "Engineering", "Sales",   "Legal"};
    for (int i = 0; i < list.size(); ++i) {
        list[i].employee = names.at(i);
        list[i].initials = fleet::initialsOf(names.at(i));
        list[i].dept = depts.at(i);
        // A fixed local wall-clock time is stored as UTC. demoFleetView rebuilds the same local
        // time for lastSeenText, so the expected text matches in any time zone.
        list[i].lastSeenUtc = QDateTime(QDate(2026, 12, 16), QTime(9, 41)).toUTC();
    }
    // Only these entries get load figures; the others keep what the fixture gives them. ws-bravo's
    // 72.4 is expected to render as "72%".
    list[0].cpu = 23;
    list[0].ram = 41;
    list[1].cpu = 72.4;
    list[1].ram = 88;
    list[2].cpu = 91;
    list[9].ram = 65;
    return list;
}

// No service behind the views' own activity load unless a test gives one: it fails quietly.
const QString noService = QStringLiteral("http://127.0.0.1:1");

// Holds everything one loaded dashboard needs, and keeps it alive for as long as a test uses the
// view.
struct Dashboard
{
    ApiClient api;
    // Built from &api, so api must stay declared before services; members are constructed in
    // declaration order.
    Services services{&api};
    FleetModel fleet{nullptr};
    ViewHarness view;

    explicit Dashboard(QList<FleetEntry> entries, const QVariantMap &administrator = {},
                       const QString &search = {}, QSize size = {1280, 1900},
                       const QString &service = noService)
        : api(service)
    {
        // The fleet is filled and the services are attached before load, so the page has both when
        // it is first created.
        fleet.setEntries(std::move(entries));
        Services::attach(&view.engine(), &services);
        // A failed load only logs the engine errors; tests then see a null root() and fail on
        // QVERIFY(view.root()).
        if (!view.load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Live/DashboardView")),
                       {{"fleet", QVariant::fromValue<QObject *>(&fleet)},
                        {"administrator", administrator},
                        {"searchText", search}},
                       size))
            qWarning() << view.errors();
    }

    // Returns null when nothing loaded, so callers can check the page before they search it.
    QQuickItem *root() const { return view.rootObject() ? view.root() : nullptr; }
    QQuickWindow *window() const { return view.window(); }
    QString statText(const char *card) const
    {
        // Reads the value a stat card currently shows, rather than the model's raw number.
        return find(root(), card)->property("displayedText").toString();
    }
    QString text(const char *name) const { return view.text(name); }
};

// Administrator map with every field the header reads; greeting() passes a map with only
// displayName to check the fallbacks.
const QVariantMap dana{{"displayName", "Dana Ruiz"},
                       {"email", "dana@northwind.example"},
                       {"role", "SuperAdministrator"},
                       {"lastLoginUtc", "2026-12-15T08:30:00Z"}};

} // namespace

// QtTest runs the private slots in declaration order, after initTestCase.
class TestDashboardView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoFleetView();
    void emptyFleet();
    void greeting_data();
    void greeting();
    void attentionListsSix();
    void searchWithoutMatch();
    void activity();
    void activityFailureIsSilent();
    void dimmedCardsStayDimmedAfterFadingIn();
    void onlyWhatIsOnScreenMoves();
};

void TestDashboardView::initTestCase()
{
    // Keeps animations from delaying texts and counters in every test that does not switch motion
    // on itself.
    Theme::instance()->setReducedMotion(true);
}

void TestDashboardView::demoFleetView()
{
    // The page loads the last week's tracked time itself.
    FakeHttpServer server;
    QVERIFY(server.listen());
    // 522000 s is 145h 0m, and 300000 s productive is 83h 20m. 300000 / 522000 = 57.5%, which the
    // page shows as "57%".
    server.setResponse("/api/activity/summary", CannedResponse::json(200, R"({"totalSeconds":522000,
                           "productiveSeconds":300000,"neutralSeconds":150000,
                           "unproductiveSeconds":40000,"unknownSeconds":32000})"));
    Dashboard view(demoFleet(), dana, {}, {1280, 1900}, server.baseAddress());
    QVERIFY(view.root());
    // The page loads the summary asynchronously, so the first figure is polled; the later ones are
    // then already set.
    QTRY_COMPARE(view.text("trackedTotal"), QStringLiteral("145h 0m"));
    QCOMPARE(view.text("focusValue"), QStringLiteral("57%"));
    QCOMPARE(view.text("focusProductive"), QStringLiteral("83h 20m"));
    QCOMPARE(view.text("focusTracked"), QStringLiteral("of 145h 0m tracked"));
    // Connected are alpha, bravo, charlie (paused but connected) and juliet: 4 of 10, which is
    // 40.0%. Attention counts golf, hotel and india: 3.
    QCOMPARE(view.statText("statConnected"), QStringLiteral("4 / 10"));
    QCOMPARE(find(view.root(), "statConnected")->property("trend").toString(),
             QStringLiteral("40.0%"));
    QCOMPARE(view.statText("statPeople"), QStringLiteral("10"));
    QCOMPARE(view.statText("statAttention"), QStringLiteral("3"));
    QCOMPARE(view.statText("statUptime"), QStringLiteral("40.0%"));
    QCOMPARE(view.text("dashboardHealthText"), QStringLiteral("3 need attention"));
    QCOMPARE(view.text("intelligenceChip"), QStringLiteral("3 VMs need review"));
    QCOMPARE(findAll(view.root(), "machineCard").size(), 10);
    QCOMPARE(findAll(view.root(), "insight").size(), 6);

    const QStringList texts = visibleTexts(view.root());
    for (const char *expected :
         {"Paused — screen locked", "Capture failed", "Establishing secure connection…",
          "Reconnecting…", "Agent stopped", "Update required", "Agent error", "— Connection", "72%",
          "88%", "—"}) {
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    }
    // The last-seen time in this computer's time zone and locale.
    const QString lastSeen = QStringLiteral("Last seen: ") +
                             fleet::lastSeenText(QDateTime(QDate(2026, 12, 16), QTime(9, 41)));
    QVERIFY2(texts.contains(lastSeen), qPrintable(lastSeen));
    // Only connected machines can be viewed; the others name their status on the button.
    QList<QQuickItem *> buttons = findAll(view.root(), "cardView");
    // Buttons follow fleet order: index 0 is ws-alpha (connected), index 5 is ws-foxtrot
    // (offline).
    QCOMPARE(buttons.at(0)->property("text").toString(), QStringLiteral("View"));
    QVERIFY(buttons.at(0)->isEnabled());
    QCOMPARE(buttons.at(5)->property("text").toString(), QStringLiteral("Offline"));
    QVERIFY(!buttons.at(5)->isEnabled());
    QList<QQuickItem *> cards = findAll(view.root(), "machineCard");
    QCOMPARE(cards.at(5)->property("dimmed").toBool(), true);
    // ws-delta is still connecting, which does not dim its card.
    QCOMPARE(cards.at(3)->property("dimmed").toBool(), false);

    QSignalSpy opened(LiveViewLauncher::instance(), &LiveViewLauncher::openRequested);
    // Invoking the clicked signal directly needs no exposed window or mouse event.
    QMetaObject::invokeMethod(buttons.at(0), "clicked");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("id-ws-alpha"));

    view.view.snapshot(QStringLiteral("dashboard-demo"));

    // A pushed status change reaches the figures and the card.
    QVERIFY(view.fleet.applyStatusChange(QJsonObject{{"id", "id-ws-delta"}, {"status", "Online"}}));
    QCOMPARE(view.statText("statConnected"), QStringLiteral("5 / 10"));
    QCOMPARE(findAll(view.root(), "cardView").at(3)->property("text").toString(),
             QStringLiteral("View"));
}

void TestDashboardView::emptyFleet()
{
    // Uses the default unreachable service, so the activity load fails quietly and only fleet
    // figures are checked.
    Dashboard view({}, dana, {}, {1280, 1100});
    QVERIFY(view.root());
    // With zero machines the share is shown as "0.0%" and the trend is left empty.
    QCOMPARE(view.statText("statConnected"), QStringLiteral("0 / 0"));
    QCOMPARE(find(view.root(), "statConnected")->property("trend").toString(), QString());
    QCOMPARE(view.statText("statUptime"), QStringLiteral("0.0%"));
    QCOMPARE(find(view.root(), "statPeople")->property("footnote").toString(),
             QStringLiteral("0 people monitored"));
    QCOMPARE(view.text("intelligenceChip"), QStringLiteral("Nothing enrolled"));
    QCOMPARE(view.text("dashboardHealthText"), QStringLiteral("No VMs enrolled"));
    QCOMPARE(view.text("attentionEmpty"),
             QStringLiteral("All systems healthy — nothing needs review."));
    QVERIFY(find(view.root(), "machinesEmpty")->isVisible());
    QVERIFY(!find(view.root(), "machineGrid")->isVisible());
    const QStringList texts = visibleTexts(view.root());
    QVERIFY(texts.contains(QStringLiteral("No VMs are registered yet.")));
    QVERIFY(texts.contains(QStringLiteral("No VMs found")));
    // The no-results text stays hidden because no search is set; only the empty-fleet messages
    // show.
    QVERIFY(!find(view.root(), "noResultsText")->isVisible());
    view.view.snapshot(QStringLiteral("dashboard-empty"));
}

void TestDashboardView::greeting_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("profileName");
    // The greeting trims leading spaces and uses the first word, while the profile shows the name
    // as given. An empty name falls back to "there" and "—".
    QTest::newRow("leading spaces") << "   Dana Ruiz"
                                    << "Welcome back, Dana"
                                    << "   Dana Ruiz";
    QTest::newRow("empty") << ""
                           << "Welcome back, there" << QStringLiteral("—");
}

void TestDashboardView::greeting()
{
    QFETCH(QString, displayName);
    // The map carries only displayName, so the last sign-in falls back to "—". The single
    // connected machine makes the estate healthy.
    Dashboard view(fixture::fleetOf({"a"}), {{"displayName", displayName}}, {}, {1280, 900});
    QVERIFY(view.root());
    QTEST(view.text("greeting"), "greeting");
    QTEST(view.text("profileName"), "profileName");
    QVERIFY(view.text("dateLine").endsWith(QStringLiteral(" · Here's how your estate is doing.")));
    QCOMPARE(view.text("lastSignIn"), QStringLiteral("Last sign-in —"));
    QCOMPARE(view.text("dashboardHealthText"), QStringLiteral("All systems healthy"));
}

void TestDashboardView::attentionListsSix()
{
    // Errors a, d, f, g, stopped b, h and update c make 7 needing attention. The list shows only
    // 6, in fleet order, with e skipped.
    QList<FleetEntry> entries =
        fixture::fleetOf({"a:error", "b:agentStopped", "c:updateRequired", "d:error", "e",
                          "f:error", "g:error", "h:agentStopped"});
    // Entry 1 (b) without an employee is listed as "Unassigned".
    entries[1].employee.clear();
    Dashboard view(entries, dana, {}, {1280, 900});
    QVERIFY(view.root());
    const QList<QQuickItem *> listed = findAll(view.root(), "attentionEntry");
    QCOMPARE(listed.size(), 6);
    QCOMPARE(view.text("attentionChip"), QStringLiteral("7"));
    QCOMPARE(find(view.root(), "statAttention")->property("footnote").toString(),
             QStringLiteral("error / stopped / update"));
    QVERIFY(visibleTexts(listed.at(1)).contains(QStringLiteral("Unassigned")));
    QVERIFY(visibleTexts(listed.at(1)).contains(QStringLiteral("Agent Stopped")));

    QSignalSpy opened(LiveViewLauncher::instance(), &LiveViewLauncher::openRequested);
    // A real mouse click needs an exposed window. The signal is then polled because the click goes
    // through event delivery.
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    testsupport::click(view.window(), listed.at(2));
    QTRY_COMPARE(opened.size(), 1);
    // Listed entry 2 is c, the third machine needing attention in fleet order.
    QCOMPARE(opened.first().first().toString(), QStringLiteral("id-c"));
}

void TestDashboardView::searchWithoutMatch()
{
    // The search holds markup so the test can check both the raw echo and the escaped rich text.
    Dashboard view(demoFleet(), dana, QStringLiteral("zz <b>top</b>"), {1280, 1100});
    QVERIFY(view.root());
    QCOMPARE(view.text("resultsText"), QStringLiteral(" — 0 results for “zz <b>top</b>”"));
    QVERIFY(find(view.root(), "machinesEmpty")->isVisible());
    QCOMPARE(testsupport::accessibleName(find(view.root(), "noResultsText")),
             QStringLiteral("No results match “zz <b>top</b>”"));
    // The typed text is shown as typed, not read as markup.
    QVERIFY(view.text("noResultsText").contains(QStringLiteral("&lt;b&gt;top&lt;/b&gt;")));
    view.view.snapshot(QStringLiteral("dashboard-no-results"));

    // "  DANA " matches only Dana Ruiz's card, so the match ignores case and surrounding spaces.
    // The results line still quotes the text as typed.
    view.root()->setProperty("searchText", QStringLiteral("  DANA "));
    QCOMPARE(findAll(view.root(), "machineCard").size(), 1);
    QCOMPARE(view.text("resultsText"), QStringLiteral(" — 1 result for “  DANA ”"));
}

void TestDashboardView::activity()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/activity/summary", CannedResponse::json(200, R"({"totalSeconds":36000,
                           "productiveSeconds":14380,"neutralSeconds":10800,
                           "unproductiveSeconds":5400,"unknownSeconds":5420})"));
    // The model is tested without a view; the token is set so the request carries credentials.
    ApiClient api(server.baseAddress());
    api.setAccessToken(QStringLiteral("token"));
    Services services(&api);
    DashboardModel model;
    model.setServices(&services);
    // fetchActivity returns a task that waitFor runs until the request has settled.
    testsupport::waitFor(model.fetchActivity());

    // The request's window must span exactly seven days, with the end in UTC.
    const QUrlQuery query(QUrl(QString::fromUtf8(server.requests().first().target)).query());
    const QDateTime from = QDateTime::fromString(
        query.queryItemValue("fromUtc", QUrl::FullyDecoded), Qt::ISODateWithMs);
    const QDateTime to =
        QDateTime::fromString(query.queryItemValue("toUtc", QUrl::FullyDecoded), Qt::ISODateWithMs);
    QCOMPARE(from.secsTo(to), 7 * 24 * 3600);
    QCOMPARE(to.timeSpec(), Qt::UTC);

    QVERIFY(model.activityLoaded());
    // 36000 s is 10h 0m. 14380 s is 239.7 min, which rounds to 4h 0m. Focus is 14380 / 36000 =
    // 39.9%, shown as 40.
    QCOMPARE(model.trackedText(), QStringLiteral("10h 0m"));
    QCOMPARE(model.productiveText(), QStringLiteral("4h 0m"));
    QCOMPARE(model.focus(), 40);
    const QVariantList columns = model.activityColumns();
    QCOMPARE(columns.size(), 4);
    const QVariantMap productive = columns.at(0).toMap();
    // Productive (14380 s) is the largest of the four categories and gets ratio 1.0. Unproductive
    // 5400 s is 1.5h in its tooltip.
    QCOMPARE(productive.value("ratio").toDouble(), 1.0);
    QCOMPARE(productive.value("hoursText").toString(), QStringLiteral("4h"));
    QCOMPARE(productive.value("tooltip").toString(), QStringLiteral("Productive: 4.0h"));
    QCOMPARE(columns.at(2).toMap().value("label").toString(), QStringLiteral("Unprod."));
    QCOMPARE(columns.at(2).toMap().value("tooltip").toString(), QStringLiteral("Unprod.: 1.5h"));
}

void TestDashboardView::activityFailureIsSilent()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // A 500 reply must leave the model in its unloaded state without raising an error.
    server.setResponse("/api/activity/summary", CannedResponse::json(500, R"({"message":"boom"})"));
    ApiClient api(server.baseAddress());
    Services services(&api);
    DashboardModel model;
    model.setServices(&services);
    // The task completes even though the request failed, so the test does not hang.
    testsupport::waitFor(model.fetchActivity());
    QVERIFY(!model.activityLoaded());
    QCOMPARE(model.trackedText(), QStringLiteral("—"));
    QCOMPARE(model.productiveText(), QStringLiteral("no data"));
    QCOMPARE(model.focus(), 0);
    for (const QVariant &column : model.activityColumns())
        QCOMPARE(column.toMap().value("ratio").toDouble(), 0.0);
}

void TestDashboardView::dimmedCardsStayDimmedAfterFadingIn()
{
    // With motion the cards fade in; what is drawn at the end must still tell the dimmed ones.
    Theme::instance()->setReducedMotion(false);
    // QCOMPARE returns from the slot on failure, so the guard is what restores reduced motion for
    // the tests that follow.
    const auto restore = qScopeGuard([] { Theme::instance()->setReducedMotion(true); });
    Dashboard view(demoFleet(), dana);
    QVERIFY(view.root());
    const QList<QQuickItem *> cards = findAll(view.root(), "machineCard");
    QCOMPARE(cards.size(), 10);
    // Halfway through its fade a card is drawn fainter than it will end.
    QTRY_VERIFY(testsupport::effectiveOpacity(cards.last()) < 0.5);
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::effectiveOpacity(cards.last()), 1.0, 3000);
    for (int i = 0; i < cards.size(); ++i) {
        const bool dimmed = cards.at(i)->property("dimmed").toBool();
        // Offline, stopped, outdated and failing machines (rows 5 to 8).
        QCOMPARE(dimmed, i >= 5 && i <= 8);
        // Dimmed cards end at 0.62 opacity, the others at full opacity.
        QCOMPARE(testsupport::effectiveOpacity(cards.at(i)), dimmed ? 0.62 : 1.0);
    }
    // The figures above the cards fade in to full opacity.
    QCOMPARE(testsupport::effectiveOpacity(find(view.root(), "statUptime")), 1.0);

    // A card that changes status later follows it.
    QVERIFY(
        view.fleet.applyStatusChange(QJsonObject{{"id", "id-ws-alpha"}, {"status", "Offline"}}));
    // The change applies without a new fade: the first card is at 0.62 immediately.
    QCOMPARE(testsupport::effectiveOpacity(findAll(view.root(), "machineCard").first()), 0.62);
}

void TestDashboardView::onlyWhatIsOnScreenMoves()
{
    // Eight connected machines, then two connecting ones far down the page.
    Theme::instance()->setReducedMotion(false);
    const auto restore = qScopeGuard([] { Theme::instance()->setReducedMotion(true); });
    // The 700-pixel window leaves the last two cards below the visible area.
    Dashboard view(fixture::fleetOf(
                       {"a", "b", "c", "d", "e", "f", "g", "h", "i:connecting", "j:reconnecting"}),
                   dana, {}, {1280, 700});
    QVERIFY(view.root());
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    int frames = 0;
    // afterRendering may be emitted on the render thread, so a direct connection counts each frame
    // as it happens.
    QObject::connect(
        view.window(), &QQuickWindow::afterRendering, view.window(), [&frames] { ++frames; },
        Qt::DirectConnection);
    // Waits for running fades and counters to end, then counts the frames drawn in the next ms
    // milliseconds.
    const auto framesIn = [&frames](int ms) {
        QTest::qWait(600); // what was under way ends (fades, counters)
        frames = 0;
        QTest::qWait(ms);
        return frames;
    };
    const QList<QQuickItem *> cards = findAll(view.root(), "machineCard");
    QCOMPARE(cards.size(), 10);

    // The connecting cards are out of sight: once the cards have faded in nothing is drawn.
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::effectiveOpacity(cards.last()), 1.0, 3000);
    QVERIFY(!cards.at(8)->property("onScreen").toBool());
    QVERIFY(cards.at(0)->property("onScreen").toBool());
    // (The figures' count-up ends too.)
    QTRY_COMPARE_WITH_TIMEOUT(MotionClock::instance()->users(), 0, 3000);
    QCOMPARE(framesIn(1000), 0);

    // Scrolled into view, their spinners and dots move on the motion clock: a dozen frames a
    // second, not one per display refresh.
    view.root()->setProperty("contentY", view.root()->property("contentHeight").toReal() - 700);
    QTRY_VERIFY(cards.at(8)->property("onScreen").toBool());
    // Each of the two connecting cards holds one spinner and one pulsing dot.
    QCOMPARE(MotionClock::instance()->users(), 4); // two spinners, two pulsing dots
    QVERIFY(find(cards.at(8), "cardSpinner")->isVisible());
    const int moving = framesIn(1000);
    // Frames are paced by the motion clock. Three frames of slack cover timing jitter in the
    // one-second window.
    QVERIFY2(moving > 0 && moving <= MotionClock::ticksPerSecond + 3,
             qPrintable(QString::number(moving)));

    // Under reduced motion the dots stand still; spinners keep telling that work goes on.
    Theme::instance()->setReducedMotion(true);
    // Turning reduced motion on releases the two dots; the two spinners keep their hold.
    QCOMPARE(MotionClock::instance()->users(), 2);
    // Cards that go away take their motion with them (delegates are deleted later).
    view.fleet.setEntries(fixture::fleetOf({"a", "b"}));
    QTRY_COMPARE(MotionClock::instance()->users(), 0);
}

// Creates the application object and runs every slot of TestDashboardView.
QTEST_MAIN(TestDashboardView)
#include "tst_dashboard_view.moc"

/*
 * Exercises the live module's QML views and the AlertCenter behind them, each view in a window
 * built by ViewHarness. Views load from the resource tree with initial properties, so a panel case
 * or a toast model can be forced without a center. Other cases build a LiveState and an
 * AlertCenter on it, drive the fleet through fixture::fleetOf and read the center's texts, or feed
 * a LiveState from FakeHttpServer and an unreachable hub. The bell case sets both objects as
 * instances for inline QML and must clear them before they go out of scope. Snapshots are saved
 * per view and per data row.
 */
#include "core/api_client.h"
#include "core/hub_connection.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "fleet_fixture.h"
#include "live/alert_center.h"
#include "live/break_toast_model.h"
#include "live/live_state.h"
#include "quick_support.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Statically linked QML modules are imported this way so the views and the inline QML below can
// resolve their imports.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)

using testsupport::find;
using testsupport::findAll;
using testsupport::visibleTexts;

namespace {

// Expected under every panel case; panelCases checks it after each row's own texts.
const QString footer = QStringLiteral(
    "The current state of the machines on this page. The product has no alert history yet, so "
    "nothing here is a record of something already dealt with.");

// A view of the live module, in a window of its own.
struct View
{
    ViewHarness view;

    // A failed load only prints the errors; the case then fails at its QVERIFY(view.root()).
    View(const QString &file, QSize size, const QVariantMap &properties = {})
    {
        if (!view.load(QUrl(QStringLiteral("qrc:/VeltraTeam/Live/") + file), properties, size))
            qWarning() << view.errors();
    }

    // Returns null rather than calling root() when nothing loaded, so a case can QVERIFY it before
    // use.
    QQuickItem *root() const { return view.rootObject() ? view.root() : nullptr; }
    QQuickWindow *window() const { return view.window(); }
};

} // namespace

// The notifications panel, the bell, the status pill and the break toasts.
class TestAlertViews : public QObject
{
    Q_OBJECT

private slots:
    // Set once on the theme, before any view loads, so every case runs with reduced motion.
    void initTestCase() { Theme::instance()->setReducedMotion(true); }
    void panelCases_data();
    void panelCases();
    void centerFollowsLiveState();
    void centerWhenFeedIsDown();
    void toastsKeepNewestFour();
    void toastView();
    void bellOpensAndClosesPanel();
};

void TestAlertViews::panelCases_data()
{
    // panelCase is handed to the panel as is; shown and hidden hold whole visible texts, matched
    // exactly, not substrings.
    QTest::addColumn<QString>("panelCase");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // The error case must hide both the empty and the checking texts, so it takes the place of
    // either.
    QTest::newRow("load error") << "loadError"
                                << QStringList{"Could not check for problems",
                                               "Service unavailable.",
                                               "This is not the same as there being none."}
                                << QStringList{"Nothing to report", "Checking the estate…"};
    QTest::newRow("loading and empty")
        << "checking" << QStringList{"Checking the estate…"} << QStringList{"Nothing to report"};
    QTest::newRow("nothing to report")
        << "nothingToReport"
        << QStringList{"Nothing to report", "0 machines checked · no one on break."}
        << QStringList{"Could not check for problems"};
    // These texts come from the alert list built in panelCases; the second alert's body is not
    // checked.
    QTest::newRow("alerts") << "alerts"
                            << QStringList{"2 machines are not reporting", "a, b",
                                           "1 agent needs updating", "2"}
                            << QStringList{"Nothing to report"};
}

void TestAlertViews::panelCases()
{
    QFETCH(QString, panelCase);
    // One list goes to every row: only the "alerts" case may show it, and the others must hide it
    // even though they receive it.
    const QVariantList alertList{QVariantMap{{"kind", "vmSilent"},
                                             {"icon", "block"},
                                             {"severity", "warning"},
                                             {"title", "2 machines are not reporting"},
                                             {"body", "a, b"}},
                                 QVariantMap{{"kind", "agentUpdate"},
                                             {"icon", "download"},
                                             {"severity", "warning"},
                                             {"title", "1 agent needs updating"},
                                             {"body", "c"}}};
    View view(QStringLiteral("NotificationsPanel.qml"), {380, 480},
              {{"panelCase", panelCase},
               {"alerts", alertList},
               {"loadErrorMessage", "Service unavailable."},
               {"checkedText", "0 machines checked · no one on break."}});
    QVERIFY(view.root());
    // Texts are collected once after the load; contains() then needs an exact match for each
    // expected line.
    const QStringList texts = visibleTexts(view.root());
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    for (const QString &text : shown)
        QVERIFY2(texts.contains(text), qPrintable(text));
    for (const QString &text : hidden)
        QVERIFY2(!texts.contains(text), qPrintable(text));
    QVERIFY(texts.contains(footer));
    // Alert rows are named by their kind, so one vmSilent item shows the list rendered, and none
    // shows it stayed hidden in the other cases.
    QCOMPARE(findAll(view.root(), "alert_vmSilent").size(), panelCase == u"alerts" ? 1 : 0);
    // The data tag in the name gives each row its own image.
    view.view.snapshot(QStringLiteral("notifications-") + QTest::currentDataTag());
}

// The center recomputes the alerts and the health when the fleet or the feed changes, raises
// toasts for break events and drops them at sign-out.
void TestAlertViews::centerFollowsLiveState()
{
    // Null services: nothing is fetched, so the fleet changes only through setEntries and
    // applyStatusChange. An empty fleet gives no alerts, the nothingToReport case and a neutral
    // pill.
    LiveState state(nullptr, nullptr);
    AlertCenter center(&state, nullptr);
    QCOMPARE(center.count(), 0);
    QCOMPARE(center.panelCase(), QStringLiteral("nothingToReport"));
    QCOMPARE(center.healthLabel(), QStringLiteral("No VMs enrolled"));
    QCOMPARE(center.pillTone(), QStringLiteral("neutral"));

    // The spy exists before the fleet changes; at least one emission is asked for, since the
    // center may recompute more than once per change.
    QSignalSpy alertsChanged(&center, &AlertCenter::alertsChanged);
    // Worked case: b offline gives vmSilent and c updateRequired gives agentUpdate, so two alerts
    // with vmSilent first. Only c counts toward "needs attention", because offline alone does not,
    // and the pill turns danger.
    state.fleet()->setEntries(fixture::fleetOf({"a", "b:offline", "c:updateRequired"}));
    QVERIFY(alertsChanged.size() >= 1);
    QCOMPARE(center.count(), 2);
    QCOMPARE(center.bellHint(), QStringLiteral("2 notifications"));
    QCOMPARE(center.alerts().first().toMap().value("kind").toString(), QStringLiteral("vmSilent"));
    QCOMPARE(center.healthLabel(), QStringLiteral("1 needs attention"));
    QCOMPARE(center.pillText(), QStringLiteral("1 needs attention"));
    QCOMPARE(center.pillTone(), QStringLiteral("danger"));

    // The change is matched by the fixture id ("id-" plus the name); once b and c report Online,
    // nothing is left to alert on and all three count as healthy.
    QVERIFY(state.fleet()->applyStatusChange(QJsonObject{{"id", "id-b"}, {"status", "Online"}}));
    QVERIFY(state.fleet()->applyStatusChange(QJsonObject{{"id", "id-c"}, {"status", "Online"}}));
    QCOMPARE(center.count(), 0);
    QCOMPARE(center.checkedText(), QStringLiteral("3 machines checked · no one on break."));
    QCOMPARE(center.healthLabel(), QStringLiteral("3 VMs healthy"));
    QCOMPARE(center.healthTone(), QStringLiteral("success"));
    QVERIFY(center.healthy());

    // Started raises a toast and Ended raises none, so one remains.
    emit state.breakToast({{"kind", "Started"}, {"who", "A"}, {"plannedDurationSeconds", 600}});
    emit state.breakToast({{"kind", "Ended"}, {"who", "A"}});
    QCOMPARE(center.toasts()->count(), 1);
    // The live state tells the center it stopped (sign-out): the toasts go.
    emit state.runningChanged();
    QCOMPARE(center.toasts()->count(), 0);
}

// A running live state whose fleet cannot load and whose feed cannot connect: the panel says it
// could not check, the alerts include the feed's, and the pill says statuses are not updating.
void TestAlertViews::centerWhenFeedIsDown()
{
    using namespace std::chrono_literals;
    // The fleet call fails with 503 while the break summary, violations and maintenance calls
    // succeed, so only the fleet load and the feed are down.
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/vms",
                       CannedResponse::json(503, R"({"message":"The service is starting."})"));
    server.setResponse(
        "/api/breaks/summary",
        CannedResponse::json(200, R"([{"virtualMachineId":"id-a","onBreak":true}])"));
    server.setResponse("/api/security-violations", CannedResponse::json(200, "[]"));
    server.setResponse("/api/monitoring-policies/maintenance", CannedResponse::json(200, "[]"));
    ApiClient api(server.baseAddress());
    api.setAccessToken(QStringLiteral("token"));
    Services services(&api);
    services.setHubFactory([](const QString &, QObject *parent) {
        // Nothing listens there: the start fails.
        auto *hub =
            new HubConnection(QUrl(QStringLiteral("ws://127.0.0.1:1/hubs/monitor")), {}, parent);
        // No reconnect delays and a 300 ms handshake timeout keep the failed start short enough
        // for QTRY's default wait.
        HubConnection::Timing timing;
        timing.reconnectDelays = {};
        timing.handshakeTimeout = 300ms;
        hub->setTiming(timing);
        return hub;
    });
    LiveState state(&services, nullptr);
    AlertCenter center(&state, nullptr);
    state.start();
    // The feed status and the failed fleet load arrive separately, so each is awaited before the
    // other checks.
    QTRY_COMPARE(state.liveStatus(), QStringLiteral("down"));
    QTRY_COMPARE(center.panelCase(), QStringLiteral("loadError"));
    // The error text is the message field of the 503 body.
    QCOMPARE(center.loadErrorMessage(), QStringLiteral("The service is starting."));
    QCOMPARE(center.pillText(), QStringLiteral("Status not updating"));
    QCOMPARE(center.pillTone(), QStringLiteral("neutral"));
    // With the fleet still empty, the feed alert is the only one.
    QCOMPARE(center.alertList().first().kind, QStringLiteral("liveStatusDown"));

    // The break summary names only workstations of the fleet.
    state.fleet()->setEntries(fixture::fleetOf({"a", "b"}));
    // Waits for the summary, which names id-a; it yields breakActive only once a fleet entry has
    // that id.
    QTRY_VERIFY(!state.breakSummary().isEmpty());
    QStringList kinds;
    for (const alerts::Alert &alert : center.alertList())
        kinds << alert.kind;
    // breakActive before liveStatusDown is the same fixed order the synthesis test checks.
    QCOMPARE(kinds, (QStringList{"breakActive", "liveStatusDown"}));

    // After stop the center must report nothing and the empty-fleet pill text, so stopping drops
    // the fleet as well as the feed alert.
    state.stop();
    QCOMPARE(center.count(), 0);
    QCOMPARE(center.pillText(), QStringLiteral("No VMs enrolled"));
}

void TestAlertViews::toastsKeepNewestFour()
{
    // A 150 ms lifetime lets every toast expire well within QTRY's wait.
    BreakToastModel model;
    model.setLifetime(std::chrono::milliseconds(150));
    const QVariantMap started{{"kind", "Started"}, {"who", "A"}, {"plannedDurationSeconds", 900}};
    for (int i = 0; i < 4; ++i)
        model.raise(started);
    // Ids start at 1 and go up by one per raise.
    QCOMPARE(model.ids(), (QList<int>{1, 2, 3, 4}));
    // A fifth drops the oldest at once.
    QCOMPARE(model.raise({{"kind", "Overstay"},
                          {"who", "B"},
                          {"elapsedSeconds", 1900},
                          {"plannedDurationSeconds", 900}}),
             5);
    // Four is the cap: id 1 went as soon as 5 arrived, not when its time ran out.
    QCOMPARE(model.ids(), (QList<int>{2, 3, 4, 5}));
    // Row 3 holds the newest, so new toasts are appended at the end.
    QCOMPARE(model.data(model.index(3), BreakToastModel::TitleRole).toString(),
             QStringLiteral("Break running over"));
    // 0 means no toast was raised: Ended has no text, and the list stays as it was.
    QCOMPARE(model.raise({{"kind", "Ended"}}), 0);
    // dismiss takes an id, not a row: id 3 was in the middle here.
    model.dismiss(3);
    QCOMPARE(model.ids(), (QList<int>{2, 4, 5}));
    // Each goes by itself once its time is up.
    QTRY_COMPARE(model.count(), 0);
    // Ids keep counting for the life of the window.
    QCOMPARE(model.raise(started), 6);
    // The toast raised as 6 is still alive, so clear is checked on a non-empty model.
    model.clear();
    QCOMPARE(model.count(), 0);
}

void TestAlertViews::toastView()
{
    // Two toasts, the Overstay one raised second and so newest.
    BreakToastModel model;
    model.raise({{"kind", "Started"}, {"who", "Dana Ruiz"}, {"plannedDurationSeconds", 900}});
    model.raise({{"kind", "Overstay"},
                 {"who", "Sam Lee"},
                 {"plannedDurationSeconds", 900},
                 {"elapsedSeconds", 1500}});
    View view(QStringLiteral("BreakToasts.qml"), {900, 400},
              {{"model", QVariant::fromValue<QObject *>(&model)}});
    QVERIFY(view.root());
    // Toasts are searched from the window's content item, so items placed outside the root's own
    // tree are found too.
    const QList<QQuickItem *> toasts = findAll(view.window()->contentItem(), "breakToast");
    QCOMPARE(toasts.size(), 2);
    // 340 is the fixed toast width.
    QCOMPARE(toasts.at(0)->width(), 340.0);
    // At the top right, newest at the bottom.
    QVERIFY(toasts.at(0)->mapToScene({}).x() > 500);
    // QTRY because positions settle after layout; the later row must end up lower.
    QTRY_VERIFY(toasts.at(1)->mapToScene({}).y() > toasts.at(0)->mapToScene({}).y());
    // The name joins title and body with ". "; 1500 s reads as 25 min and the planned 900 s as 15
    // min.
    QCOMPARE(testsupport::accessibleName(toasts.at(1)),
             QStringLiteral("Break running over. Sam Lee — on break 25 min (planned 15 min)"));
    view.view.snapshot(QStringLiteral("break-toasts"));

    // The first toast, the Started one, is dismissed through its own button.
    QQuickItem *dismiss = find(toasts.at(0), "dismissToast");
    QCOMPARE(testsupport::accessibleName(dismiss), QStringLiteral("Dismiss notification"));
    testsupport::click(view.window(), dismiss);
    // After the click only the Overstay toast remains, and its title is still on screen.
    QTRY_COMPARE(model.count(), 1);
    QCOMPARE(
        visibleTexts(view.window()->contentItem()).contains(QStringLiteral("Break running over")),
        true);
    // The layer goes with the last toast.
    model.clear();
    QTRY_VERIFY(findAll(view.window()->contentItem(), "breakToast").isEmpty());
    // The layer is looked up by object name under the root and must report opened false once it is
    // empty.
    QObject *layer = view.root()->findChild<QObject *>(QStringLiteral("toastLayer"));
    QVERIFY(layer);
    QTRY_VERIFY(!layer->property("opened").toBool());
}

void TestAlertViews::bellOpensAndClosesPanel()
{
    // Both instances are set before the QML loads, and the inline bell and pill get no properties,
    // so what they show comes from these objects.
    LiveState state(nullptr, nullptr);
    LiveState::setInstance(&state);
    AlertCenter center(&state, nullptr);
    AlertCenter::setInstance(&center);
    // Worked case: ws-03 (error with a failed capture) gives captureFailed only; ws-02 offline and
    // ws-05 agentStopped give "2 machines are not reporting"; ws-04 gives agentUpdate, so 3
    // notifications. ws-03, ws-04 and ws-05 need attention, while ws-02 is only offline: "3 need
    // attention".
    state.fleet()->setEntries(fixture::fleetOf({"ws-01", "ws-02:offline",
                                                "ws-03:error:CaptureFailed:Display driver "
                                                "stopped answering",
                                                "ws-04:updateRequired", "ws-05:agentStopped"}));

    ViewHarness view;
    // A qrc URL gives the inline document a base address; the pill and the bell sit at the right
    // of a 64-pixel bar.
    QVERIFY2(view.loadData(R"(
import QtQuick
import VeltraTeam.Design
import VeltraTeam.Live
Rectangle {
    width: 720; height: 620
    color: Theme.window
    Rectangle {
        width: parent.width; height: 64
        color: Theme.panel
        Row {
            anchors.right: parent.right; anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            FleetHealthPill { anchors.verticalCenter: parent.verticalCenter }
            AlertsBell { anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
)",
                           QUrl(QStringLiteral("qrc:/tst_alert_views_bell.qml")), {}, {720, 620}),
             qPrintable(view.errors()));
    QQuickItem *root = view.root();
    QQuickWindow &window = *view.window();
    // Clicks need an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QQuickItem *bell = find(root, "bellButton");
    // The bell's accessible name is the hint for 3 alerts, and the badge shows while there are
    // any.
    QCOMPARE(testsupport::accessibleName(bell), QStringLiteral("3 notifications"));
    QVERIFY(find(root, "bellBadge")->isVisible());
    QCOMPARE(find(root, "fleetHealthText")->property("text").toString(),
             QStringLiteral("3 need attention"));

    // panelOpen is read from the alertsBell item, not from its button.
    QQuickItem *bellItem = find(root, "alertsBell");
    testsupport::click(&window, bell);
    QTRY_VERIFY(bellItem->property("panelOpen").toBool());
    // The panel is as tall as what it shows (its background covers the page).
    QQuickItem *panel = find(window.contentItem(), "notificationsPanel");
    QVERIFY(panel);
    // Over 200 px shows the three alerts made it tall; equal to its implicit height means it is
    // not stretched to the page.
    QVERIFY(panel->height() > 200);
    QCOMPARE(panel->height(), panel->implicitHeight());
    const QStringList texts = visibleTexts(window.contentItem());
    QVERIFY(texts.contains(QStringLiteral("Screen capture failed on 1 machine")));
    // The capture body is the machine name, then the capture detail after a dash.
    QVERIFY(texts.contains(QStringLiteral("ws-03 — Display driver stopped answering")));
    QVERIFY(texts.contains(QStringLiteral("2 machines are not reporting")));
    view.snapshot(QStringLiteral("bell-open"));

    // The bell closes what it opened; a press elsewhere closes it too.
    testsupport::click(&window, bell);
    QTRY_VERIFY(!bellItem->property("panelOpen").toBool());
    testsupport::click(&window, bell);
    QTRY_VERIFY(bellItem->property("panelOpen").toBool());
    // A point on the left of the page, away from the right-aligned bell, counts as a press
    // elsewhere.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(40, 300));
    QTRY_VERIFY(!bellItem->property("panelOpen").toBool());

    // Emptying the fleet updates the pill, the badge and the bell's name without any wait.
    state.fleet()->setEntries({});
    QCOMPARE(find(root, "fleetHealthText")->property("text").toString(),
             QStringLiteral("No VMs enrolled"));
    QVERIFY(!find(root, "bellBadge")->isVisible());
    QCOMPARE(testsupport::accessibleName(bell), QStringLiteral("Notifications"));

    // Cleared before state and center are destroyed at return, so no instance is left pointing at
    // a dead object.
    AlertCenter::setInstance(nullptr);
    LiveState::setInstance(nullptr);
}

// QTEST_MAIN creates a GUI application, which the windows in these cases need.
QTEST_MAIN(TestAlertViews)
#include "tst_alert_views.moc"

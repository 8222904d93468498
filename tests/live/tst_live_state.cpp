/*
 * Runs LiveState against a fake HTTP server for the REST calls and a fake hub for pushed events.
 * Its hub factory uses short reconnect delays and a short handshake timeout to keep each test
 * quick. startState starts the state and waits until it is live with the three-row fleet that init
 * sets up. The tests follow the live status through drops, give-ups and a manual reconnect, check
 * that stop drops late answers, and check that the polls keep their last lists and never overlap
 * their own requests. They also check which banner each kind of fleet load error shows.
 */
#include "core/api_client.h"
#include "core/hub_connection.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "fake_hub.h"
#include "live/live_state.h"
#include "live/presence_watcher.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using namespace std::chrono_literals;

namespace {

// Builds a one-page /api/vms answer of count Online records, with ids from vm-0 and employees from
// E 0 upward.
QByteArray fleetPage(int count)
{
    QJsonArray items;
    for (int n = 0; n < count; ++n) {
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("vm-%1").arg(n)},
                                 {QStringLiteral("employeeName"), QStringLiteral("E %1").arg(n)},
                                 {QStringLiteral("status"), QStringLiteral("Online")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items},
                                     {QStringLiteral("totalCount"), count},
                                     {QStringLiteral("pageSize"), 200}})
        .toJson(QJsonDocument::Compact);
}

// Joins the kinds of all banners, in order, with commas, so a single string compares the whole
// banner list. With no banners the result is an empty string.
QString bannerKinds(const LiveState &state)
{
    QStringList kinds;
    for (const QVariant &banner : state.banners())
        kinds << banner.toMap().value(QStringLiteral("kind")).toString();
    return kinds.join(QLatin1Char(','));
}

} // namespace

class TestLiveState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectsAndAppliesPushes();
    void reconnectsAndReloads();
    void givesUpThenReconnectButton();
    void failedStartIsDown();
    void stopForgetsAndDropsLateAnswers();
    void pollsKeepTheLastList();
    void breakEvents_data();
    void breakEvents();
    void breakFloodIsCoalesced();
    void stalledPollHoldsOnlyItself_data();
    void stalledPollHoldsOnlyItself();
    void presencePollWaitsForItsAnswer();
    void loadErrorBanners_data();
    void loadErrorBanners();

private:
    void startState();

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeHub> m_hub;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<LiveState> m_state;
};

void TestLiveState::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_hub = std::make_unique<FakeHub>(QStringLiteral("/hubs/monitor"));
    QVERIFY(m_hub->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    // Every test starts with a three-row fleet unless it sets its own answer before starting.
    m_server->setResponse("/api/vms", CannedResponse::json(200, fleetPage(3)));
    const QUrl hubUrl(m_hub->url());
    m_services = std::make_unique<Services>(m_api.get());
    // Each hub connection LiveState asks for goes to the fake hub. Reconnect delays of 0, 50 and
    // 100 ms and a 500 ms handshake timeout keep reconnecting and giving up short.
    m_services->setHubFactory([hubUrl](const QString &, QObject *parent) {
        auto *connection = new HubConnection(hubUrl, {}, parent);
        HubConnection::Timing timing;
        timing.reconnectDelays = {0ms, 50ms, 100ms};
        timing.handshakeTimeout = 500ms;
        connection->setTiming(timing);
        return connection;
    });
    m_state = std::make_unique<LiveState>(m_services.get(), nullptr);
}

void TestLiveState::cleanup()
{
    // The state goes first, before the services and fakes it uses.
    m_state.reset();
    m_services.reset();
    m_api.reset();
    m_hub.reset();
    m_server.reset();
}

void TestLiveState::startState()
{
    m_state->start();
    // start sets connecting at once; live follows only when the hub connection is up.
    QCOMPARE(m_state->liveStatus(), QStringLiteral("connecting"));
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("live"));
    QTRY_COMPARE(m_state->fleet()->rowCount(), 3);
}

void TestLiveState::connectsAndAppliesPushes()
{
    startState();
    QVERIFY(m_state->banners().isEmpty());
    QVERIFY(m_state->statusPillText().isEmpty());
    m_hub->invokeClient(QStringLiteral("VmStatusChanged"),
                        {QJsonObject{{"id", "vm-2"}, {"status", "Error"}}});
    // A VmStatusChanged push for vm-2 with Error changes row 2 to the error key without a reload.
    QTRY_COMPARE(m_state->fleet()->get(2).value("status").toString(), QStringLiteral("error"));
    // The feed invokes no hub method.
    const QList<QJsonObject> sent = m_hub->received();
    QVERIFY(std::none_of(sent.cbegin(), sent.cend(),
                         [](const QJsonObject &m) { return m.value("type").toInt() == 1; }));
}

void TestLiveState::reconnectsAndReloads()
{
    startState();
    // The counts are taken before the drop so that the loads after the reconnect can be counted.
    const int loads = m_server->requestCount("/api/vms");
    const int summaries = m_server->requestCount("/api/breaks/summary");
    QSignalSpy statuses(m_state.get(), &LiveState::liveStatusChanged);
    m_hub->dropAll();
    QTRY_COMPARE(statuses.size(), 2); // reconnecting, then live
    QCOMPARE(m_state->liveStatus(), QStringLiteral("live"));
    // Reconnecting leads to exactly one new fleet load and one new break summary fetch.
    QTRY_COMPARE(m_server->requestCount("/api/vms"), loads + 1);
    QTRY_COMPARE(m_server->requestCount("/api/breaks/summary"), summaries + 1);
}

void TestLiveState::givesUpThenReconnectButton()
{
    startState();
    // A 500 on negotiate makes every reconnect attempt fail until that answer is reset.
    m_hub->setNegotiateAnswer(std::pair{500, QByteArray("{}")});
    m_hub->dropAll();
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("reconnecting"));
    QCOMPARE(bannerKinds(*m_state), QStringLiteral("reconnecting"));
    // Once the reconnect attempts run out, the status goes down, the reconnecting banner gives way
    // to the down banner, and the pill reads Status not updating.
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("down"));
    QCOMPARE(bannerKinds(*m_state), QStringLiteral("down"));
    QCOMPARE(m_state->statusPillText(), QStringLiteral("Status not updating"));
    const QVariantMap down = m_state->banners().first().toMap();
    QCOMPARE(down.value("title").toString(),
             QStringLiteral("Live status updates are not connected"));
    QCOMPARE(down.value("actionText").toString(), QStringLiteral("Reconnect"));
    QCOMPARE(m_state->fleet()->rowCount(), 3); // the last known list stays

    // nullopt puts negotiate back to its normal answer.
    m_hub->setNegotiateAnswer(std::nullopt);
    const int loads = m_server->requestCount("/api/vms");
    HubConnection *old = m_state->hubConnection();
    // The down banner's button starts over with a new hub connection. The status is connecting at
    // once and then live, with one more fleet load and no banner left.
    m_state->triggerBannerAction(QStringLiteral("down"));
    QCOMPARE(m_state->liveStatus(), QStringLiteral("connecting"));
    QVERIFY(m_state->hubConnection() != old);
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("live"));
    QTRY_COMPARE(m_server->requestCount("/api/vms"), loads + 1);
    QVERIFY(m_state->banners().isEmpty());
}

void TestLiveState::failedStartIsDown()
{
    // When the very first negotiate fails, the state still ends up down.
    m_hub->setNegotiateAnswer(std::pair{500, QByteArray("{}")});
    m_state->start();
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("down"));
}

void TestLiveState::stopForgetsAndDropsLateAnswers()
{
    startState();
    // A held five-row answer keeps a reload open while stop runs.
    m_server->setResponse("/api/vms", CannedResponse::json(200, fleetPage(5), true));
    m_state->reloadFleet();
    QTRY_COMPARE(m_server->heldCount("/api/vms"), 1);
    // stop empties the fleet, clears the banners, drops the hub connection and marks the state not
    // running, all at once.
    m_state->stop();
    QCOMPARE(m_state->fleet()->rowCount(), 0);
    QVERIFY(!m_state->running());
    QVERIFY(m_state->banners().isEmpty());
    QVERIFY(m_state->hubConnection() == nullptr);
    m_server->release("/api/vms");
    // Even after the held answer is released and has had time to arrive, the fleet must stay
    // empty.
    QTest::qWait(100);
    QCOMPARE(m_state->fleet()->rowCount(), 0);
    // The hub's connection was ended.
    QTRY_VERIFY(std::none_of(m_hub->sockets().cbegin(), m_hub->sockets().cend(), [](const auto &s) {
        return s->socket && s->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void TestLiveState::pollsKeepTheLastList()
{
    // Each poll first answers with a list and then fails, which shows that a failed poll keeps the
    // last list.
    m_server->script("/api/security-violations", {CannedResponse::json(200, R"([
                        {"virtualMachineId":"vm-1","employeeName":"A","lockoutInEffect":true},
                        {"virtualMachineId":"vm-2","employeeName":"B","lockoutInEffect":false}])"),
                                                  CannedResponse::json(500, "{}")});
    m_server->script("/api/monitoring-policies/maintenance",
                     {CannedResponse::json(200, R"([{"virtualMachineId":"vm-3",
                                                     "employeeName":"C"}])"),
                      CannedResponse::json(503, "{}")});
    startState();
    // Only violations with lockoutInEffect count as locked, so vm-2 is left out.
    QTRY_COMPARE(m_state->lockedVmIds(), QStringList{QStringLiteral("vm-1")});
    QTRY_COMPARE(m_state->maintenanceVmIds(), QStringList{QStringLiteral("vm-3")});
    // Lockouts are requested with cleared=false in the query.
    QVERIFY(
        m_server->requests("/api/security-violations").first().target.endsWith("?cleared=false"));

    // The second turn of each poll is awaited directly, and both hit the failing answers.
    testsupport::waitFor(m_state->pollLockouts());
    testsupport::waitFor(m_state->pollMaintenance());
    QCOMPARE(m_server->requestCount("/api/security-violations"), 2);
    // The failed polls change nothing: the id lists and the lockout records are still those of the
    // first answers.
    QCOMPARE(m_state->lockedVmIds(), QStringList{QStringLiteral("vm-1")});
    QCOMPARE(m_state->maintenanceVmIds(), QStringList{QStringLiteral("vm-3")});
    QCOMPARE(m_state->lockouts().first().toMap().value("employeeName").toString(),
             QStringLiteral("A"));
}

void TestLiveState::breakEvents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("onBreak");
    QTest::addColumn<bool>("overstay");
    QTest::addColumn<bool>("toast");
    QTest::newRow("started") << "Started" << true << false << true;
    QTest::newRow("overstay") << "Overstay" << true << true << true;
    QTest::newRow("ended") << "Ended" << false << false << false;
}

void TestLiveState::breakEvents()
{
    QFETCH(QString, kind);
    // The refetched summary is held back, so the applied event can be looked at first.
    m_server->script("/api/breaks/summary",
                     {CannedResponse::json(200, "[]"),
                      CannedResponse::json(200, R"([{"virtualMachineId":"vm-0","onBreak":false,
                                                    "totalBreakSeconds":1200}])",
                                           true)});
    startState();
    // The first, empty summary is answered at start, so the second request is the refetch the
    // event triggers.
    QTRY_COMPARE(m_server->answeredCount("/api/breaks/summary"), 1);
    QSignalSpy toasts(m_state.get(), &LiveState::breakToast);
    m_hub->invokeClient(QStringLiteral("BreakChanged"),
                        {QJsonObject{{"kind", kind},
                                     {"virtualMachineId", "vm-0"},
                                     {"who", "E 0"},
                                     {"startedUtc", "2026-03-01T10:00:00.000Z"},
                                     {"plannedDurationSeconds", 900},
                                     {"elapsedSeconds", 0}}});
    // The event itself adds vm-0 to the summary before any refetch. onBreak and overstay follow
    // its kind, and the total is 0 because vm-0 was not in the empty summary. Started and Overstay
    // raise a toast, while Ended does not.
    QTRY_VERIFY(m_state->breakSummary().contains(QStringLiteral("vm-0")));
    const QVariantMap summary = m_state->breakSummary().value("vm-0").toMap();
    QTEST(summary.value("onBreak").toBool(), "onBreak");
    QTEST(summary.value("activeBreakIsOverstay").toBool(), "overstay");
    QCOMPARE(summary.value("totalBreakSeconds").toInt(), 0);
    QTEST(!toasts.isEmpty(), "toast");
    // Then the summary is fetched again and replaces the map.
    QTRY_COMPARE(m_server->heldCount("/api/breaks/summary"), 1);
    // Releasing the held refetch replaces the map and brings in the 1200 seconds from the service.
    m_server->release("/api/breaks/summary");
    QTRY_COMPARE(m_state->breakSummary().value("vm-0").toMap().value("totalBreakSeconds").toInt(),
                 1200);
}

void TestLiveState::breakFloodIsCoalesced()
{
    // The summary asked for by the first event is held while the flood goes on.
    m_server->script("/api/breaks/summary",
                     {CannedResponse::json(200, "[]"), CannedResponse::json(200, "[]", true),
                      CannedResponse::json(200, "[]")});
    startState();
    QTRY_COMPARE(m_server->answeredCount("/api/breaks/summary"), 1);
    QSignalSpy toasts(m_state.get(), &LiveState::breakToast);
    // Ten thousand Started events spread across vm-0 to vm-2, each raising a toast, while one
    // summary fetch is held.
    constexpr int events = 10000;
    for (int n = 0; n < events; ++n) {
        m_hub->invokeClient(QStringLiteral("BreakChanged"),
                            {QJsonObject{{"kind", "Started"},
                                         {"virtualMachineId", QStringLiteral("vm-%1").arg(n % 3)},
                                         {"who", "E"},
                                         {"startedUtc", "2026-03-01T10:00:00.000Z"},
                                         {"plannedDurationSeconds", 900}}});
    }
    // Every event raises its toast; the timeout is long because of the size of the flood.
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), events, 30000);
    QTRY_COMPARE(m_server->heldCount("/api/breaks/summary"), 1);
    // However many events come, only one fetch beyond the startup one is open, and it is the held
    // one.
    QCOMPARE(m_server->requestCount("/api/breaks/summary"), 2);
    // One more fetch after the one in flight, for all the events that came meanwhile.
    m_server->release("/api/breaks/summary");
    // Releasing it leads to exactly one more fetch, covering everything that came meanwhile. After
    // a pause no fourth request follows, and the poll is idle.
    QTRY_COMPARE(m_server->answeredCount("/api/breaks/summary"), 3);
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount("/api/breaks/summary"), 3);
    QVERIFY(!m_state->breakSummaryPoll()->inFlight());
}

void TestLiveState::stalledPollHoldsOnlyItself_data()
{
    QTest::addColumn<QByteArray>("stalled");
    QTest::newRow("lockouts") << QByteArray("/api/security-violations");
    QTest::newRow("maintenance") << QByteArray("/api/monitoring-policies/maintenance");
    QTest::newRow("break summary") << QByteArray("/api/breaks/summary");
}

void TestLiveState::stalledPollHoldsOnlyItself()
{
    QFETCH(QByteArray, stalled);
    const QList<QByteArray> polls{"/api/security-violations",
                                  "/api/monitoring-policies/maintenance", "/api/breaks/summary"};
    for (const QByteArray &path : polls)
        m_server->setResponse(path, CannedResponse::json(200, "[]", path == stalled));
    // 30 ms intervals give every poll many turns within a QTRY wait.
    m_state->setIntervals({.breakSummary = 30ms, .lockouts = 30ms, .maintenance = 30ms});
    startState();
    // Many turns of every poll: the stalled one is never asked again while it waits, the
    // others go on, and so do other calls.
    for (const QByteArray &path : polls) {
        if (path != stalled)
            QTRY_VERIFY(m_server->answeredCount(path) >= 10);
    }
    const int loads = m_server->requestCount("/api/vms");
    m_state->reloadFleet();
    QTRY_COMPARE(m_server->answeredCount("/api/vms"), loads + 1);
    // The stalled poll was asked once and never again while its answer was held.
    QCOMPARE(m_server->requestCount(stalled), 1);
    // Once it answers, the poll takes its turns again.
    m_server->setResponse(stalled, CannedResponse::json(200, "[]"));
    m_server->release(stalled);
    QTRY_VERIFY(m_server->answeredCount(stalled) >= 3);
}

void TestLiveState::presencePollWaitsForItsAnswer()
{
    // The first presence answer is held, so the watcher's request stays open.
    m_server->setResponse("/api/vms/vm-1/presence",
                          CannedResponse::json(200, R"({"notificationState":"None"})", true));
    PresenceWatcher watcher;
    watcher.setServices(m_services.get());
    // A 20 ms interval gives about fifteen turns during the 300 ms wait below.
    watcher.setInterval(20);
    watcher.setVmId(QStringLiteral("vm-1"));
    watcher.setVmStatus(QStringLiteral("connected"));
    // With services, an id and a connected status set, the watcher is polling.
    QVERIFY(watcher.polling());
    QTRY_COMPARE(m_server->heldCount("/api/vms/vm-1/presence"), 1);
    // Many turns pass without a second request while the first waits.
    QTest::qWait(300);
    QCOMPARE(m_server->requestCount("/api/vms/vm-1/presence"), 1);
    QVERIFY(watcher.pollGuard()->inFlight());
    m_server->setResponse("/api/vms/vm-1/presence",
                          CannedResponse::json(200, R"({"notificationState":"None"})"));
    // After the release, the answer gives the watcher its presence, and polling goes on at the
    // interval.
    m_server->release("/api/vms/vm-1/presence");
    QTRY_VERIFY(watcher.hasPresence());
    QTRY_VERIFY(m_server->requestCount("/api/vms/vm-1/presence") >= 3);
}

void TestLiveState::loadErrorBanners_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    // The banner kind comes from the body's code, not the HTTP status: this row is sent with 503.
    // The password-change text adds a profile-menu hint to the service message.
    QTest::newRow("password change")
        << QByteArray(R"({"message":"Change your password first.",)"
                      R"("code":"password_change_required"})")
        << "passwordChange"
        << "info"
        << "Password change required"
        << "Change your password first. Open the profile menu at the bottom of the sidebar and "
           "choose Change Password."
        << "";
    QTest::newRow("second factor required")
        << QByteArray(R"({"message":"Your organisation requires two-factor authentication. )"
                      R"(Open Two-Factor Auth in the profile menu to turn it on.",)"
                      R"("code":"mfa_enrollment_required"})")
        << "mfaEnrollment"
        << "warning"
        << "Two-factor authentication required"
        << "Your organisation requires two-factor authentication. Open Two-Factor Auth in the "
           "profile menu to turn it on."
        << "";
    // A body without a known code gives the loadError banner, which is the only one here with a
    // Retry button. Its text adds a note about the list to the message.
    QTest::newRow("other") << QByteArray(R"({"message":"Service unavailable."})") << "loadError"
                           << "error"
                           << "Could not load virtual machines"
                           << "Service unavailable. The list below is not showing this estate."
                           << "Retry";
}

void TestLiveState::loadErrorBanners()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    // Only the second-factor row gets 403; the other two get 503.
    m_server->setResponse("/api/vms",
                          CannedResponse::json(kind == u"mfaEnrollment" ? 403 : 503, body));
    m_state->start();
    // A failed first load leaves exactly one banner.
    QTRY_COMPARE(m_state->banners().size(), 1);
    const QVariantMap banner = m_state->banners().first().toMap();
    QTEST(banner.value("kind").toString(), "kind");
    QTEST(banner.value("tone").toString(), "tone");
    QTEST(banner.value("title").toString(), "title");
    QTEST(banner.value("text").toString(), "text");
    QTEST(banner.value("actionText").toString(), "action");

    if (banner.value("kind").toString() == u"loadError") {
        // Retry reloads; while it runs the button reads "Retrying…" and is busy.
        m_server->setResponse("/api/vms", CannedResponse::json(200, fleetPage(2), true));
        // The retry's load is held, so the button can be checked while the retry runs.
        m_state->triggerBannerAction(QStringLiteral("loadError"));
        const QVariantMap busy = m_state->banners().first().toMap();
        QCOMPARE(busy.value("actionText").toString(), QStringLiteral("Retrying…"));
        QVERIFY(busy.value("actionBusy").toBool());
        QTRY_COMPARE(m_server->heldCount("/api/vms"), 1);
        m_server->release("/api/vms");
        QTRY_COMPARE(m_state->fleet()->rowCount(), 2);
        // Once the retry succeeds, the loadError banner is gone, though a banner of another kind
        // may remain.
        QTRY_VERIFY(m_state->banners().isEmpty() ||
                    m_state->banners().first().toMap().value("kind").toString() != u"loadError");
    }
    if (banner.value("kind").toString() == u"mfaEnrollment") {
        // Once the second factor is on, the fleet loads again and the banner goes.
        m_server->setResponse("/api/vms", CannedResponse::json(200, fleetPage(2)));
        // A successful reload clears the second-factor banner.
        m_state->reloadFleet();
        QTRY_COMPARE(m_state->fleet()->rowCount(), 2);
        QTRY_VERIFY(bannerKinds(*m_state).indexOf(QStringLiteral("mfaEnrollment")) < 0);
    }
}

QTEST_GUILESS_MAIN(TestLiveState)
#include "tst_live_state.moc"

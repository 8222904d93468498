#include "api_client.h"
#include "fake_http_server.h"
#include "fake_hub.h"
#include "hub_connection.h"
#include "live_state.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using namespace std::chrono_literals;

namespace {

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
    void loadErrorBanners_data();
    void loadErrorBanners();

private:
    void startState();

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeHub> m_hub;
    std::unique_ptr<ApiClient> m_api;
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
    m_server->setResponse("/api/vms", CannedResponse::json(200, fleetPage(3)));
    const QUrl hubUrl(m_hub->url());
    m_state = std::make_unique<LiveState>(
        m_api.get(),
        [hubUrl](QObject *parent) {
            auto *connection = new HubConnection(hubUrl, {}, parent);
            HubConnection::Timing timing;
            timing.reconnectDelays = {0ms, 50ms, 100ms};
            timing.handshakeTimeout = 500ms;
            connection->setTiming(timing);
            return connection;
        },
        nullptr);
}

void TestLiveState::cleanup()
{
    m_state.reset();
    m_api.reset();
    m_hub.reset();
    m_server.reset();
}

void TestLiveState::startState()
{
    m_state->start();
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
    QTRY_COMPARE(m_state->fleet()->get(2).value("status").toString(), QStringLiteral("error"));
    // The feed invokes no hub method.
    const QList<QJsonObject> sent = m_hub->received();
    QVERIFY(std::none_of(sent.cbegin(), sent.cend(),
                         [](const QJsonObject &m) { return m.value("type").toInt() == 1; }));
}

void TestLiveState::reconnectsAndReloads()
{
    startState();
    const int loads = m_server->requestCount("/api/vms");
    const int summaries = m_server->requestCount("/api/breaks/summary");
    QSignalSpy statuses(m_state.get(), &LiveState::liveStatusChanged);
    m_hub->dropAll();
    QTRY_COMPARE(statuses.size(), 2); // reconnecting, then live
    QCOMPARE(m_state->liveStatus(), QStringLiteral("live"));
    QTRY_COMPARE(m_server->requestCount("/api/vms"), loads + 1);
    QTRY_COMPARE(m_server->requestCount("/api/breaks/summary"), summaries + 1);
}

void TestLiveState::givesUpThenReconnectButton()
{
    startState();
    m_hub->setNegotiateAnswer(std::pair{500, QByteArray("{}")});
    m_hub->dropAll();
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("reconnecting"));
    QCOMPARE(bannerKinds(*m_state), QStringLiteral("reconnecting"));
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("down"));
    QCOMPARE(bannerKinds(*m_state), QStringLiteral("down"));
    QCOMPARE(m_state->statusPillText(), QStringLiteral("Status not updating"));
    const QVariantMap down = m_state->banners().first().toMap();
    QCOMPARE(down.value("title").toString(),
             QStringLiteral("Live status updates are not connected"));
    QCOMPARE(down.value("actionText").toString(), QStringLiteral("Reconnect"));
    QCOMPARE(m_state->fleet()->rowCount(), 3); // the last known list stays

    m_hub->setNegotiateAnswer(std::nullopt);
    const int loads = m_server->requestCount("/api/vms");
    HubConnection *old = m_state->hubConnection();
    m_state->triggerBannerAction(QStringLiteral("down"));
    QCOMPARE(m_state->liveStatus(), QStringLiteral("connecting"));
    QVERIFY(m_state->hubConnection() != old);
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("live"));
    QTRY_COMPARE(m_server->requestCount("/api/vms"), loads + 1);
    QVERIFY(m_state->banners().isEmpty());
}

void TestLiveState::failedStartIsDown()
{
    m_hub->setNegotiateAnswer(std::pair{500, QByteArray("{}")});
    m_state->start();
    QTRY_COMPARE(m_state->liveStatus(), QStringLiteral("down"));
}

void TestLiveState::stopForgetsAndDropsLateAnswers()
{
    startState();
    m_server->setResponse("/api/vms", CannedResponse::json(200, fleetPage(5), true));
    m_state->reloadFleet();
    QTRY_COMPARE(m_server->heldCount("/api/vms"), 1);
    m_state->stop();
    QCOMPARE(m_state->fleet()->rowCount(), 0);
    QVERIFY(!m_state->running());
    QVERIFY(m_state->banners().isEmpty());
    QVERIFY(m_state->hubConnection() == nullptr);
    m_server->release("/api/vms");
    QTest::qWait(100);
    QCOMPARE(m_state->fleet()->rowCount(), 0);
    // The hub's connection was ended.
    QTRY_VERIFY(std::none_of(m_hub->sockets().cbegin(), m_hub->sockets().cend(), [](const auto &s) {
        return s->socket && s->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void TestLiveState::pollsKeepTheLastList()
{
    m_server->script("/api/security-violations", {CannedResponse::json(200, R"([
                        {"virtualMachineId":"vm-1","employeeName":"A","lockoutInEffect":true},
                        {"virtualMachineId":"vm-2","employeeName":"B","lockoutInEffect":false}])"),
                                                  CannedResponse::json(500, "{}")});
    m_server->script("/api/monitoring-policies/maintenance",
                     {CannedResponse::json(200, R"([{"virtualMachineId":"vm-3",
                                                     "employeeName":"C"}])"),
                      CannedResponse::json(503, "{}")});
    startState();
    QTRY_COMPARE(m_state->lockedVmIds(), QStringList{QStringLiteral("vm-1")});
    QTRY_COMPARE(m_state->maintenanceVmIds(), QStringList{QStringLiteral("vm-3")});
    QVERIFY(
        m_server->requests("/api/security-violations").first().target.endsWith("?cleared=false"));

    testsupport::waitFor(m_state->pollLockouts());
    testsupport::waitFor(m_state->pollMaintenance());
    QCOMPARE(m_server->requestCount("/api/security-violations"), 2);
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
    QTRY_COMPARE(m_server->answeredCount("/api/breaks/summary"), 1);
    QSignalSpy toasts(m_state.get(), &LiveState::breakToast);
    m_hub->invokeClient(QStringLiteral("BreakChanged"),
                        {QJsonObject{{"kind", kind},
                                     {"virtualMachineId", "vm-0"},
                                     {"who", "E 0"},
                                     {"startedUtc", "2026-03-01T10:00:00.000Z"},
                                     {"plannedDurationSeconds", 900},
                                     {"elapsedSeconds", 0}}});
    QTRY_VERIFY(m_state->breakSummary().contains(QStringLiteral("vm-0")));
    const QVariantMap summary = m_state->breakSummary().value("vm-0").toMap();
    QTEST(summary.value("onBreak").toBool(), "onBreak");
    QTEST(summary.value("activeBreakIsOverstay").toBool(), "overstay");
    QCOMPARE(summary.value("totalBreakSeconds").toInt(), 0);
    QTEST(!toasts.isEmpty(), "toast");
    // Then the summary is fetched again and replaces the map.
    QTRY_COMPARE(m_server->heldCount("/api/breaks/summary"), 1);
    m_server->release("/api/breaks/summary");
    QTRY_COMPARE(m_state->breakSummary().value("vm-0").toMap().value("totalBreakSeconds").toInt(),
                 1200);
}

void TestLiveState::loadErrorBanners_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::newRow("password change")
        << QByteArray(R"({"message":"Change your password first.",)"
                      R"("code":"password_change_required"})")
        << "passwordChange"
        << "info"
        << "Password change required"
        << "Change your password first. Open the profile menu at the bottom of the sidebar and "
           "choose Change Password."
        << "";
    QTest::newRow("other") << QByteArray(R"({"message":"Service unavailable."})") << "loadError"
                           << "error"
                           << "Could not load virtual machines"
                           << "Service unavailable. The list below is not showing this estate."
                           << "Retry";
}

void TestLiveState::loadErrorBanners()
{
    QFETCH(QByteArray, body);
    m_server->setResponse("/api/vms", CannedResponse::json(503, body));
    m_state->start();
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
        m_state->triggerBannerAction(QStringLiteral("loadError"));
        const QVariantMap busy = m_state->banners().first().toMap();
        QCOMPARE(busy.value("actionText").toString(), QStringLiteral("Retrying…"));
        QVERIFY(busy.value("actionBusy").toBool());
        QTRY_COMPARE(m_server->heldCount("/api/vms"), 1);
        m_server->release("/api/vms");
        QTRY_COMPARE(m_state->fleet()->rowCount(), 2);
        QTRY_VERIFY(m_state->banners().isEmpty() ||
                    m_state->banners().first().toMap().value("kind").toString() != u"loadError");
    }
}

QTEST_GUILESS_MAIN(TestLiveState)
#include "tst_live_state.moc"

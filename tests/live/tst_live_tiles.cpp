/*
 * Tests one live tile controller against a local fake HTTP service and fake viewing links:
 * starting, stopping, failures, statistics, quality text and teardown. Each test function gets
 * fresh fake links from init and cleanup, then builds a Tile that wires an API client, services
 * and the controller to the fake server with canned ticket and stop answers. Tests call the
 * controller's public methods and emit signals on the fake link in place of the remote side. They
 * then check the controller's state, the requests the server recorded and the reason sent with
 * each stop. Held responses pause the service mid-call so tests can check what happens in between.
 */
#include "core/api_client.h"
#include "fake_http_server.h"
#include "fake_viewing_link.h"
#include "live/live_tile_controller.h"
#include "state_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The fake links of the running test function.
std::unique_ptr<FakeLinks> fakeLinks;

// Both paths belong to workstation id-a and session S-1; the stop path only matches because
// ticketJson always names S-1 as the session.
const QByteArray ticketPath = "/api/vms/id-a/stream-ticket";
const QByteArray stopPath = "/api/viewing-sessions/S-1/stop";

// The quality object is spliced into the JSON as raw bytes, so the argument must itself be valid
// JSON; the default is the Balanced profile at 1280×720 and 15 fps, which the first test expects
// to read back as its quality hint.
QByteArray ticketJson(const QByteArray &quality = R"({"profile":"Balanced","maxWidth":1280,
                                                      "maxHeight":720,"targetFps":15})")
{
    return R"({"viewingSessionId":"S-1","token":"join-1","iceServers":[],
               "audioPermitted":true,"remoteControlPermitted":true,"appliedQuality":)" +
           quality + "}";
}

// A tile of workstation id-a against a fake service.
struct Tile
{
    // Declared first so it is destroyed last, after the tile, services and client that still send
    // requests to it.
    FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<Services> services;
    std::unique_ptr<LiveTileController> tile;

    // Sets status connected last, since nothingStartsUnlessConnected shows that startViewing
    // starts nothing under any other status.
    Tile()
    {
        if (!server.listen())
            qFatal("no port");
        // Every Tile answers a ticket with session S-1 and a stop with 204; a test replaces either
        // answer before starting to change that.
        server.setResponse(ticketPath, CannedResponse::json(200, ticketJson()));
        server.setResponse(stopPath, CannedResponse::json(204, {}));
        api = std::make_unique<ApiClient>(server.baseAddress());
        services = std::make_unique<Services>(api.get());
        // fakeLinks must already exist, which init guarantees for every test function; a Tile
        // built outside one would dereference null here.
        services->setLinkFactory(fakeLinks->factory());
        tile = std::make_unique<LiveTileController>();
        tile->setServices(services.get());
        tile->setVmId(QStringLiteral("id-a"));
        tile->setVmStatus(QStringLiteral("connected"));
    }

    // The tile is reset first so its stop goes out while the client and server still exist; the
    // wait gives up after 3000 ms and its result is ignored, so a lingering link does not fail the
    // test here.
    ~Tile()
    {
        // Let a session that is ending reach the service before the client goes.
        tile.reset();
        (void)QTest::qWaitFor([] { return FakeViewingLink::alive == 0; }, 3000);
    }

    // Returns the most recently made link, or null before the first one; data() also yields null
    // once that link has been deleted.
    FakeViewingLink *link() const
    {
        return fakeLinks->made.isEmpty() ? nullptr : fakeLinks->made.last().data();
    }

    // Start viewing until the stream is up.
    bool watch()
    {
        // Waits up to QTest's default timeout for the link to open, then plays the remote side by
        // emitting streamArrived; returns false if no link opens or the state does not reach
        // connected.
        tile->startViewing();
        if (!QTest::qWaitFor([&] { return link() && link()->opened; }))
            return false;
        emit link()->streamArrived();
        return stateText(tile->mediaState()) == u"connected";
    }

    // One entry per recorded stop request, in arrival order; a body with no reason field adds an
    // empty string.
    QStringList stopReasons() const
    {
        QStringList reasons;
        for (const RecordedRequest &request : server.requests(stopPath))
            reasons.append(
                QJsonDocument::fromJson(request.body).object().value("reason").toString());
        return reasons;
    }
};

} // namespace

class TestLiveTiles : public QObject
{
    Q_OBJECT

private slots:
    // A fresh FakeLinks per test function keeps made, openFailure and any links of the previous
    // function from carrying over.
    void init() { fakeLinks = std::make_unique<FakeLinks>(); }
    void cleanup() { fakeLinks.reset(); }

    void watchingOpensAViewOnlyMutedLink();
    void nothingStartsUnlessConnected();
    void offlineWorkstationStopsWithTileClosed();
    void serviceEndingTheSessionReturnsToStartViewing();
    void failures_data();
    void failures();
    void stopDuringTicketRequestStopsTheLateSession();
    void statisticsWhileConnected();
    void nativeQualityHint();
    void tileGoingAwayStopsItsSession();
};

void TestLiveTiles::watchingOpensAViewOnlyMutedLink()
{
    Tile t;
    QVideoSink sink;
    t.tile->setVideoSink(&sink);
    // Before any ticket there is no applied quality, so the text shows a dash.
    QCOMPARE(t.tile->qualityText(), QStringLiteral("Quality —"));
    t.tile->startViewing();
    QVERIFY(t.tile->watching());
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("connecting"));
    QTRY_VERIFY(t.link() && t.link()->opened);

    // The ticket names no display and no quality; the link has no talk and plays no sound.
    const QJsonObject body =
        QJsonDocument::fromJson(t.server.requests(ticketPath).first().body).object();
    QVERIFY(body.contains("displayId") && body.value("displayId").isNull());
    QVERIFY(body.contains("qualityMode") && body.value("qualityMode").isNull());
    QCOMPARE(t.link()->options.talk, false);
    QCOMPARE(t.link()->options.muted, true);
    QVERIFY(t.link()->muted);
    QCOMPARE(t.link()->sink.data(), &sink);
    QCOMPARE(t.tile->sessionId(), QStringLiteral("S-1"));
    QCOMPARE(t.tile->qualityText(), QStringLiteral("Quality Balanced"));
    QCOMPARE(t.tile->qualityHint(), QStringLiteral("Server-applied profile: 1280×720 @ 15 fps"));
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("connecting"));

    emit t.link()->streamArrived();
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("connected"));
    // A second press while watching starts nothing.
    t.tile->startViewing();
    // Still one ticket request, proving the second startViewing was ignored.
    QCOMPARE(t.server.requestCount(ticketPath), 1);
}

// A tile whose workstation is not connected neither switches watching on nor asks for a ticket.
void TestLiveTiles::nothingStartsUnlessConnected()
{
    Tile t;
    t.tile->setVmStatus(QStringLiteral("reconnecting"));
    t.tile->startViewing();
    QVERIFY(!t.tile->watching());
    // Gives a stray ticket request time to reach the server before counting zero.
    QTest::qWait(50);
    QCOMPARE(t.server.requestCount(ticketPath), 0);
    QVERIFY(fakeLinks->made.isEmpty());
}

// Going offline resets the tile at once, while the link itself is only closed after the service
// has answered the stop.
void TestLiveTiles::offlineWorkstationStopsWithTileClosed()
{
    Tile t;
    // The stop's answer is held: the link must stay until it arrives.
    t.server.setResponse(stopPath, CannedResponse::json(204, {}, /*hold=*/true));
    QVERIFY(t.watch());
    QPointer<FakeViewingLink> link = t.link();

    t.tile->setVmStatus(QStringLiteral("offline"));
    QVERIFY(!t.tile->watching());
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("idle"));
    QCOMPARE(t.tile->qualityText(), QStringLiteral("Quality —"));
    QCOMPARE(t.tile->sessionId(), QString());
    // The sink is detached immediately, before the held stop is answered.
    QVERIFY(!link->sink); // no frame reaches the picture any more

    QTRY_COMPARE(t.server.heldCount(stopPath), 1);
    QCOMPARE(t.stopReasons(), QStringList{QStringLiteral("TileClosed")});
    QVERIFY(link && !link->closed);
    t.server.release(stopPath);
    // The QPointer turns null once the link object is deleted after closing.
    QTRY_VERIFY(!link); // closed, then dismantled
    QCOMPARE(FakeViewingLink::alive, 0);
}

// When the service ends the session itself, the tile goes idle without sending a stop of its own.
void TestLiveTiles::serviceEndingTheSessionReturnsToStartViewing()
{
    Tile t;
    QVERIFY(t.watch());
    QPointer<FakeViewingLink> link = t.link();
    QSignalSpy watching(t.tile.get(), &LiveTileController::watchingChanged);

    emit link->sessionEnded();
    QVERIFY(!t.tile->watching());
    // watchingChanged fires exactly once for the switch off.
    QCOMPARE(watching.size(), 1);
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("idle"));
    QTRY_VERIFY(!link);
    QTest::qWait(50);
    QCOMPARE(t.server.requestCount(stopPath), 0);

    // "Start viewing" works again with a new ticket.
    QVERIFY(t.watch());
    QCOMPARE(t.server.requestCount(ticketPath), 2);
}

// Worked row: "hub join failed" gets a 200 ticket, so a session S-1 exists, then the link fails to
// open and the state becomes failed; stopViewing later sends one stop. "ticket refused" gets 403,
// so no session exists and zero stops are sent.
void TestLiveTiles::failures_data()
{
    QTest::addColumn<QByteArray>("ticketStatus");
    QTest::addColumn<QString>("openFailure");
    QTest::addColumn<QString>("event"); // what goes wrong after the link opened
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("stops"); // after "Try again"

    QTest::newRow("ticket refused") << QByteArray("403") << QString() << QString() << "failed" << 0;
    QTest::newRow("hub join failed")
        << QByteArray("200") << "Hub unreachable" << QString() << "failed" << 1;
    QTest::newRow("rejoin failed") << QByteArray("200") << QString() << "rejoin"
                                   << "failed" << 1;
    QTest::newRow("connection lost while connected")
        << QByteArray("200") << QString() << "lostConnected"
        << "failed" << 1;
    QTest::newRow("connection lost while connecting: keeps waiting")
        << QByteArray("200") << QString() << "lostConnecting"
        << "connecting" << 1;
}

void TestLiveTiles::failures()
{
    QFETCH(QByteArray, ticketStatus);
    QFETCH(QString, openFailure);
    QFETCH(QString, event);
    Tile t;
    // Only non-200 rows replace the default ticket answer, here with an error status and message
    // body.
    if (ticketStatus != "200")
        t.server.setResponse(ticketPath,
                             CannedResponse::json(ticketStatus.toInt(), R"({"message":"No."})"));
    fakeLinks->openFailure = openFailure;
    t.tile->startViewing();
    // Rows where the ticket or the open fails emit no link events; the others wait for the link to
    // open first.
    if (ticketStatus != "200" || !openFailure.isEmpty()) {
        QTRY_COMPARE(stateText(t.tile->mediaState()), QStringLiteral("failed"));
    } else {
        QTRY_VERIFY(t.link() && t.link()->opened);
        if (event == u"rejoin") {
            emit t.link()->rejoinFailed(QStringLiteral("gone"));
        } else if (event == u"lostConnected") {
            // The stream must arrive before the loss so the loss happens while connected rather
            // than while connecting.
            emit t.link()->streamArrived();
            emit t.link()->connectionLost();
        } else if (event == u"lostConnecting") {
            emit t.link()->connectionLost();
        }
    }
    QTEST(stateText(t.tile->mediaState()), "state");
    // A failure leaves watching on; only stopViewing switches it off.
    QVERIFY(t.tile->watching());

    // "Try again" switches watching off; the administrator starts again.
    t.tile->stopViewing();
    QVERIFY(!t.tile->watching());
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("idle"));
    QTRY_COMPARE(FakeViewingLink::alive, 0);
    QTEST(int(t.stopReasons().size()), "stops");
}

// Stopping while the ticket request is still pending must also end the session that request
// creates later.
void TestLiveTiles::stopDuringTicketRequestStopsTheLateSession()
{
    Tile t;
    t.server.setResponse(ticketPath, CannedResponse::json(200, ticketJson(), /*hold=*/true));
    t.tile->startViewing();
    QTRY_COMPARE(t.server.heldCount(ticketPath), 1);
    t.tile->stopViewing();
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("idle"));
    // No stop yet, because no session id is known until the ticket answers.
    QCOMPARE(t.server.requestCount(stopPath), 0); // no session known yet

    // The ticket still arrives: that session is stopped too, and no link is opened for it.
    t.server.release(ticketPath);
    QTRY_COMPARE(t.stopReasons(), QStringList{QStringLiteral("TileClosed")});
    // The late session gets a stop but no link.
    QVERIFY(fakeLinks->made.isEmpty());
    QVERIFY(!t.tile->watching());
}

void TestLiveTiles::statisticsWhileConnected()
{
    Tile t;
    t.tile->setCaptureState(QStringLiteral("PausedLocked"));
    // The paused-capture warning only shows while the picture is playing, so it is empty before
    // watching.
    QCOMPARE(t.tile->warningText(), QString()); // only over a playing picture
    QVERIFY(t.watch());
    QCOMPARE(t.tile->warningText(), QStringLiteral("Paused — screen locked"));
    t.tile->setCaptureState({});
    QCOMPARE(t.tile->warningText(), QString());

    viewing::LinkStatsReading reading;
    reading.hasVideoReport = true;
    reading.bytesReceived = 1000;
    reading.framesDecoded = 10;
    reading.framesPerSecond = 29.6;
    reading.roundTripSeconds = 0.0424;
    // The fake returns this reading on its next stats read; 29.6 fps is expected as "30" and a
    // 0.0424 s round trip as "42 ms".
    t.link()->nextStats = reading;
    QTRY_VERIFY(t.link()->statsReads >= 1); // the timer samples every second
    QTRY_COMPARE(t.tile->fps(), QStringLiteral("30"));
    QCOMPARE(t.tile->latency(), QStringLiteral("42 ms"));
    // Bitrate needs two samples to form an interval, so one reading still shows a dash.
    QCOMPARE(t.tile->bitrate(), QStringLiteral("—")); // no interval yet

    // Leaving `connected` shows "—" again and stops sampling.
    emit t.link()->connectionLost();
    QCOMPARE(stateText(t.tile->mediaState()), QStringLiteral("failed"));
    QCOMPARE(t.tile->fps(), QStringLiteral("—"));
    QCOMPARE(t.tile->latency(), QStringLiteral("—"));
    const int reads = t.link()->statsReads;
    // Waits longer than the one-second sampling period to prove no further reads happen after
    // leaving connected.
    QTest::qWait(1300);
    QCOMPARE(t.link()->statsReads, reads);
}

// With zero width and height the hint is expected to say native resolution instead of a size.
void TestLiveTiles::nativeQualityHint()
{
    Tile t;
    t.server.setResponse(ticketPath,
                         CannedResponse::json(200, ticketJson(R"({"profile":"Native","maxWidth":0,
                                                                  "maxHeight":0,"targetFps":30})")));
    QVERIFY(t.watch());
    QCOMPARE(t.tile->qualityText(), QStringLiteral("Quality Native"));
    QCOMPARE(t.tile->qualityHint(),
             QStringLiteral("Server-applied profile: native resolution @ 30 fps"));
}

// Destroying the controller alone, with services and server still alive, sends a TileClosed stop
// and dismantles its link.
void TestLiveTiles::tileGoingAwayStopsItsSession()
{
    Tile t;
    QVERIFY(t.watch());
    QPointer<FakeViewingLink> link = t.link();
    t.tile.reset();
    QTRY_COMPARE(t.stopReasons(), QStringList{QStringLiteral("TileClosed")});
    QTRY_VERIFY(!link);
    QCOMPARE(FakeViewingLink::alive, 0);
}

QTEST_MAIN(TestLiveTiles)
#include "tst_live_tiles.moc"

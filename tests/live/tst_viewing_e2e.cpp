// One viewing session end to end against the stand-in service, whose simulated agent answers
// over WebRTC: ticket → video frames → an input message reaches the agent → chat round trip →
// call accepted → quality change → a display change recorded once → exit stops once. And the
// picture of all displays of a two-display workstation, an unusual size, compared with what
// the agent painted.
#include "areas/viewing/synthetic_desktop.h"
#include "areas/viewing/viewing_agents.h"
#include "areas/viewing/webrtc_agent_media.h"
#include "core/api_client.h"
#include "core/errors.h"
#include "core/hub_connection.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "gst/gst_support.h"
#include "live/fleet_model.h"
#include "live/live_tile_controller.h"
#include "live/viewer_controller.h"
#include "live/viewer_displays.h"
#include "live/viewer_session.h"
#include "live/viewing/open_sessions.h"
#include "live/viewing/session_controller.h"
#include "live/viewing/viewing_api.h"
#include "live/viewing/viewing_rules.h"
#include "live/viewing/webrtc_session_link.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

class TestViewingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aSessionCarriesVideoInputChatCallsAndQuality();
    void theServiceEndingTheSessionNeedsNoStop();
    void allDisplaysArriveWholeInTheirColours();
    void noSessionIsLeftOpen_data();
    void noSessionIsLeftOpen();

private:
    // The sessions the service holds open on a workstation, asked with a session of its own
    // (the console's may have signed out).
    QStringList openSessionsOf(const QString &vmId);

    QString vmIdOf(const QString &code);
    QJsonObject inspect(const QString &sessionId);
    QJsonArray auditEvents(const QString &type);

    std::unique_ptr<sim::SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<ApiClient> m_api;
    // On m_api: hub connections of links go to the stand-in with the administrator's token.
    std::unique_ptr<Services> m_services;
    QString m_checkToken; // a session of its own, for openSessionsOf()
};

void TestViewingEndToEnd::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestViewingEndToEnd::init()
{
    sim::SimConfig config;
    config.passwordIterations = 1000;
    config.testHooks = true;
    m_server = std::make_unique<sim::SimServer>(config);
    QVERIFY(m_server->listen(0) != 0);
    m_server->setAgentMediaFactory(sim::WebRtcAgentMedia::factory());
    sim::ViewingAgents::Timing timing;
    timing.chatReplyMs = 50;
    timing.callAnswerMs = 50;
    m_server->viewingAgents().setTiming(timing);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());

    m_api = std::make_unique<ApiClient>(m_server->baseUrl().toString());
    const SimReply login =
        m_client->post("/api/auth/login",
                       {{"email", "avery.stone@northwind.example"}, {"password", "SuperDemo-1"}});
    QCOMPARE(login.status, 200);
    m_api->setAccessToken(login.json.value("accessToken").toString());
    m_services = std::make_unique<Services>(m_api.get());
}

void TestViewingEndToEnd::cleanup()
{
    m_checkToken.clear();
    m_services.reset();
    m_api.reset();
    m_client.reset();
    m_server.reset();
    QVERIFY(QTest::qWaitFor([] { return gstx::livePipelines() == 0; }, 10000));
}

QString TestViewingEndToEnd::vmIdOf(const QString &code)
{
    const SimReply page =
        m_client->get("/api/vms?page=1&pageSize=200", bearer(m_api->accessToken()));
    for (const QJsonValue &value : page.json.value("items").toArray()) {
        const QJsonObject vm = value.toObject();
        if (vm.value("vmCode").toString() == code)
            return vm.value("id").toString();
    }
    return {};
}

QJsonObject TestViewingEndToEnd::inspect(const QString &sessionId)
{
    return m_client
        ->get("/api/test-hooks/viewing/sessions/" + sessionId, bearer(m_api->accessToken()))
        .json;
}

QJsonArray TestViewingEndToEnd::auditEvents(const QString &type)
{
    const SimReply reply = m_client->get("/api/audit-events?page=1&pageSize=100&eventType=" + type,
                                         bearer(m_api->accessToken()));
    return reply.json.value("items").toArray();
}

void TestViewingEndToEnd::aSessionCarriesVideoInputChatCallsAndQuality()
{
    const QString vmId = vmIdOf(QStringLiteral("VM-0042")); // everything allowed, two displays
    QVERIFY(!vmId.isEmpty());
    SessionController controller(vmId, m_api.get());
    testsupport::waitFor(controller.requestTicket());
    QCOMPARE(controller.ticketState(), SessionController::TicketState::Authorized);
    const viewing::StreamTicket ticket = *controller.ticket();
    QVERIFY(ticket.remoteControlPermitted && ticket.audioPermitted && ticket.twoWayChat);

    WebRtcSessionLink link(ticket, ViewingLink::Options{true, false}, m_services.get());
    QVideoSink sink;
    link.setVideoSink(&sink);
    QSignalSpy arrived(&link, &ViewingLink::streamArrived);
    QVERIFY(testsupport::waitFor(link.open([] { return false; })));
    QVERIFY(arrived.wait(15000));
    QTRY_VERIFY_WITH_TIMEOUT(sink.videoFrame().isValid(), 10000);
    const QSize before = sink.videoFrame().size();

    // Remote control reaches the agent.
    QTRY_VERIFY_WITH_TIMEOUT(link.inputChannelOpen(), 10000);
    QVERIFY(link.sendInput(viewing::moveMessage(0.5, 0.5)));
    QTRY_VERIFY_WITH_TIMEOUT(!inspect(ticket.viewingSessionId).value("inputs").toArray().isEmpty(),
                             5000);

    // Chat round trip.
    QSignalSpy chat(&link, &ViewingLink::chatMessage);
    testsupport::waitFor(link.sendChat(QStringLiteral("Can you save your work?")));
    QTRY_COMPARE_WITH_TIMEOUT(chat.count(), 1, 5000);

    // A voice call is accepted.
    QSignalSpy accepted(&link, &ViewingLink::micCallAccepted);
    testsupport::waitFor(link.startMicCall());
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 5000);
    testsupport::waitFor(link.endMicCall());

    // A quality change resizes the picture without a new negotiation.
    const viewing::AppliedQuality low =
        testsupport::waitFor(controller.changeQuality(QStringLiteral("Low")));
    QCOMPARE(low.profile, QStringLiteral("Low"));
    QTRY_VERIFY_WITH_TIMEOUT(sink.videoFrame().size() != before, 10000);
    QVERIFY(sink.videoFrame().width() <= low.maxWidth);

    // Choosing a display records the change on the session being left, once.
    controller.recordEvent(
        QString(viewing::eventDisplayChanged),
        QJsonObject{{"displayId", "d2"}, {"displayIndex", 1}, {"friendlyName", "Second"}});
    QTRY_COMPARE_WITH_TIMEOUT(auditEvents(QStringLiteral("DisplayChanged")).size(), 1, 5000);

    // Exit stops the session once; a second stop sends nothing.
    const qsizetype stopsBefore = auditEvents(QStringLiteral("StreamStopped")).size();
    controller.stop(QString(viewing::stopExplicit));
    controller.stop(QString(viewing::stopExplicit));
    link.close();
    QTRY_VERIFY_WITH_TIMEOUT(!inspect(ticket.viewingSessionId).value("active").toBool(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(auditEvents(QStringLiteral("StreamStopped")).size(), stopsBefore + 1,
                              5000);
    QTest::qWait(300);
    QCOMPARE(auditEvents(QStringLiteral("StreamStopped")).size(), stopsBefore + 1);
}

void TestViewingEndToEnd::theServiceEndingTheSessionNeedsNoStop()
{
    const QString vmId = vmIdOf(QStringLiteral("VM-0041"));
    QVERIFY(!vmId.isEmpty());
    SessionController controller(vmId, m_api.get());
    testsupport::waitFor(controller.requestTicket());
    const viewing::StreamTicket ticket = *controller.ticket();
    WebRtcSessionLink link(ticket, ViewingLink::Options{}, m_services.get());
    QVERIFY(testsupport::waitFor(link.open([] { return false; })));
    QSignalSpy ended(&link, &ViewingLink::sessionEnded);
    QCOMPARE(
        m_client
            ->post("/api/test-hooks/viewing/sessions/" + ticket.viewingSessionId + "/disconnect",
                   {}, bearer(m_api->accessToken()))
            .status,
        200);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    QVERIFY(!link.inputChannelOpen());
    QTRY_COMPARE_WITH_TIMEOUT(
        m_client->get("/api/test-hooks/viewing/agent-media", bearer(m_api->accessToken()))
            .json.value("alive")
            .toInt(),
        0, 5000);
}

void TestViewingEndToEnd::allDisplaysArriveWholeInTheirColours()
{
    // Morgan Lee's workstation has a 1920 × 1080 and a 2560 × 1440 display: side by side they
    // are 4480 × 1440, which the Balanced quality (1280 × 720 at most) sends as 1280 × 410.
    const QString vmId = vmIdOf(QStringLiteral("VM-0042"));
    QVERIFY(!vmId.isEmpty());
    SessionController controller(vmId, m_api.get());
    testsupport::waitFor(controller.requestTicket({}, QStringLiteral("Balanced")));
    QCOMPARE(controller.ticketState(), SessionController::TicketState::Authorized);
    const viewing::StreamTicket ticket = *controller.ticket();
    QCOMPARE(inspect(ticket.viewingSessionId).value("screenWidth").toInt(), 4480);
    QCOMPARE(inspect(ticket.viewingSessionId).value("screenHeight").toInt(), 1440);

    WebRtcSessionLink link(ticket, ViewingLink::Options{}, m_services.get());
    QVideoSink sink;
    link.setVideoSink(&sink);
    QVERIFY(testsupport::waitFor(link.open([] { return false; })));
    QTRY_VERIFY_WITH_TIMEOUT(sink.videoFrame().isValid(), 15000);
    QTest::qWait(1500); // past the first pictures, while the encoder settles
    QVideoFrame frame = sink.videoFrame();
    QCOMPARE(frame.size(), QSize(1280, 410));
    // The GPU takes the planes row by row from 4-byte boundaries: a row length that is not a
    // multiple of 4 shears the picture into diagonal bands when it is drawn.
    QVERIFY(frame.map(QVideoFrame::ReadOnly));
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        QVERIFY2(frame.bytesPerLine(plane) % 4 == 0,
                 qPrintable(QStringLiteral("plane %1: %2 bytes a row")
                                .arg(plane)
                                .arg(frame.bytesPerLine(plane))));
    }
    // The colour of one pixel as the planes give it (BT.601, limited range, as the agent's
    // converter writes pictures of this height).
    const auto shown = [&frame](QPoint at) {
        const int luma = frame.bits(0)[at.y() * frame.bytesPerLine(0) + at.x()];
        int u = 128;
        int v = 128;
        const int row = at.y() / 2;
        const int column = at.x() / 2;
        if (frame.planeCount() == 2) { // interleaved
            u = frame.bits(1)[row * frame.bytesPerLine(1) + 2 * column];
            v = frame.bits(1)[row * frame.bytesPerLine(1) + 2 * column + 1];
        } else if (frame.planeCount() == 3) {
            u = frame.bits(1)[row * frame.bytesPerLine(1) + column];
            v = frame.bits(2)[row * frame.bytesPerLine(2) + column];
        }
        const double y = 1.164 * (luma - 16);
        const auto channel = [](double value) {
            return std::clamp(int(std::lround(value)), 0, 255);
        };
        return QColor(channel(y + 1.596 * (v - 128)),
                      channel(y - 0.392 * (u - 128) - 0.813 * (v - 128)),
                      channel(y + 2.017 * (u - 128)));
    };

    // What the agent painted, scaled the same way. Only what does not move is compared: the
    // wallpaper where no window drifts over it and the taskbar's coloured buttons.
    sim::SyntheticDesktop desktop(QStringLiteral("NW-DES-02"), QStringLiteral("Morgan Lee"));
    QImage painted(4480, 1440, QImage::Format_RGB32);
    desktop.paint(painted, 0);
    const QImage expected =
        painted.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double taskbar = std::round(1440 * 0.045);
    const double gap = taskbar * 0.19;
    const double icon = taskbar * 0.62;
    const double scale = 1280.0 / 4480.0;
    const double iconY = (1440 - taskbar + gap + icon / 2) * scale;
    QList<QPointF> points = {{0.30, 0.80}, {0.975, 0.60}, {0.50, 0.04}, {0.10, 0.90}};
    for (QPointF &point : points)
        point = {point.x() * 1280, point.y() * 410};
    points.append({(gap * 2 + icon / 2) * scale, iconY}); // the start button
    for (int i = 0; i < 4; ++i)                           // the four application buttons
        points.append({(gap * 4 + icon * (1.5 + 1.4 * i) + icon / 2) * scale, iconY});
    for (const QPointF &point : std::as_const(points)) {
        const QPoint at = point.toPoint();
        const QColor want = expected.pixelColor(at);
        const QColor got = shown(at);
        const int off =
            std::max({std::abs(want.red() - got.red()), std::abs(want.green() - got.green()),
                      std::abs(want.blue() - got.blue())});
        QVERIFY2(off <= 40, qPrintable(QStringLiteral("at %1,%2 painted %3, shown %4")
                                           .arg(at.x())
                                           .arg(at.y())
                                           .arg(want.name(), got.name())));
    }
    frame.unmap();
    controller.stop(QString(viewing::stopExplicit));
    link.close();
    // The stop is answered before the next case counts the stops under way.
    QTRY_COMPARE_WITH_TIMEOUT(viewing::OpenSessions::instance()->pending(), 0, 5000);
}

QStringList TestViewingEndToEnd::openSessionsOf(const QString &vmId)
{
    if (m_checkToken.isEmpty()) {
        const SimReply login =
            m_client->post("/api/auth/login", {{"email", "avery.stone@northwind.example"},
                                               {"password", "SuperDemo-1"}});
        m_checkToken = login.json.value("accessToken").toString();
    }
    const SimReply list =
        m_client->get("/api/vms/" + vmId + "/viewing-sessions", bearer(m_checkToken));
    if (list.status != 200)
        return {QStringLiteral("(the list failed: %1)").arg(list.status)};
    QStringList ids;
    for (const QJsonValue &session : list.array)
        ids.append(session.toObject().value("viewingSessionId").toString());
    return ids;
}

// Every session the console opens ends on the service when it is replaced (another display,
// a reconnect), when its window closes, at sign-out and at quit; a live tile's too.
void TestViewingEndToEnd::noSessionIsLeftOpen_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path :
         {"another display", "reconnect", "window closes", "exit", "sign-out", "quit"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestViewingEndToEnd::noSessionIsLeftOpen()
{
    QFETCH(QString, path);
    const QString vmId = vmIdOf(QStringLiteral("VM-0042")); // two displays
    const QString tileVmId = vmIdOf(QStringLiteral("VM-0041"));
    QVERIFY(!vmId.isEmpty() && !tileVmId.isEmpty());

    // The viewer reads the workstation's displays from the fleet.
    FleetModel fleet(m_api.get());
    testsupport::waitFor(fleet.load());
    auto viewer = std::make_unique<ViewerController>();
    viewer->setServices(m_services.get());
    viewer->setFleet(&fleet);
    QSignalSpy closeRequested(viewer.get(), &ViewerController::closeRequested);
    viewer->start(vmId, QStringLiteral("VM-0042"));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->session()->authorized(), 10000);
    const QString first = viewer->session()->sessionController()->currentSessionId();
    QCOMPARE(openSessionsOf(vmId), QStringList{first});

    auto tile = std::make_unique<LiveTileController>();
    tile->setServices(m_services.get());
    tile->setVmId(tileVmId);
    tile->setVmStatus(QStringLiteral("connected"));
    tile->startViewing();
    QTRY_COMPARE_WITH_TIMEOUT(openSessionsOf(tileVmId).size(), 1, 10000);

    if (path == u"another display" || path == u"reconnect") {
        if (path == u"another display") {
            QVERIFY(viewer->displays()->displayChoice());
            viewer->displays()->chooseDisplay(
                viewer->displays()->displays().last().toMap().value("id").toString());
        } else {
            viewer->session()->reconnect();
        }
        SessionController *tickets = viewer->session()->sessionController();
        QTRY_VERIFY_WITH_TIMEOUT(
            viewer->session()->authorized() && tickets->currentSessionId() != first, 10000);
        // The new session alone stays open.
        QTRY_COMPARE_WITH_TIMEOUT(openSessionsOf(vmId), QStringList{tickets->currentSessionId()},
                                  10000);
        viewer->windowClosing();
        tile->stopViewing();
    } else if (path == u"window closes") {
        viewer.reset(); // a window that goes away without telling
        tile.reset();
    } else if (path == u"exit") {
        viewer->exitStream();
        QCOMPARE(closeRequested.count(), 1);
        tile->stopViewing();
    } else {
        // Sign-out and quit end every live view first and wait for their stops.
        testsupport::waitFor(viewing::OpenSessions::instance()->endAll(std::chrono::seconds(5)));
        QCOMPARE(closeRequested.count(), 1);
        QVERIFY(!tile->watching());
        QCOMPARE(viewing::OpenSessions::instance()->pending(), 0);
        if (path == u"sign-out") {
            RequestOptions post;
            post.method = QByteArrayLiteral("POST");
            const ApiResponse logout =
                testsupport::waitFor(m_api->apiFetch(QStringLiteral("/api/auth/logout"), post));
            QVERIFY(logout.ok());
        }
        // Already gone, without waiting for anything more.
        QCOMPARE(openSessionsOf(vmId), QStringList());
        QCOMPARE(openSessionsOf(tileVmId), QStringList());
    }
    QTRY_COMPARE_WITH_TIMEOUT(openSessionsOf(vmId), QStringList(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(openSessionsOf(tileVmId), QStringList(), 5000);
    viewer.reset();
    tile.reset();
    QTRY_COMPARE_WITH_TIMEOUT(viewing::OpenSessions::instance()->pending(), 0, 5000);
}

QTEST_GUILESS_MAIN(TestViewingEndToEnd)
#include "tst_viewing_e2e.moc"

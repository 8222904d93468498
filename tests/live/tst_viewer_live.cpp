// The viewer against the stand-in service and its simulated agents, over real WebRTC: a ticket,
// the hub join, the negotiation, decoded pictures at the view's sink, statistics, the input
// channel, and the stop when the window closes.
#include "areas/viewing/webrtc_agent_media.h"
#include "core/api_client.h"
#include "core/api_response.h"
#include "core/services.h"
#include "core/sim_config.h"
#include "core/sim_server.h"
#include "live/viewer_chat.h"
#include "live/viewer_chrome.h"
#include "live/viewer_controller.h"
#include "live/viewer_displays.h"
#include "live/viewer_remote_control.h"
#include "live/viewer_session.h"
#include "live/viewer_talk.h"
#include "live/viewing/open_sessions.h"
#include "live/viewing/session_controller.h"
#include "state_text.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

class TestViewerLive : public QObject
{
    Q_OBJECT

private slots:
    void watchesASimulatedWorkstation();
};

void TestViewerLive::watchesASimulatedWorkstation()
{
    // Turns off info-level messages from the veltrateam.sim* logging categories, which keeps the
    // simulated service's output out of the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    sim::SimConfig config;
    config.passwordIterations = 1000;
    sim::SimServer server(config);
    // With this factory the simulated agents answer with WebRTC media, so the viewer negotiates a
    // real peer connection and receives decoded frames.
    server.setAgentMediaFactory(sim::WebRtcAgentMedia::factory());
    // Port 0 lets the server pick a free port; the check treats a return of 0 as a failure to
    // listen.
    QVERIFY(server.listen(0) != 0);
    ApiClient client(server.baseUrl().toString(QUrl::StripTrailingSlash));
    ApiClient *api = &client;
    // The viewer's calls and its link's hub connection go through these.
    Services services(api);

    // waitFor blocks until the request finishes and returns its response.
    const ApiResponse login = testsupport::waitFor(api->send(
        QStringLiteral("/api/auth/login"),
        RequestOptions::json("POST", QJsonObject{{"email", "avery.stone@northwind.example"},
                                                 {"password", "SuperDemo-1"}}),
        {}));
    QCOMPARE(login.status, 200);
    api->setAccessToken(QJsonDocument::fromJson(login.body)["accessToken"].toString());

    // One page holds up to 200 machines. The first one whose status is Online is watched, and the
    // test fails if there is none.
    const ApiResponse vms =
        testsupport::waitFor(api->apiFetch(QStringLiteral("/api/vms?pageSize=200")));
    QJsonObject machine;
    for (const QJsonValue &vm : QJsonDocument::fromJson(vms.body)["items"].toArray()) {
        if (vm["status"].toString() == u"Online") {
            machine = vm.toObject();
            break;
        }
    }
    QVERIFY(!machine.isEmpty());

    QVideoSink sink;
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    auto controller = std::make_unique<ViewerController>();
    controller->setServices(&services);
    // The sink is given to the session before start, so the spy counts the very first decoded
    // frames.
    controller->session()->setVideoSink(&sink);
    controller->start(machine["id"].toString(), machine["name"].toString(),
                      machine["employeeName"].toString());
    // Each stage has its own timeout: 10 s for the ticket, 20 s for the negotiation, then 10 s
    // each for frames and statistics.
    QTRY_COMPARE_WITH_TIMEOUT(stateText(controller->session()->ticketState()),
                              QStringLiteral("authorized"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(stateText(controller->session()->mediaState()),
                              QStringLiteral("connected"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 10000);
    // The statistic reads "—" until a picture has been rendered.
    QTRY_VERIFY_WITH_TIMEOUT(controller->session()->statistics().value("renderedResolution") != "—",
                             10000);
    // The input channel is waited for only when the ticket allows remote control.
    if (controller->session()->remoteControlPermitted())
        QTRY_VERIFY_WITH_TIMEOUT(controller->control()->inputChannelOpen(), 10000);
    QCOMPARE(stateText(controller->session()->stage()), QStringLiteral("video"));
    const QString session = controller->session()->sessionController()->currentSessionId();
    QVERIFY(!session.isEmpty());

    // Closing the window clears the session id at once, but the stop may still be under way when
    // the controller is destroyed.
    controller->windowClosing();
    QVERIFY(controller->session()->sessionController()->currentSessionId().isEmpty());
    controller.reset();
    // The stop reaches the service before the client goes.
    QTRY_COMPARE_WITH_TIMEOUT(viewing::OpenSessions::instance()->pending(), 0, 5000);
}

QTEST_MAIN(TestViewerLive)
#include "tst_viewer_live.moc"

/*
 * Drives ViewerController against the fixture Service and FakeLinks. A ticket is requested from
 * the service's canned server, each granted ticket yields one FakeViewingLink, and the tests then
 * emit that link's signals or call the controller's parts (session, displays, control, talk, chat,
 * call, chrome) and check what they expose. Viewer wires services, fleet and short timer intervals
 * into a fresh controller, and startConnected brings it to a connected stream. QTRY checks cover
 * replies and links that arrive through the event loop, while plain QCOMPARE right after an emit
 * shows that a change happens synchronously with the signal. A held ticket response, counted with
 * heldCount and let through with release, lets a test act while the request is still in flight.
 */
#include "fake_viewing_link.h"
#include "live/viewer_chat.h"
#include "live/viewer_chrome.h"
#include "live/viewer_controller.h"
#include "live/viewer_displays.h"
#include "live/viewer_remote_control.h"
#include "live/viewer_session.h"
#include "live/viewer_talk.h"
#include "live/viewing/session_controller.h"
#include "state_text.h"
#include "viewer_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace viewerfixture;

namespace {

// A viewer of "vm-1" on a fake service with fake links.
struct Viewer
{
    // Declared first so it is constructed first: members initialise in declaration order, and
    // links reads service.services in its own initializer.
    Service service;
    // Records every link the service's link factory makes; count() and last() are how the tests
    // reach the current session's link.
    FakeLinks links{*service.services};
    // Held by unique_ptr so a test can destroy the controller with reset() and then watch what
    // reaches the service during teardown, such as the single stop in exitStopsOnce.
    std::unique_ptr<ViewerController> controller = std::make_unique<ViewerController>();

    // Both arguments are passed to Service unchanged; every test here uses the defaults.
    explicit Viewer(int sessions = 3, Permissions permissions = {})
        : service(sessions, permissions)
    {
        // The fleet is where the controller gets VM details; displayButton and
        // detailsFollowTheFleet assert that no /api/vms request is ever made.
        controller->setServices(service.services.get());
        controller->setFleet(service.fleet.get());
        // Intervals in tens of milliseconds let timer-driven behaviour (statistics polling, the
        // duration tick, the control bar fade, the stopped cover) show up well within QTRY's wait;
        // controlBarFades depends on the 60 ms fade being longer than its 30 ms pause.
        ViewerController::Intervals intervals;
        intervals.statistics = std::chrono::milliseconds(20);
        intervals.duration = std::chrono::milliseconds(10);
        intervals.controlBarFade = std::chrono::milliseconds(60);
        intervals.stoppedCover = std::chrono::milliseconds(30);
        controller->setIntervals(intervals);
    }

    // The second argument is the name used in titles; when start gets only the VM id, the headline
    // falls back to "this VM", as withoutVmNothingHappens shows.
    void start() { controller->start(QStringLiteral("vm-1"), QStringLiteral("PC-ALPHA"), {}); }

    // Started, authorised and connected, with the input channel open.
    bool startConnected()
    {
        start();
        // Polls the event loop until the ticket reply has produced exactly one link, and returns
        // false on timeout so the caller's QVERIFY fails instead of using a link that does not
        // exist.
        if (!QTest::qWaitFor([this] { return links.count() == 1; }))
            return false;
        // With no argument the link also opens its input channel, unlike connectMedia(false) in
        // remoteControl.
        links.last()->connectMedia();
        // Read right after the call, so the link's signal must have updated the session
        // synchronously for this to be true.
        return controller->session()->connected();
    }
};

// The chat's messages as maps ({id, from, text, ts}).
QVariantList messagesOf(ViewerChat *chat)
{
    // Copies each message into a map, so tests can check fields by key, for example a non-empty id
    // and a positive ts.
    QVariantList list;
    for (const ViewerChatModel::Message &message : chat->messages()->messages())
        list.append(QVariantMap{{"id", message.id},
                                {"from", message.from},
                                {"text", message.text},
                                {"ts", message.ts}});
    return list;
}

} // namespace

// QTest runs each private slot as a test function, in declaration order; a slot named x_data
// supplies the rows for the slot x.
class TestViewerController : public QObject
{
    Q_OBJECT

private slots:
    void stage_data();
    void stage();
    void stageFace_data();
    void stageFace();
    void withoutVmNothingHappens();
    void quality();
    void displayButton_data();
    void displayButton();
    void displayChangeOpensANewSession();
    void detailsFollowTheFleet();
    void reconnectRecordsLostThenRestored();
    void remoteControl();
    void inputDroppedWhileChannelClosed();
    void talkLateResultIgnored();
    void chat();
    void voiceCall();
    void newTicketClearsTheSession();
    void exitStopsOnce();
    void closeAfterSessionEndedSendsNoStop();
    void closingSendsOneStop();
    void ticketAfterCloseIsStopped();
    void sessionDuration();
    void controlBarFades();
    void statisticsAndWarning();
};

// What the stage shows for each ticket and media state.
void TestViewerController::stage_data()
{
    // step is a comma-separated script. hold, deny and openFails configure the service before
    // start; connect, lost, rejoin and ended are link events emitted in that order once the link
    // exists.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("ticketState");
    QTest::addColumn<QString>("mediaState");

    // The ticket response is held, so the ticket stays requesting and the media stays idle.
    QTest::newRow("requesting") << "hold"
                                << "requesting"
                                << "requesting"
                                << "idle";
    // A 403 reply denies the ticket; no link is made, so the media stays idle.
    QTest::newRow("denied") << "deny"
                            << "denied"
                            << "denied"
                            << "idle";
    // An empty step only waits for the link: the ticket is authorized and the media is still
    // connecting.
    QTest::newRow("negotiating") << ""
                                 << "negotiating"
                                 << "authorized"
                                 << "connecting";
    QTest::newRow("video") << "connect"
                           << "video"
                           << "authorized"
                           << "connected";
    // A loss after the media had connected turns both the stage and the media state to failed.
    QTest::newRow("lost after connecting") << "connect,lost"
                                           << "failed"
                                           << "authorized"
                                           << "failed";
    // A loss before the media ever connected leaves the stage negotiating rather than failed.
    QTest::newRow("lost while connecting waits") << "lost"
                                                 << "negotiating"
                                                 << "authorized"
                                                 << "connecting";
    // A failed rejoin after connecting is handled like a loss: the stage reads failed.
    QTest::newRow("rejoin failed") << "connect,rejoin"
                                   << "failed"
                                   << "authorized"
                                   << "failed";
    // The link cannot open, so the stage fails even though the ticket was authorized.
    QTest::newRow("open failed") << "openFails"
                                 << "failed"
                                 << "authorized"
                                 << "failed";
    // When the service ends the session, the media drops to idle and the session reads stopped,
    // yet the stage shows negotiating because the ticket is still authorized.
    QTest::newRow("session ended") << "connect,ended"
                                   << "negotiating"
                                   << "authorized"
                                   << "idle";
}

void TestViewerController::stage()
{
    QFETCH(QString, step);
    QFETCH(QString, stage);
    QFETCH(QString, ticketState);
    QFETCH(QString, mediaState);

    Viewer viewer;
    // SkipEmptyParts turns the empty step into an empty list instead of a list holding one empty
    // item.
    const QStringList steps = step.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (steps.contains(u"hold"))
        viewer.service.server.setResponse("/api/vms/vm-1/stream-ticket",
                                          ticket(QStringLiteral("s-1"), {}, true));
    if (steps.contains(u"deny"))
        viewer.service.server.setResponse(
            "/api/vms/vm-1/stream-ticket",
            CannedResponse::json(403, R"({"message":"Live viewing is disabled for this VM."})"));
    if (steps.contains(u"openFails")) {
        // The replacement factory still builds FakeViewingLink but sets openFailure on it, so
        // every link made after start fails to open.
        viewer.service.services->setLinkFactory(
            [](const viewing::StreamTicket &t, const ViewingLink::Options &o) {
                auto link = std::make_unique<FakeViewingLink>(t, o);
                link->openFailure = QStringLiteral("hub unreachable");
                return std::unique_ptr<ViewingLink>(std::move(link));
            });
    }
    viewer.start();
    // A held ticket never leaves requesting, so that row waits for the server to hold the request;
    // every other row waits until the ticket state moves on.
    if (steps.contains(u"hold")) {
        QTRY_COMPARE(viewer.service.server.heldCount("/api/vms/vm-1/stream-ticket"), 1);
    } else {
        QTRY_VERIFY(stateText(viewer.controller->session()->ticketState()) != u"requesting");
    }
    // Only the rows with an authorized ticket and a working link wait for the link to be made.
    if (!steps.contains(u"hold") && !steps.contains(u"deny") && !steps.contains(u"openFails"))
        QTRY_COMPARE(viewer.links.count(), 1);
    FakeViewingLink *link = viewer.links.last();
    // Each emit runs synchronously, so the events reach the session in the order the step lists
    // them.
    for (const QString &s : steps) {
        if (s == u"connect")
            link->connectMedia();
        else if (s == u"lost")
            emit link->connectionLost();
        else if (s == u"rejoin")
            emit link->rejoinFailed(QStringLiteral("gone"));
        else if (s == u"ended")
            emit link->sessionEnded();
    }
    // QTRY only for the stage, because the failure to open and the ticket reply can settle later;
    // once the stage matches, the other two states are final.
    QTRY_COMPARE(stateText(viewer.controller->session()->stage()), stage);
    QCOMPARE(stateText(viewer.controller->session()->ticketState()), ticketState);
    QCOMPARE(stateText(viewer.controller->session()->mediaState()), mediaState);
    // The denial text is the message field of the 403 body.
    if (stage == u"denied")
        QCOMPARE(viewer.controller->session()->error(),
                 QStringLiteral("Live viewing is disabled for this VM."));
    if (steps.contains(u"ended"))
        QVERIFY(viewer.controller->session()->stopped());
}

void TestViewerController::stageFace_data()
{
    // stageFace maps a Stage and an error text to what is drawn over the picture. In these rows
    // only Denied puts the passed text into detail.
    QTest::addColumn<ViewerSession::Stage>("stage");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("action");
    using S = ViewerSession::Stage;
    // The waiting stages (requesting and negotiating) have no icon and no action; only negotiating
    // has a detail line.
    QTest::newRow("requesting") << S::Requesting << true << ""
                                << "Requesting stream authorization…"
                                << ""
                                << "";
    QTest::newRow("denied: the refusal's text") << S::Denied << false << "lock"
                                                << "Not authorized"
                                                << "No stream for you."
                                                << "Retry";
    QTest::newRow("negotiating") << S::Negotiating << true << ""
                                 << "Negotiating connection to agent…"
                                 << "Waiting on the VM's agent to answer."
                                 << "";
    QTest::newRow("failed") << S::Failed << false << "error_outline"
                            << "Connection failed"
                            << ""
                            << "Reconnect";
    // A playing video gets nothing drawn over it.
    QTest::newRow("video: nothing over the picture") << S::Video << false << ""
                                                     << ""
                                                     << ""
                                                     << "";
}

void TestViewerController::stageFace()
{
    QFETCH(ViewerSession::Stage, stage);
    // Every row passes the same error text, so the rows show which stages use it.
    const ViewerSession::StageFace face =
        ViewerSession::stageFace(stage, QStringLiteral("No stream for you."));
    // QTEST compares the value with the column of the same name in the current row.
    QTEST(face.waiting, "waiting");
    QTEST(face.icon, "icon");
    QTEST(face.title, "title");
    QTEST(face.detail, "detail");
    QTEST(face.action, "action");
}

void TestViewerController::withoutVmNothingHappens()
{
    Viewer viewer;
    // An empty VM id: no request, no link, and hasVm stays false.
    viewer.controller->start({});
    // The wait lets any queued work run, so the zero counts below mean nothing was sent at all,
    // not merely that nothing had run yet.
    QTest::qWait(50);
    QVERIFY(!viewer.controller->hasVm());
    QCOMPARE(viewer.service.server.requests().size(), 0);
    QCOMPARE(viewer.links.count(), 0);

    // A second controller started with a VM id but no name uses "this VM" in both the window title
    // and the headline.
    ViewerController named;
    named.setServices(viewer.service.services.get());
    named.start(QStringLiteral("vm-1"));
    QCOMPARE(named.windowTitle(), QStringLiteral("Live — this VM · VeltraTeam"));
    QCOMPARE(named.headline(), QStringLiteral("this VM"));
}

void TestViewerController::quality()
{
    Viewer viewer;
    // The ticket is held, so no viewing session exists yet when chooseQuality runs below.
    viewer.service.server.setResponse("/api/vms/vm-1/stream-ticket",
                                      ticket(QStringLiteral("s-1"), {}, true));
    viewer.start();
    // Before any ticket the session shows Balanced and no applied quality text.
    QCOMPARE(viewer.controller->session()->quality(), QStringLiteral("Balanced"));
    QCOMPARE(viewer.controller->session()->appliedQualityText(), QString());
    // Without a session there is nothing to change.
    viewer.controller->session()->chooseQuality(QStringLiteral("Low"));
    // The refusal is reported through qualityError, and QTRY allows it to arrive asynchronously.
    QTRY_COMPARE(viewer.controller->session()->qualityError(),
                 QStringLiteral("Not streaming yet."));

    QTRY_COMPARE(viewer.service.server.heldCount("/api/vms/vm-1/stream-ticket"), 1);
    // release returns how many held requests it let through, here one; the session then reports
    // High and the applied text from the ticket.
    QCOMPARE(viewer.service.server.release("/api/vms/vm-1/stream-ticket"), 1);
    QTRY_COMPARE(viewer.controller->session()->quality(), QStringLiteral("High"));
    QCOMPARE(viewer.controller->session()->appliedQualityText(),
             QStringLiteral("1920x1080 @ 30fps"));
    // The first ticket is asked for without display and quality.
    QCOMPARE(viewer.service.lastTicketBody().value(QStringLiteral("qualityMode")), QJsonValue());
    QCOMPARE(viewer.service.lastTicketBody().value(QStringLiteral("displayId")), QJsonValue());

    // script queues two replies for the quality endpoint, one for each of the next two requests:
    // the first gets the 400, the second the 200.
    viewer.service.server.script(
        "/api/viewing-sessions/s-1/quality",
        {CannedResponse::json(400, R"({"message":"Native is not allowed here."})"),
         CannedResponse::json(200,
                              R"({"profile":"Low","maxWidth":0,"maxHeight":0,"targetFps":10})")});
    viewer.controller->session()->chooseQuality(QStringLiteral("Native"));
    // A refused change shows the server's message and keeps the previous quality, High.
    QTRY_COMPARE(viewer.controller->session()->qualityError(),
                 QStringLiteral("Native is not allowed here."));
    QCOMPARE(viewer.controller->session()->quality(), QStringLiteral("High"));

    viewer.controller->session()->chooseQuality(QStringLiteral("Low"));
    QTRY_COMPARE(viewer.controller->session()->quality(), QStringLiteral("Low"));
    // maxWidth and maxHeight of 0 read as "source", so Low at 10 fps is shown as "source @ 10fps";
    // the success also clears the earlier error.
    QCOMPARE(viewer.controller->session()->appliedQualityText(), QStringLiteral("source @ 10fps"));
    QCOMPARE(viewer.controller->session()->qualityError(), QString());
    QCOMPARE(viewer.links.count(), 1); // no new negotiation
}

void TestViewerController::displayButton_data()
{
    QTest::addColumn<QJsonArray>("displays");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("source");

    // With zero or one display there is nothing to choose, so the button is hidden; two displays
    // show it. The source resolution reads 1920×1080 in every row.
    QTest::newRow("none") << QJsonArray() << false << "1920×1080";
    QTest::newRow("one") << QJsonArray{display("d1", 0, "Main", 1920, 1080)} << false
                         << "1920×1080";
    QTest::newRow("two") << twoDisplays() << true << "1920×1080";
}

void TestViewerController::displayButton()
{
    QFETCH(QJsonArray, displays);
    QFETCH(bool, shown);
    QFETCH(QString, source);

    Viewer viewer;
    viewer.service.setVm(vmRecord(displays));
    viewer.start();
    QCOMPARE(viewer.controller->displays()->displays().size(),
             displays.size() > 0 ? displays.size() : 0);
    // The details come from the fleet: the viewer never reads the workstation list itself.
    QCOMPARE(viewer.service.server.requestCount("/api/vms"), 0);
    QCOMPARE(viewer.controller->displays()->displayChoice(), shown);
    // Until a display is chosen the button reads All Displays.
    QCOMPARE(viewer.controller->displays()->displayButtonText(), QStringLiteral("All Displays"));
    QCOMPARE(viewer.controller->displays()->sourceResolution(), source);
}

void TestViewerController::displayChangeOpensANewSession()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    // The default record has two displays; the menu entry at index 1 shows the friendly name with
    // the resolution in brackets.
    QTRY_COMPARE(viewer.controller->displays()->displays().size(), 2);
    QCOMPARE(viewer.controller->displays()->displayMenu().at(1).toMap().value("text").toString(),
             QStringLiteral("Side (1280×1024)"));

    // The button changes at once; a second ticket request then follows, carrying the chosen
    // displayId and the quality currently shown.
    viewer.controller->displays()->chooseDisplay(QStringLiteral("d2"));
    QCOMPARE(viewer.controller->displays()->displayButtonText(), QStringLiteral("Side"));
    QTRY_COMPARE(viewer.service.ticketRequests(), 2);
    // A new session for that display at the quality shown…
    QCOMPARE(viewer.service.lastTicketBody().value(QStringLiteral("displayId")).toString(),
             QStringLiteral("d2"));
    QCOMPARE(viewer.service.lastTicketBody().value(QStringLiteral("qualityMode")).toString(),
             QStringLiteral("High"));
    // …recorded once, on the session being left.
    QTRY_COMPARE(viewer.service.events(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("DisplayChanged")});
    const QJsonObject metadata = viewer.service.lastEventMetadata(QStringLiteral("s-1"));
    QCOMPARE(metadata.value(QStringLiteral("displayId")).toString(), QStringLiteral("d2"));
    QCOMPARE(metadata.value(QStringLiteral("displayIndex")).toInt(), 1);
    QCOMPARE(metadata.value(QStringLiteral("friendlyName")).toString(), QStringLiteral("Side"));
    QTRY_COMPARE(viewer.links.count(), 2);
    // The extra 50 ms after the second link appears give any late event time to arrive, so the
    // empty list on s-2 is meaningful.
    QTest::qWait(50);
    QCOMPARE(viewer.service.events(QStringLiteral("s-2")), QStringList());
    // The first link is either null or closed, so the check holds whether the controller deletes
    // the link or only closes it.
    QVERIFY(viewer.links.made.first().isNull() || viewer.links.made.first()->closed);
    // The session left ends on the service; the new one stays.
    QTRY_COMPARE(viewer.service.stops(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("Closed")});
    QCOMPARE(viewer.service.stops(QStringLiteral("s-2")), QStringList());
}

// The details follow the fleet: a reload and a status push of the workstation update them; a
// workstation that leaves the fleet keeps the last ones.
void TestViewerController::detailsFollowTheFleet()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    // Counts changed emissions, so a test can tell a real update from a push that changes nothing.
    QSignalSpy details(viewer.controller->displays(), &ViewerDisplays::changed);
    QCOMPARE(viewer.controller->displays()->captureState(), QString());

    // setVm updates the fleet entry; the capture state, the warning line and a single changed
    // emission follow synchronously.
    viewer.service.setVm(vmRecord(twoDisplays(), QStringLiteral("PausedLocked")));
    QCOMPARE(viewer.controller->displays()->captureState(), QStringLiteral("PausedLocked"));
    QCOMPARE(viewer.controller->warningLine(), QStringLiteral("Paused — screen locked"));
    QCOMPARE(details.count(), 1);

    // A push that changes nothing the viewer shows sends nothing.
    QVERIFY(viewer.service.fleet->applyStatusChange(
        QJsonObject{{"id", "vm-1"}, {"status", "Reconnecting"}}));
    QCOMPARE(details.count(), 1);

    // With vm-1 gone from the fleet, the last display list and capture state stay, and the viewer
    // still reads nothing from /api/vms.
    viewer.service.fleet->setEntries({});
    QCOMPARE(viewer.controller->displays()->displays().size(), 2);
    QCOMPARE(viewer.controller->displays()->captureState(), QStringLiteral("PausedLocked"));
    QCOMPARE(viewer.service.server.requestCount("/api/vms"), 0);
}

void TestViewerController::reconnectRecordsLostThenRestored()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    // reconnect sets restoring at once; the ConnectionLost event on s-1 carries the reason "manual
    // reconnect".
    viewer.controller->session()->reconnect();
    QVERIFY(viewer.controller->session()->restoring());
    QTRY_COMPARE(viewer.service.events(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("ConnectionLost")});
    QCOMPARE(viewer.service.lastEventMetadata(QStringLiteral("s-1"))
                 .value(QStringLiteral("reason"))
                 .toString(),
             QStringLiteral("manual reconnect"));
    // The new ticket asks for the quality shown, High, and the stage goes back to negotiating
    // until the new link connects.
    QTRY_COMPARE(viewer.links.count(), 2);
    QCOMPARE(viewer.service.lastTicketBody().value(QStringLiteral("qualityMode")).toString(),
             QStringLiteral("High"));
    QCOMPARE(stateText(viewer.controller->session()->stage()), QStringLiteral("negotiating"));

    // Connecting the new link ends restoring and records ConnectionRestored on s-2, the new
    // session.
    viewer.links.last()->connectMedia();
    QVERIFY(!viewer.controller->session()->restoring());
    QTRY_COMPARE(viewer.service.events(QStringLiteral("s-2")),
                 QStringList{QStringLiteral("ConnectionRestored")});

    // Retry and the failed connection's Reconnect record nothing.
    emit viewer.links.last()->connectionLost();
    // A loss after connecting turns the stage to failed synchronously.
    QCOMPARE(stateText(viewer.controller->session()->stage()), QStringLiteral("failed"));
    viewer.controller->session()->retry();
    QTRY_COMPARE(viewer.links.count(), 3);
    viewer.links.last()->connectMedia();
    // The wait gives any late event time to arrive: s-2 keeps its one event and s-3 gets none, so
    // retry records nothing.
    QTest::qWait(50);
    QCOMPARE(viewer.service.events(QStringLiteral("s-2")).size(), 1);
    QCOMPARE(viewer.service.events(QStringLiteral("s-3")).size(), 0);
}

void TestViewerController::remoteControl()
{
    Viewer viewer;
    viewer.start();
    QTRY_COMPARE(viewer.links.count(), 1);
    FakeViewingLink *link = viewer.links.last();
    // Before the media connects, the hint explains why control is not available and toggle does
    // nothing.
    QCOMPARE(viewer.controller->control()->hint(),
             QStringLiteral("Waiting for the stream to connect"));
    viewer.controller->control()->toggle();
    QVERIFY(!viewer.controller->control()->active());

    // connectMedia(false) connects the media but leaves the input channel closed, so toggle still
    // does not take control.
    link->connectMedia(false);
    QVERIFY(viewer.controller->control()->hint().startsWith(
        QStringLiteral("The control channel has not opened for this session")));
    viewer.controller->control()->toggle();
    QVERIFY(!viewer.controller->control()->active());

    // channelOpen is set before the signal, so the link already reports the channel open when the
    // controller reacts.
    link->channelOpen = true;
    emit link->inputChannelOpenChanged(true);
    viewer.controller->control()->toggle();
    QVERIFY(viewer.controller->control()->active());
    QCOMPARE(viewer.controller->control()->text(), QStringLiteral("Release Control"));

    // The 400×100 source fitted into the 200×100 box is 200×50, centred on rows 25 to 75. (100,75)
    // maps to x = 100/200 = 0.5 and y = (75−25)/50 = 1; (0,50) maps to x 0 and y 0.5.
    const QRectF box(0, 0, 200, 100);
    viewer.controller->control()->pointerMoved(box, QSizeF(400, 100), QPointF(100, 75));
    viewer.controller->control()->pointerButton(true, box, QSizeF(400, 100), QPointF(0, 50), 2);
    // The wheel's y delta changes sign on the way out: −120 from the wheel is sent as deltaY 100.
    viewer.controller->control()->wheelTurned(QPointF(0, -120));
    QVERIFY(viewer.controller->control()->keyPressed(Qt::Key_A, QStringLiteral("a")));
    QVERIFY(viewer.controller->control()->keyReleased(Qt::Key_A, QStringLiteral("a")));
    // Five messages: move, down, wheel, keydown, and the keyup from keyReleased, which is not
    // checked field by field.
    QCOMPARE(link->sentInput.size(), 5);
    QCOMPARE(QJsonDocument::fromJson(link->sentInput.at(0).toUtf8()).object(),
             QJsonObject({{"type", "move"}, {"x", 0.5}, {"y", 1}}));
    QCOMPARE(QJsonDocument::fromJson(link->sentInput.at(1).toUtf8()).object(),
             QJsonObject({{"type", "down"}, {"x", 0}, {"y", 0.5}, {"button", 2}}));
    QCOMPARE(QJsonDocument::fromJson(link->sentInput.at(2).toUtf8()).object(),
             QJsonObject({{"type", "wheel"}, {"deltaX", 0}, {"deltaY", 100}}));
    QCOMPARE(QJsonDocument::fromJson(link->sentInput.at(3).toUtf8()).object(),
             QJsonObject({{"type", "keydown"}, {"key", "a"}}));

    // Escape releases control and is not sent.
    QVERIFY(viewer.controller->control()->keyPressed(Qt::Key_Escape, {}));
    QVERIFY(!viewer.controller->control()->active());
    // Escape's release also returns false, and neither Escape event adds to sentInput.
    QVERIFY(!viewer.controller->control()->keyReleased(Qt::Key_Escape, {}));
    QCOMPARE(link->sentInput.size(), 5);
    // Without control nothing goes out.
    viewer.controller->control()->pointerMoved(box, QSizeF(400, 100), QPointF(10, 10));
    QVERIFY(!viewer.controller->control()->keyPressed(Qt::Key_B, QStringLiteral("b")));
    QCOMPARE(link->sentInput.size(), 5);
}

void TestViewerController::inputDroppedWhileChannelClosed()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    FakeViewingLink *link = viewer.links.last();
    viewer.controller->control()->toggle();
    QVERIFY(viewer.controller->control()->active());

    // The channel closes: control ends by itself and input is dropped, not queued.
    link->closeChannel();
    QVERIFY(!viewer.controller->control()->active());
    viewer.controller->control()->pointerMoved(QRectF(0, 0, 10, 10), QSizeF(), QPointF(1, 1));
    QVERIFY(!viewer.controller->control()->keyPressed(Qt::Key_A, QStringLiteral("a")));
    // After the channel reopens, sentInput is still empty, so nothing was buffered while it was
    // closed.
    link->channelOpen = true;
    emit link->inputChannelOpenChanged(true);
    QVERIFY(link->sentInput.isEmpty());

    // Leaving `connected` ends control too.
    viewer.controller->control()->toggle();
    QVERIFY(viewer.controller->control()->active());
    // connectionLost ends control and also disables the control, so it cannot be taken again until
    // the stream reconnects.
    emit link->connectionLost();
    QVERIFY(!viewer.controller->control()->active());
    QVERIFY(!viewer.controller->control()->enabled());
}

void TestViewerController::talkLateResultIgnored()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    FakeViewingLink *link = viewer.links.last();
    // Talk becomes available only after the connection, possibly later, hence QTRY.
    QTRY_VERIFY(viewer.controller->talk()->available());
    // holdTalk keeps each talk request pending until finishTalk(index) ends it, so the test
    // decides when and how each attempt completes.
    link->holdTalk = true;

    viewer.controller->talk()->toggle();
    QVERIFY(viewer.controller->talk()->openingMic());
    QCOMPARE(viewer.controller->talk()->text(), QStringLiteral("Opening mic…"));
    // Pressed again while opening: stops at once.
    viewer.controller->talk()->toggle();
    QVERIFY(!viewer.controller->talk()->openingMic());
    // stopTalks counts the link's stop calls: one, for the cancelled attempt.
    QCOMPARE(link->stopTalks, 1);
    // A new attempt; the first one's late success counts for nothing.
    viewer.controller->talk()->toggle();
    // talkCalls now holds both attempts; finishing attempt 0 with success leaves the state
    // opening, because only the latest attempt's result is used.
    QCOMPARE(link->talkCalls.size(), 2);
    link->finishTalk(0);
    QTest::qWait(30);
    QVERIFY(viewer.controller->talk()->openingMic());
    QVERIFY(!viewer.controller->talk()->talking());
    // The latest one fails: the microphone error.
    link->finishTalk(1, QStringLiteral("NotAllowedError"));
    QTRY_VERIFY(!viewer.controller->talk()->openingMic());
    QVERIFY(!viewer.controller->talk()->talking());
    // A NotAllowedError from the link becomes the message about allowing microphone access.
    QCOMPARE(
        viewer.controller->talk()->micError(),
        QStringLiteral("Microphone unavailable — allow access for this site, then try again."));

    // A success of the latest attempt starts talking; leaving `connected` stops it.
    link->holdTalk = false;
    viewer.controller->talk()->toggle();
    QTRY_VERIFY(viewer.controller->talk()->talking());
    QCOMPARE(viewer.controller->talk()->text(), QStringLiteral("Talking…"));
    QCOMPARE(viewer.controller->talk()->micError(), QString());
    emit link->connectionLost();
    // The loss stops talking synchronously and calls stop on the link a second time.
    QVERIFY(!viewer.controller->talk()->talking());
    QCOMPARE(link->stopTalks, 2);
}

void TestViewerController::chat()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    FakeViewingLink *link = viewer.links.last();

    // A draft of only spaces cannot be sent, and send() then passes nothing to the link.
    viewer.controller->chat()->setDraft(QStringLiteral("   "));
    QVERIFY(!viewer.controller->chat()->canSend());
    viewer.controller->chat()->send();
    QVERIFY(link->sentChats.isEmpty());

    // The text is trimmed at both ends before it is sent: the leading spaces and the trailing
    // newline are dropped.
    viewer.controller->chat()->setDraft(QStringLiteral("  Please save your work \n"));
    viewer.controller->chat()->send();
    // The draft is emptied as soon as send() hands the text to the link, before the message shows
    // up in the list.
    QCOMPARE(viewer.controller->chat()->draft(), QString()); // emptied at hand-over
    // The message appears once the link accepts it, marked from operator, with a non-empty id and
    // a positive timestamp.
    QTRY_COMPARE(messagesOf(viewer.controller->chat()).size(), 1);
    const QVariantMap sent = messagesOf(viewer.controller->chat()).first().toMap();
    QCOMPARE(sent.value("from").toString(), QStringLiteral("operator"));
    QCOMPARE(sent.value("text").toString(), QStringLiteral("Please save your work"));
    QVERIFY(!sent.value("id").toString().isEmpty());
    QVERIFY(sent.value("ts").toLongLong() > 0);

    // chatFailure makes the link refuse; its text is shown as the error as given, and no message
    // is added.
    link->chatFailure = QStringLiteral("Chat is not enabled for this session.");
    viewer.controller->chat()->setDraft(QStringLiteral("again"));
    viewer.controller->chat()->send();
    QTRY_COMPARE(viewer.controller->chat()->error(),
                 QStringLiteral("Chat is not enabled for this session."));
    QCOMPARE(messagesOf(viewer.controller->chat()).size(), 1);

    // Replies while the panel is closed count as unread until it opens.
    emit link->chatMessage(QStringLiteral("Okay"));
    emit link->chatMessage(QStringLiteral("Done"));
    // Two replies while the panel is closed give 2 unread, and the button label includes the
    // count.
    QCOMPARE(viewer.controller->chat()->unreadCount(), 2);
    QCOMPARE(viewer.controller->chat()->buttonLabel(), QStringLiteral("Open chat (2 unread)"));
    // Opening the panel resets unread to 0; a reply arriving while it is open is not counted and
    // is marked from employee.
    viewer.controller->chat()->setOpen(true);
    QCOMPARE(viewer.controller->chat()->unreadCount(), 0);
    QCOMPARE(viewer.controller->chat()->buttonLabel(), QStringLiteral("Open chat"));
    emit link->chatMessage(QStringLiteral("Anything else?"));
    QCOMPARE(viewer.controller->chat()->unreadCount(), 0);
    QCOMPARE(messagesOf(viewer.controller->chat()).last().toMap().value("from").toString(),
             QStringLiteral("employee"));
}

void TestViewerController::voiceCall()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    FakeViewingLink *link = viewer.links.last();

    // A failure carrying microphone_not_permitted, even after the HubException prefix, gets its
    // own status; any other text, such as "boom", gets the generic one. Both leave the call idle.
    link->callFailure = QStringLiteral("HubException: microphone_not_permitted");
    viewer.controller->call()->start();
    QTRY_COMPARE(viewer.controller->call()->status(),
                 QStringLiteral("Microphone call is not permitted for this session."));
    QCOMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("idle"));
    link->callFailure = QStringLiteral("boom");
    viewer.controller->call()->start();
    QTRY_COMPARE(viewer.controller->call()->status(),
                 QStringLiteral("The call could not be started."));

    link->callFailure.clear();
    viewer.controller->call()->start();
    // A successful start rings; micCallAccepted then connects the call and clears the status,
    // synchronously.
    QTRY_COMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("ringing"));
    emit link->micCallAccepted();
    QCOMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("connected"));
    QCOMPARE(viewer.controller->call()->status(), QString());
    emit link->employeeMutedChanged(true);
    QVERIFY(viewer.controller->call()->employeeMuted());
    // hangUp returns to idle at once and clears the employee mute flag; the link's endCall follows
    // asynchronously.
    viewer.controller->call()->hangUp();
    QCOMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("idle"));
    QVERIFY(!viewer.controller->call()->employeeMuted());
    QTRY_COMPARE(link->endCalls, 1); // its failure is ignored

    viewer.controller->call()->start();
    QTRY_COMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("ringing"));
    // Declining and ending each leave their own status text, and ending returns the call to idle.
    emit link->micCallDeclined();
    QCOMPARE(viewer.controller->call()->status(), QStringLiteral("Call declined."));
    viewer.controller->call()->start();
    QTRY_COMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("ringing"));
    emit link->micCallEnded();
    QCOMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("idle"));
    QCOMPARE(viewer.controller->call()->status(), QStringLiteral("Call ended."));
}

void TestViewerController::newTicketClearsTheSession()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    FakeViewingLink *link = viewer.links.last();
    // Set up a chat message, a ringing call and an active talk, so the test can show that all
    // three are cleared.
    emit link->chatMessage(QStringLiteral("Hello"));
    viewer.controller->call()->start();
    QTRY_COMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("ringing"));
    viewer.controller->talk()->toggle();
    QTRY_VERIFY(viewer.controller->talk()->talking());

    // The next ticket is held, so the teardown can be seen while the new request is still in
    // flight.
    viewer.service.server.setResponse("/api/vms/vm-1/stream-ticket",
                                      ticket(QStringLiteral("s-2"), {}, true));
    viewer.controller->session()->retry();
    // Torn down as soon as the request leaves, before the new ticket arrives.
    QTRY_COMPARE(stateText(viewer.controller->session()->ticketState()),
                 QStringLiteral("requesting"));
    QVERIFY(link == nullptr || link->closed);
    // Media idle, chat emptied, call idle, talk stopped and no longer available: everything tied
    // to the old link is cleared.
    QCOMPARE(stateText(viewer.controller->session()->mediaState()), QStringLiteral("idle"));
    QVERIFY(messagesOf(viewer.controller->chat()).isEmpty());
    QCOMPARE(stateText(viewer.controller->call()->state()), QStringLiteral("idle"));
    QVERIFY(!viewer.controller->talk()->talking());
    QVERIFY(!viewer.controller->talk()->available());
    // A stream of the old link no longer counts.
    if (link)
        link->connectMedia();
    // The old link connecting now leaves the media idle, because the controller no longer listens
    // to that link.
    QCOMPARE(stateText(viewer.controller->session()->mediaState()), QStringLiteral("idle"));
    QTRY_COMPARE(viewer.service.server.heldCount("/api/vms/vm-1/stream-ticket"), 1);
    // Releasing the held ticket lets the new session through, and a second link is made.
    QCOMPARE(viewer.service.server.release("/api/vms/vm-1/stream-ticket"), 1);
    QTRY_COMPARE(viewer.links.count(), 2);
}

void TestViewerController::exitStopsOnce()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    QSignalSpy closeRequested(viewer.controller.get(), &ViewerController::closeRequested);
    // exitStream stops the session synchronously, closes the link and emits closeRequested exactly
    // once.
    viewer.controller->exitStream();
    QVERIFY(viewer.controller->session()->stopped());
    QCOMPARE(closeRequested.size(), 1);
    QVERIFY(viewer.links.made.first().isNull() || viewer.links.made.first()->closed);
    // The window stayed open: the cover shows.
    QTRY_VERIFY(viewer.controller->session()->stoppedCover());
    // A second exitStream, a windowClosing and the controller's destruction must add no stop: the
    // service sees exactly one, with reason Explicit.
    viewer.controller->exitStream();
    viewer.controller->windowClosing();
    viewer.controller.reset();
    QTRY_COMPARE(viewer.service.stops(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("Explicit")});
    // The wait gives any late stop time to reach the service before allStops is counted.
    QTest::qWait(50);
    QCOMPARE(viewer.service.allStops(), 1);
}

void TestViewerController::closeAfterSessionEndedSendsNoStop()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    // The session was ended by the service, so it reads stopped, and closing and destroying the
    // controller send no stop at all.
    emit viewer.links.last()->sessionEnded();
    QVERIFY(viewer.controller->session()->stopped());
    viewer.controller->windowClosing();
    viewer.controller.reset();
    // 100 ms of event processing so that any stop sent late would still be counted.
    QTest::qWait(100);
    QCOMPARE(viewer.service.allStops(), 0);
}

void TestViewerController::closingSendsOneStop()
{
    Viewer viewer;
    QVERIFY(viewer.startConnected());
    // After SessionEnded and a reconnect the new session is stopped like the first.
    emit viewer.links.last()->sessionEnded();
    // reconnect after sessionEnded makes a second link for session s-2 and clears stopped, so s-2
    // needs its own stop.
    viewer.controller->session()->reconnect();
    QTRY_COMPARE(viewer.links.count(), 2);
    QVERIFY(!viewer.controller->session()->stopped());
    // Two windowClosing calls and the destruction produce exactly one stop, Closed, on s-2.
    viewer.controller->windowClosing();
    viewer.controller->windowClosing();
    viewer.controller.reset();
    QTRY_COMPARE(viewer.service.stops(QStringLiteral("s-2")),
                 QStringList{QStringLiteral("Closed")});
    QTest::qWait(50);
    QCOMPARE(viewer.service.allStops(), 1);
}

void TestViewerController::ticketAfterCloseIsStopped()
{
    Viewer viewer;
    viewer.service.server.setResponse("/api/vms/vm-1/stream-ticket",
                                      ticket(QStringLiteral("s-1"), {}, true));
    viewer.start();
    QTRY_COMPARE(viewer.service.server.heldCount("/api/vms/vm-1/stream-ticket"), 1);
    // The window closes while the ticket request is still held.
    viewer.controller->windowClosing();
    // Once released, the granted session s-1 is stopped with reason Closed, and no link is made
    // for it.
    QCOMPARE(viewer.service.server.release("/api/vms/vm-1/stream-ticket"), 1);
    // The session it authorised is not left running.
    QTRY_COMPARE(viewer.service.stops(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("Closed")});
    QCOMPARE(viewer.links.count(), 0);
}

void TestViewerController::sessionDuration()
{
    Viewer viewer;
    qint64 now = 1000000;
    // The injected clock returns milliseconds; the lambda captures now by reference, so adding to
    // now moves time for the controller.
    viewer.controller->setClock([&now] { return now; });
    viewer.service.server.setResponse("/api/vms/vm-1/stream-ticket",
                                      ticket(QStringLiteral("s-1"), {}, true));
    viewer.start();
    // 5000 ms pass while the ticket is held; the 10 ms duration tick has run, yet the text stays
    // 00:00.
    now += 5000;
    QTest::qWait(40);
    // Not counted while not authorised.
    QCOMPARE(viewer.controller->chrome()->durationText(), QStringLiteral("00:00"));
    QTRY_COMPARE(viewer.service.server.heldCount("/api/vms/vm-1/stream-ticket"), 1);
    QCOMPARE(viewer.service.server.release("/api/vms/vm-1/stream-ticket"), 1);
    // Once authorised, the text reads 00:05: the 5 s spent waiting for the ticket are included.
    QTRY_COMPARE(viewer.controller->chrome()->durationText(), QStringLiteral("00:05"));
    // Counted from the moment the window opened.
    now += 3720000;
    QTRY_COMPARE(viewer.controller->chrome()->durationText(), QStringLiteral("62:05"));
}

void TestViewerController::controlBarFades()
{
    Viewer viewer;
    viewer.start();
    // The bar shows as soon as the viewer starts.
    QVERIFY(viewer.controller->chrome()->controlBarShown());
    // Movement while it shows does not extend its time.
    QTest::qWait(30);
    viewer.controller->chrome()->pointerActivity();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.controller->chrome()->controlBarShown(), 200);
    // Activity while hidden shows the bar again at once, and it hides again after another
    // interval.
    viewer.controller->chrome()->pointerActivity();
    QVERIFY(viewer.controller->chrome()->controlBarShown());
    QTRY_VERIFY(!viewer.controller->chrome()->controlBarShown());
}

void TestViewerController::statisticsAndWarning()
{
    Viewer viewer;
    // The record is PausedLocked before start; the capture state is known before the stream
    // connects.
    viewer.service.setVm(vmRecord(twoDisplays(), QStringLiteral("PausedLocked")));
    viewer.start();
    QTRY_COMPARE(viewer.controller->displays()->captureState(), QStringLiteral("PausedLocked"));
    QTRY_COMPARE(viewer.links.count(), 1);
    // Not connected: no warning line.
    QCOMPARE(viewer.controller->warningLine(), QString());
    FakeViewingLink *link = viewer.links.last();
    // nextStats is the reading the link reports; once connected, the 20 ms statistics interval
    // picks it up.
    viewing::LinkStatsReading reading;
    reading.hasVideoReport = true;
    reading.framesDecoded = 10;
    reading.frameWidth = 1280;
    reading.frameHeight = 720;
    reading.codecMimeType = QStringLiteral("video/VP8");
    link->nextStats = reading;
    link->connectMedia();
    // The codec is shown without the "video/" prefix, and the rendered resolution is written with
    // a multiplication sign.
    QTRY_COMPARE(viewer.controller->session()->statistics().value("codec").toString(),
                 QStringLiteral("VP8"));
    QCOMPARE(viewer.controller->session()->statistics().value("renderedResolution").toString(),
             QStringLiteral("1280×720"));
    // Once connected, the PausedLocked capture state produces the warning line.
    QCOMPARE(viewer.controller->warningLine(), QStringLiteral("Paused — screen locked"));

    // A failed connection forgets the statistics.
    emit link->connectionLost();
    // The loss clears the statistics synchronously; a cleared codec reads as an em dash, and the
    // warning line goes too.
    QCOMPARE(viewer.controller->session()->statistics().value("codec").toString(),
             QStringLiteral("—"));
    QCOMPARE(viewer.controller->warningLine(), QString());
}

// Builds the application object QTest needs and runs every private slot; the moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestViewerController)
#include "tst_viewer_controller.moc"

// The console's WebRTC peer against the simulated agent's media: first wired directly (the
// offer and answer, trickled candidates both ways, decoded frames at the sink, the input
// channel, statistics, a resolution change mid-stream, for an agent that encodes live and one
// that replays a recording), then as a session link whose signalling runs through a scripted
// hub. Pipelines never outlive their peers.
#include "areas/viewing/encoded_clips.h"
#include "areas/viewing/webrtc_agent_media.h"
#include "core/errors.h"
#include "core/hub_connection.h"
#include "core/services.h"
#include "fake_hub.h"
#include "gst/gst_support.h"
#include "live/viewing/viewing_rules.h"
#include "live/viewing/webrtc_peer.h"
#include "live/viewing/webrtc_session_link.h"
#include "task_wait.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One console peer and one agent media talking to each other.
struct Pair
{
    // The peer and the agent each live behind a pointer, so the lambdas below can capture fixed
    // addresses.
    std::unique_ptr<WebRtcPeer> peer;
    std::unique_ptr<sim::WebRtcAgentMedia> agent;
    // Collects every input message the agent receives over the data channel, in order of arrival.
    QList<QJsonObject> inputs;
    // Holds the error from the agent's most recent failed signal. It stays empty while the agent
    // works, and tests print it when an assertion fails.
    QString agentFailure;

    // Wires the signalling directly between the two sides: candidates in both directions and the
    // answer back to the peer. Two of the lambdas capture this, so a Pair must not move once
    // built, which is why the replay test keeps its Pairs behind unique_ptr.
    Pair(WebRtcPeer::Config peerConfig, sim::AgentMedia::Config agentConfig,
         std::shared_ptr<sim::EncodedClips> clips = {})
        : peer(std::make_unique<WebRtcPeer>(std::move(peerConfig)))
        , agent(std::make_unique<sim::WebRtcAgentMedia>(std::move(agentConfig), std::move(clips)))
    {
        WebRtcPeer *p = peer.get();
        sim::WebRtcAgentMedia *a = agent.get();
        QObject::connect(
            p, &WebRtcPeer::localCandidate, a, [a, p](int mline, const QString &candidate) {
                const QStringList mids = p->localMids();
                a->addRemoteCandidate(viewing::localCandidateJson(
                    mline, candidate, mline < mids.size() ? mids.at(mline) : QString()));
            });
        QObject::connect(a, &sim::AgentMedia::localCandidate, p, [p](const QString &json) {
            // Agent candidates that fail to parse, or whose m-line cannot be matched to the peer's
            // mids, are dropped without any error.
            const auto candidate = viewing::parseRemoteCandidate(json);
            if (!candidate)
                return;
            if (const auto mline = viewing::candidateMLine(*candidate, p->localMids()))
                p->addRemoteCandidate(*mline, candidate->candidate);
        });
        QObject::connect(a, &sim::AgentMedia::answerReady, p,
                         [p](const QString &sdp) { p->applyAnswer(sdp); });
        QObject::connect(a, &sim::AgentMedia::inputMessage, a,
                         [this](const QJsonObject &message) { inputs.append(message); });
        QObject::connect(a, &sim::AgentMedia::failed, a,
                         [this](const QString &error) { agentFailure = error; });
    }

    // Only the offer is passed by hand. The answer and the candidates then flow through the
    // connections made in the constructor.
    void connect()
    {
        peer->start();
        const QString offer = testsupport::waitFor(peer->createOffer());
        agent->handleOffer(offer);
    }
};

// 640×360 at 15 frames per second. The tests check frame sizes against this size and work out the
// recording loop's length from this rate.
sim::AgentMedia::Config smallScreen()
{
    sim::AgentMedia::Config config;
    config.screenSize = QSize(640, 360);
    config.targetFps = 15;
    return config;
}

bool waitForPipelinesGone()
{
    // Polls for up to 10 seconds until no GStreamer pipeline is left alive, and returns false if
    // some remain.
    return QTest::qWaitFor([] { return gstx::livePipelines() == 0; }, 10000);
}

// A hub that plays the service and the agent: it relays the link's offer and candidates to an
// agent media and the agent's answer and candidates back, holding the agent's candidates back
// until `releaseCandidates` (so they can be made to arrive before the answer).
struct AgentBehindHub
{
    // Plays the service's side of the hub that the link's connection reaches.
    FakeHub hub{QStringLiteral("/hubs/monitor")};
    // The links' services: their hub connections go to `hub` (no API client is needed).
    Services services{nullptr};
    std::unique_ptr<sim::WebRtcAgentMedia> agent;
    // Records each join as "session/token" and each rejoin as "rejoin session", so tests can check
    // which calls arrived and in what order.
    QStringList joins;
    QList<QJsonObject> inputs;
    QStringList heldCandidates;
    bool holdCandidates = false;
    // When false, the agent's answer is kept in heldAnswer so the test can send it after the
    // candidates.
    bool answerFirst = true;
    QString heldAnswer;
    // When set, JoinViewingSession fails with this message, and the message reaches the caller as
    // the open's error.
    std::optional<QString> joinError;

    explicit AgentBehindHub(sim::AgentMedia::Config config)
    {
        // Remote control is always on for this agent, so the link's input messages are accepted
        // and collected in inputs.
        config.remoteControl = true;
        agent = std::make_unique<sim::WebRtcAgentMedia>(config);
        sim::WebRtcAgentMedia *a = agent.get();
        QObject::connect(a, &sim::AgentMedia::localCandidate, a, [this](const QString &json) {
            if (holdCandidates)
                heldCandidates.append(json);
            else
                hub.invokeClient(QStringLiteral("IceCandidate"), {json});
        });
        QObject::connect(a, &sim::AgentMedia::answerReady, a, [this](const QString &sdp) {
            if (answerFirst)
                hub.invokeClient(QStringLiteral("Answer"), {sdp});
            else
                heldAnswer = sdp;
        });
        QObject::connect(a, &sim::AgentMedia::inputMessage, a,
                         [this](const QJsonObject &message) { inputs.append(message); });
        // The first two arguments are the ticket's session id and token, so the default ticket
        // records "session-1/join-token".
        hub.setMethod(QStringLiteral("JoinViewingSession"), [this](const QJsonArray &args) {
            joins.append(args.at(0).toString() + u'/' + args.at(1).toString());
            if (joinError)
                return FakeHub::Outcome{{}, *joinError};
            return FakeHub::Outcome{};
        });
        hub.setMethod(QStringLiteral("RejoinViewingSession"), [this](const QJsonArray &args) {
            joins.append(QStringLiteral("rejoin ") + args.at(0).toString());
            return FakeHub::Outcome{};
        });
        // The offer SDP is the call's second argument and goes to the agent unchanged. The agent's
        // answer comes back through the answerReady connection.
        hub.setMethod(QStringLiteral("SendOffer"), [a](const QJsonArray &args) {
            a->handleOffer(args.at(1).toString());
            return FakeHub::Outcome{};
        });
        hub.setMethod(QStringLiteral("SendIceCandidateToAgent"), [a](const QJsonArray &args) {
            a->addRemoteCandidate(args.at(1).toString());
            return FakeHub::Outcome{};
        });
        // Echoes the chat text back to the client with an "echo: " prefix, so a test can see the
        // round trip.
        hub.setMethod(QStringLiteral("SendChatToAgent"), [this](const QJsonArray &args) {
            hub.invokeClient(QStringLiteral("ChatMessage"),
                             {QStringLiteral("echo: ") + args.at(1).toString()});
            return FakeHub::Outcome{};
        });
        // Every hub connection the services create points at the fake hub. The first reconnect
        // attempt is immediate and the next comes after 50 ms, so a dropped connection comes back
        // within the tests' 5-second waits.
        services.setHubFactory([this](const QString &, QObject *parent) {
            auto *connection = new HubConnection(QUrl(hub.url()), {}, parent);
            HubConnection::Timing timing;
            timing.reconnectDelays = {0ms, 50ms};
            timing.handshakeTimeout = 2000ms;
            connection->setTiming(timing);
            return connection;
        });
    }
};

// Carries no ICE servers, and grants remote control, which the input tests rely on.
viewing::StreamTicket ticketWithControl()
{
    viewing::StreamTicket ticket;
    ticket.viewingSessionId = QStringLiteral("session-1");
    ticket.token = QStringLiteral("join-token");
    ticket.remoteControlPermitted = true;
    return ticket;
}

} // namespace

class TestWebRtcMedia : public QObject
{
    Q_OBJECT

private slots:
    void framesReachTheSinkAndInputReachesTheAgent()
    {
        WebRtcPeer::Config config;
        config.dataChannel = true;
        sim::AgentMedia::Config agentConfig = smallScreen();
        agentConfig.remoteControl = true;
        {
            Pair pair(config, agentConfig);
            QVideoSink sink;
            pair.peer->setVideoSink(&sink);
            QSignalSpy arrived(pair.peer.get(), &WebRtcPeer::videoArrived);
            QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
            QSignalSpy channel(pair.peer.get(), &WebRtcPeer::dataChannelOpenChanged);
            pair.connect();
            // videoArrived fires once, when the stream first reaches the peer. The frame spy then
            // waits for a steady run of at least five frames.
            QVERIFY2(arrived.wait(10000), qPrintable(pair.agentFailure));
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 5, 10000);
            QCOMPARE(sink.videoFrame().size(), QSize(640, 360));

            QTRY_VERIFY_WITH_TIMEOUT(pair.peer->dataChannelOpen(), 10000);
            // The move message arrives at the agent as type "move" with x at 0.25.
            QVERIFY(pair.peer->sendText(viewing::moveMessage(0.25, 0.75)));
            QTRY_COMPARE_WITH_TIMEOUT(pair.inputs.size(), 1, 5000);
            QCOMPARE(pair.inputs.first().value("type").toString(), QStringLiteral("move"));
            QCOMPARE(pair.inputs.first().value("x").toDouble(), 0.25);

            // The wait gives the stream time to run on before statistics are read, so the counters
            // reflect more than the first frames.
            QTest::qWait(1200);
            const auto reading = testsupport::waitFor(pair.peer->readStats());
            QVERIFY(reading.has_value());
            QVERIFY(reading->hasVideoReport);
            QVERIFY(reading->bytesReceived > 0);
            QVERIFY(reading->packetsReceived > 0);
            QVERIFY(reading->framesDecoded >= 5);
            QCOMPARE(reading->frameWidth, 640);
            // The MIME type is compared case-insensitively.
            QCOMPARE(reading->codecMimeType.toLower(), QStringLiteral("video/h264"));
        }
        QVERIFY(waitForPipelinesGone());
    }

    void aQualityChangeResizesThePictureWithoutNewNegotiation_data()
    {
        QTest::addColumn<bool>("replay");
        // The same checks run once with a live encoder and once with an agent replaying a shared
        // recording.
        QTest::newRow("live encoder") << false;
        QTest::newRow("replayed recording") << true;
    }

    void aQualityChangeResizesThePictureWithoutNewNegotiation()
    {
        QFETCH(bool, replay);
        sim::AgentMedia::Config agentConfig = smallScreen();
        // A null clips pointer selects live encoding, and a clips object selects replay.
        Pair pair(WebRtcPeer::Config{}, agentConfig,
                  replay ? std::make_shared<sim::EncodedClips>() : nullptr);
        QVideoSink sink;
        pair.peer->setVideoSink(&sink);
        pair.connect();
        QTRY_COMPARE_WITH_TIMEOUT(sink.videoFrame().size(), QSize(640, 360), 10000);
        // Only the agent changes its output. The peer makes no new offer, yet the sink must see
        // the smaller 320×180 frames.
        pair.agent->applyQuality(320, 180, 10);
        QTRY_COMPARE_WITH_TIMEOUT(sink.videoFrame().size(), QSize(320, 180), 10000);
        QVERIFY2(pair.agentFailure.isEmpty(), qPrintable(pair.agentFailure));
    }

    void replayingAgentsShareOneRecordingAndKeepSending()
    {
        // Three sessions of one size replay the same recording round and round: each decodes
        // well past the length of one loop, so the loop's seam (a key frame) plays on.
        auto clips = std::make_shared<sim::EncodedClips>();
        sim::AgentMedia::Config agentConfig = smallScreen();
        std::vector<std::unique_ptr<Pair>> pairs;
        std::vector<std::unique_ptr<QVideoSink>> sinks;
        for (int i = 0; i < 3; ++i) {
            pairs.push_back(std::make_unique<Pair>(WebRtcPeer::Config{}, agentConfig, clips));
            sinks.push_back(std::make_unique<QVideoSink>());
            pairs.back()->peer->setVideoSink(sinks.back().get());
            pairs.back()->connect();
        }
        // The number of frames in one pass of the recording. For example, at 15 fps the count is
        // 15 times clipSeconds.
        const qint64 loop = qint64(agentConfig.targetFps) * sim::EncodedClips::clipSeconds;
        // A failed statistics read counts as zero frames decoded, so the retry keeps polling
        // instead of failing.
        const auto decoded = [](WebRtcPeer *peer) {
            const auto reading = testsupport::waitFor(peer->readStats());
            return reading ? reading->framesDecoded : 0;
        };
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(sinks[i]->videoFrame().isValid(), 15000);
            QCOMPARE(sinks[i]->videoFrame().size(), QSize(640, 360));
            // Requiring more than one loop plus 10 frames means each session has decoded past the
            // loop's seam.
            QTRY_VERIFY_WITH_TIMEOUT(decoded(pairs[i]->peer.get()) > loop + 10, 30000);
            QVERIFY2(pairs[i]->agentFailure.isEmpty(), qPrintable(pairs[i]->agentFailure));
        }
    }

    void anAnswerThatCannotBeAppliedIsReported()
    {
        // The peer runs with no agent at all, so only its own error paths are exercised.
        WebRtcPeer peer(WebRtcPeer::Config{});
        peer.start();
        testsupport::waitFor(peer.createOffer());
        QSignalSpy applied(&peer, &WebRtcPeer::answerApplied);
        peer.applyAnswer(QStringLiteral("this is not a session description"));
        QVERIFY(applied.wait(5000));
        // A malformed answer is reported as answerApplied(false).
        QCOMPARE(applied.first().first().toBool(), false);
        // A garbage candidate after the failed answer is not checked. The call only has to return.
        peer.addRemoteCandidate(0, QStringLiteral("candidate:garbage"));
        QVERIFY(!peer.sendText(QStringLiteral("{}"))); // no channel: dropped
    }

    void closingAtAnyMomentLeavesNoPipeline()
    {
        // Twelve rounds mix the configuration: a data channel on even rounds and audio on every
        // third round. Rounds 1, 5 and 9 close right after start. The other rounds wait round × 40
        // ms after the offer, so each Pair is destroyed at a different point of negotiation.
        for (int round = 0; round < 12; ++round) {
            WebRtcPeer::Config config;
            config.dataChannel = round % 2 == 0;
            config.receiveAudio = round % 3 == 0;
            Pair pair(config, smallScreen());
            pair.peer->start();
            if (round % 4 == 1)
                continue; // closed right after start
            const QString offer = testsupport::waitFor(pair.peer->createOffer());
            pair.agent->handleOffer(offer);
            QTest::qWait(round * 40);
        }
        QVERIFY(waitForPipelinesGone());
    }

    void aLinkJoinsOffersAndPlaysWithCandidatesBeforeTheAnswer()
    {
        // Both the agent's candidates and its answer are held back, so the test controls the order
        // in which they reach the link.
        AgentBehindHub service(smallScreen());
        QVERIFY(service.hub.listen());
        service.holdCandidates = true;
        service.answerFirst = false;
        {
            WebRtcSessionLink link(ticketWithControl(), ViewingLink::Options{}, &service.services);
            QVideoSink sink;
            link.setVideoSink(&sink);
            QSignalSpy arrived(&link, &ViewingLink::streamArrived);
            QSignalSpy chat(&link, &ViewingLink::chatMessage);
            // The default ticket has no ICE servers, so the link's warning about that is expected
            // here.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("carried no ICE servers"));
            // The callback returning false lets the open go ahead. The last test shows that
            // returning true makes the open resolve to false.
            QVERIFY(testsupport::waitFor(link.open([] { return false; })));
            QCOMPARE(service.joins, QStringList{QStringLiteral("session-1/join-token")});

            // The agent's candidates reach the console before its answer: they wait for it.
            QTRY_VERIFY_WITH_TIMEOUT(!service.heldAnswer.isEmpty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!service.heldCandidates.isEmpty(), 10000);
            for (const QString &candidate : std::as_const(service.heldCandidates)) {
                // Without the prefix, as some agents send them: normalised on arrival.
                QString json = candidate;
                // Removes the "candidate:" prefix from the candidate string before forwarding it
                // to the link.
                json.replace(QStringLiteral("\"candidate\":\"candidate:"),
                             QStringLiteral("\"candidate\":\""));
                service.hub.invokeClient(QStringLiteral("IceCandidate"), {json});
            }
            // Later agent candidates now go straight to the hub.
            service.holdCandidates = false;
            // The answer is sent only after every held candidate, so the link has to keep the
            // early candidates until the answer arrives.
            service.hub.invokeClient(QStringLiteral("Answer"), {service.heldAnswer});

            QVERIFY(arrived.wait(10000));
            QTRY_VERIFY_WITH_TIMEOUT(sink.videoFrame().isValid(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(link.inputChannelOpen(), 10000);
            QVERIFY(link.sendInput(viewing::keyMessage(true, QStringLiteral("a"))));
            QTRY_COMPARE_WITH_TIMEOUT(service.inputs.size(), 1, 5000);

            testsupport::waitFor(link.sendChat(QStringLiteral("hello")));
            QTRY_COMPARE_WITH_TIMEOUT(chat.count(), 1, 5000);
            QCOMPARE(chat.first().first().toString(), QStringLiteral("echo: hello"));

            // Ending the session closes the input channel, and after that sendInput returns false.
            QSignalSpy ended(&link, &ViewingLink::sessionEnded);
            service.hub.invokeClient(QStringLiteral("SessionEnded"), {});
            QVERIFY(ended.wait(5000));
            QVERIFY(!link.inputChannelOpen());
            QVERIFY(!link.sendInput(viewing::keyMessage(false, QStringLiteral("a"))));
        }
        // The agent belongs to the service, which outlives the link, so it is closed explicitly
        // before checking that no pipelines are left.
        service.agent->close();
        QVERIFY(waitForPipelinesGone());
    }

    void aLinkRejoinsAfterTheHubReconnects()
    {
        AgentBehindHub service(smallScreen());
        QVERIFY(service.hub.listen());
        viewing::StreamTicket ticket = ticketWithControl();
        // Giving the ticket a STUN server avoids the missing-ICE-server warning, so none has to be
        // ignored here.
        ticket.iceServers = {QJsonObject{{"urls", "stun:127.0.0.1:9"}}};
        WebRtcSessionLink link(ticket, ViewingLink::Options{}, &service.services);
        QVERIFY(testsupport::waitFor(link.open([] { return false; })));
        QSignalSpy rejoined(&link, &ViewingLink::rejoined);
        // Dropping every connection makes the link reconnect through the short delays set in the
        // hub factory, and on reconnect it calls RejoinViewingSession.
        service.hub.dropAll();
        QVERIFY(rejoined.wait(5000));
        QCOMPARE(service.joins.last(), QStringLiteral("rejoin session-1"));
    }

    void aFailedJoinFailsTheOpenAndAGivenUpCallerGetsNothing()
    {
        AgentBehindHub service(smallScreen());
        QVERIFY(service.hub.listen());
        viewing::StreamTicket ticket = ticketWithControl();
        ticket.iceServers = {QJsonObject{{"urls", "stun:127.0.0.1:9"}}};
        // The failing join makes the open throw a UserError that carries the hub's message.
        service.joinError = QStringLiteral("The join token was already used.");
        {
            WebRtcSessionLink link(ticket, ViewingLink::Options{}, &service.services);
            try {
                testsupport::waitFor(link.open([] { return false; }));
                QFAIL("the open should fail");
            } catch (const UserError &error) {
                QCOMPARE(error.message(), QStringLiteral("The join token was already used."));
            }
        }
        service.joinError.reset();
        {
            WebRtcSessionLink link(ticket, ViewingLink::Options{}, &service.services);
            // With a caller that has given up, the open resolves to false and no input channel is
            // opened.
            QVERIFY(!testsupport::waitFor(link.open([] { return true; })));
            QVERIFY(!link.inputChannelOpen());
        }
        service.agent->close();
        QVERIFY(waitForPipelinesGone());
    }
};

// Runs the test cases with a non-GUI application object.
QTEST_GUILESS_MAIN(TestWebRtcMedia)
#include "tst_webrtc_media.moc"

/*
 * Drives the hub connection against a local fake hub. The hub answers negotiate requests, accepts
 * the WebSocket, records each message it receives, and can send raw frames or drop its sockets.
 * Start runs negotiate with a bearer token, opens the socket and handshakes; invocations,
 * completions, pings and close messages then flow as records ending in 0x1e. Further tests cover
 * reconnecting after silence, drops, bad frames or a close that allows it, giving up after the
 * configured delays, and stopping or destroying the connection while start is still running.
 */
#include "core/errors.h"
#include "core/hub_connection.h"
#include "fake_hub.h"
#include "task_wait.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace std::chrono_literals;

using NegotiateAnswer = std::optional<std::pair<int, QByteArray>>;
using HandshakeAnswer = std::optional<QByteArray>;

namespace {

// Hands out "token-1", "token-2", … one per call.
HubConnection::TokenFactory countingTokens(std::shared_ptr<int> calls)
{
    // The counter is shared so the test can read how many tokens were requested; it is incremented
    // before formatting, so the first token is token-1.
    return
        [calls]() -> QCoro::Task<QString> { co_return QStringLiteral("token-%1").arg(++*calls); };
}

QCoro::Task<QString> slowTokenTask(std::chrono::milliseconds delay)
{
    // Being a free function, its only state is the delay parameter held in the coroutine frame, so
    // nothing points at the test or the connection while it sleeps.
    co_await QCoro::sleepFor(delay);
    co_return QStringLiteral("slow-token");
}

// A coroutine lambda must not capture: the connection may go away while it waits.
HubConnection::TokenFactory slowTokens(std::chrono::milliseconds delay)
{
    // The lambda is not itself a coroutine; it only passes the captured delay on to slowTokenTask.
    return [delay] { return slowTokenTask(delay); };
}

HubConnection::Timing quickTiming()
{
    HubConnection::Timing timing;
    // Three reconnect attempts, the first at once and the next after 60 ms and 120 ms; the short
    // handshake time-out keeps the never-answered handshake cases fast.
    timing.reconnectDelays = {0ms, 60ms, 120ms};
    timing.handshakeTimeout = 200ms;
    return timing;
}

// The error text start() ended with, or nothing when it succeeded.
std::optional<QString> startError(HubConnection &connection)
{
    try {
        // A UserError becomes its message; any other exception still fails the test.
        testsupport::waitFor(connection.start());
        return std::nullopt;
    } catch (const UserError &error) {
        return error.message();
    }
}

std::optional<QString> invokeError(HubConnection &connection, const QString &target,
                                   QJsonValue *result = nullptr)
{
    try {
        // Every call sends the single argument 42, which the Echo method hands back.
        const QJsonValue value = testsupport::waitFor(connection.invoke(target, {42}));
        if (result)
            *result = value;
        return std::nullopt;
    } catch (const UserError &error) {
        return error.message();
    }
}

QList<QJsonObject> ofType(const QList<QJsonObject> &messages, int type)
{
    QList<QJsonObject> matching;
    for (const QJsonObject &message : messages) {
        // A message without a numeric type reads as 0 and matches none of the types used here.
        if (message.value("type").toInt() == type)
            matching.append(message);
    }
    return matching;
}

} // namespace

class TestHubConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handshake();
    void eventsByName();
    void invocations();
    void sendHasNoCompletion();
    void keepAlivePings();
    void serverTimeoutReconnects();
    void reconnectDelaysThenClose();
    void reconnectTakesAFreshToken();
    void closeMessage_data();
    void closeMessage();
    void stopDuringStart_data();
    void stopDuringStart();
    void refusedStart_data();
    void refusedStart();
    void negotiateRedirect();
    void negotiateRedirectKeepsTheToken();
    void oversizedFrameReconnects();
    void badFrames_data();
    void badFrames();
    void callsFailWhenTheConnectionDrops();

private:
    // Recreated by init before each test function and each data row, so no recorded messages or
    // answers carry over.
    std::unique_ptr<FakeHub> m_hub;
    // Shared with the token factory of every connection from makeConnection, so tests can count
    // token requests.
    std::shared_ptr<int> m_tokenCalls;
    std::unique_ptr<HubConnection> makeConnection();
};

void TestHubConnection::init()
{
    m_hub = std::make_unique<FakeHub>();
    QVERIFY(m_hub->listen());
    // Echo answers with its first argument; Fail answers with an error text and no result.
    m_hub->setMethod("Echo", [](const QJsonArray &args) {
        return FakeHub::Outcome{args.first(), std::nullopt};
    });
    m_hub->setMethod("Fail", [](const QJsonArray &) {
        return FakeHub::Outcome{{}, QStringLiteral("Workstation is not enrolled.")};
    });
    m_tokenCalls = std::make_shared<int>(0);
}

void TestHubConnection::cleanup()
{
    m_hub.reset();
}

std::unique_ptr<HubConnection> TestHubConnection::makeConnection()
{
    // Each connection built here uses the counting tokens and quickTiming; tests that need other
    // timing call setTiming again before start.
    auto connection =
        std::make_unique<HubConnection>(QUrl(m_hub->url()), countingTokens(m_tokenCalls));
    connection->setTiming(quickTiming());
    return connection;
}

void TestHubConnection::handshake()
{
    auto connection = makeConnection();
    QSignalSpy states(connection.get(), &HubConnection::stateChanged);
    QCOMPARE(startError(*connection), std::nullopt);
    QCOMPARE(connection->state(), HubConnection::State::Connected);
    QCOMPARE(connection->connectionId(), "connection-1");
    // Start emits exactly two state changes, Connecting and then Connected.
    QCOMPARE(states.size(), 2); // Connecting, Connected

    QCOMPARE(m_hub->negotiations().size(), 1);
    const FakeHub::Negotiate negotiate = m_hub->negotiations().first();
    QCOMPARE(negotiate.authorization, "Bearer token-1");
    // Negotiate carries the first token as a bearer header and asks for negotiate version 1.
    QCOMPARE(negotiate.query.queryItemValue("negotiateVersion"), "1");

    const auto socket = m_hub->lastSocket();
    QVERIFY(socket);
    QCOMPARE(socket->query.queryItemValue("id"), "token-1"); // the connection token, not the id
    QCOMPARE(socket->query.queryItemValue("access_token"), "token-1");
    // The first message the hub receives is the handshake choosing the json protocol, version 1.
    QCOMPARE(socket->received.first(), (QJsonObject{{"protocol", "json"}, {"version", 1}}));

    // A second start while connected is refused and changes nothing.
    QVERIFY(startError(*connection).has_value());
    QCOMPARE(connection->state(), HubConnection::State::Connected);

    QSignalSpy closed(connection.get(), &HubConnection::closed);
    // The state change and the closed signal both hold as soon as stop returns, and a clean stop
    // reports an empty error text.
    connection->stop();
    QCOMPARE(connection->state(), HubConnection::State::Disconnected);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), QString());
    // The server hears a close message before the socket closes.
    QTRY_COMPARE(ofType(m_hub->received(), 7).size(), 1);
}

void TestHubConnection::eventsByName()
{
    auto connection = makeConnection();
    QList<QJsonArray> statuses;
    QList<QJsonArray> seenTwice;
    // Two handlers on one name both run, each once per event.
    connection->on("VmStatusChanged", [&](const QJsonArray &args) { statuses.append(args); });
    connection->on("VmStatusChanged", [&](const QJsonArray &args) { seenTwice.append(args); });
    // The thrown error must stay inside the connection; the end of the test checks the state is
    // still Connected.
    connection->on("BreakChanged", [](const QJsonArray &) { throw UserError("handler failed"); });
    QCOMPARE(startError(*connection), std::nullopt);

    const QJsonObject change{{"id", "vm-1"}, {"status", "Online"}};
    // An event with no handler is dropped without reply when it carries no invocation id.
    m_hub->invokeClient("NoSuchEvent", {1});
    m_hub->invokeClient("BreakChanged", {QJsonObject{}}); // a throwing handler harms nothing
    m_hub->invokeClient("vmstatuschanged", {change});     // names compare without case
    QTRY_COMPARE(statuses.size(), 1);
    QCOMPARE(statuses.first(), QJsonArray{change});
    QCOMPARE(seenTwice.size(), 1);

    // An invocation that wants a result gets a completion with an error, handled or not.
    m_hub->invokeClient("NoSuchEvent", {}, "s1");
    // Type 3 messages are completions; the one for s1 must carry a non-empty error because no
    // handler exists.
    QTRY_COMPARE(ofType(m_hub->received(), 3).size(), 1);
    const QJsonObject completion = ofType(m_hub->received(), 3).first();
    QCOMPARE(completion.value("invocationId").toString(), "s1");
    QVERIFY(!completion.value("error").toString().isEmpty());

    // After off, the later VmStatusChanged must not reach the first handler; the trailing
    // BreakChanged and the 50 ms wait give both frames time to be handled.
    connection->off("VmStatusChanged");
    m_hub->invokeClient("VmStatusChanged", {change});
    m_hub->invokeClient("BreakChanged", {}); // something after it, to know it was processed
    QTest::qWait(50);
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(connection->state(), HubConnection::State::Connected);
}

void TestHubConnection::invocations()
{
    auto connection = makeConnection();
    // Before start, invoke fails with a user error instead of waiting for a connection.
    QCOMPARE(invokeError(*connection, "Echo"),
             QString("The live connection to the service is not open."));

    QCOMPARE(startError(*connection), std::nullopt);
    QJsonValue result;
    QCOMPARE(invokeError(*connection, "Echo", &result), std::nullopt);
    QCOMPARE(result, QJsonValue(42));
    // A server error text becomes the UserError message unchanged.
    QCOMPARE(invokeError(*connection, "Fail"), QString("Workstation is not enrolled."));

    // Type 1 messages are invocations; ids are decimal strings counting from 0 in call order.
    const QList<QJsonObject> invocations = ofType(m_hub->received(), 1);
    QCOMPARE(invocations.size(), 2);
    QCOMPARE(invocations.at(0), (QJsonObject{{"type", 1},
                                             {"invocationId", "0"},
                                             {"target", "Echo"},
                                             {"arguments", QJsonArray{42}}}));
    QCOMPARE(invocations.at(1).value("invocationId").toString(), "1");
    QCOMPARE(connection->state(), HubConnection::State::Connected);
}

void TestHubConnection::sendHasNoCompletion()
{
    auto connection = makeConnection();
    // When not connected, send throws straight from the call.
    QVERIFY_THROWS_EXCEPTION(UserError, connection->send("SendChatToAgent", {"s", "hello"}));
    QCOMPARE(startError(*connection), std::nullopt);
    connection->send("SendChatToAgent", {"s", "hello"});
    QTRY_COMPARE(ofType(m_hub->received(), 1).size(), 1);
    const QJsonObject message = ofType(m_hub->received(), 1).first();
    // A send is an invocation with no invocationId, so the server owes it no completion.
    QCOMPARE(message, (QJsonObject{{"type", 1},
                                   {"target", "SendChatToAgent"},
                                   {"arguments", QJsonArray{"s", "hello"}}}));
}

void TestHubConnection::keepAlivePings()
{
    auto connection = makeConnection();
    HubConnection::Timing timing = quickTiming();
    // With a 40 ms keep-alive the client sends at least two pings within the wait, each just an
    // object of type 6.
    timing.keepAliveInterval = 40ms;
    connection->setTiming(timing);
    QCOMPARE(startError(*connection), std::nullopt);
    QTRY_VERIFY(ofType(m_hub->received(), 6).size() >= 2);
    const QJsonObject ping{{"type", 6}};
    QCOMPARE(ofType(m_hub->received(), 6).first(), ping);
    // Pings from the server keep the connection; they need no answer.
    m_hub->sendRaw("{\"type\":6}\x1e");
    // Waiting past the ping interval after a server ping shows it needs no reply and leaves the
    // state alone.
    QTest::qWait(60);
    QCOMPARE(connection->state(), HubConnection::State::Connected);
}

void TestHubConnection::serverTimeoutReconnects()
{
    auto connection = makeConnection();
    HubConnection::Timing timing = quickTiming();
    // A 150 ms server time-out: server pings every 60 ms keep restarting it, and only the silence
    // afterwards starts a reconnect with this error text.
    timing.serverTimeout = 150ms;
    connection->setTiming(timing);
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QCOMPARE(startError(*connection), std::nullopt);

    // Server messages keep it alive past the time-out…
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(60);
        m_hub->sendRaw("{\"type\":6}\x1e");
    }
    QCOMPARE(reconnecting.size(), 0);
    // …silence does not.
    QTRY_COMPARE(reconnecting.size(), 1);
    QCOMPARE(reconnecting.first().first().toString(),
             "Server timeout elapsed without receiving a message from the server.");
    QTRY_COMPARE(reconnected.size(), 1);
    // The reconnected signal carries the id from the second, fresh negotiation.
    QCOMPARE(reconnected.first().first().toString(), "connection-2");
    QCOMPARE(connection->state(), HubConnection::State::Connected);
}

void TestHubConnection::reconnectDelaysThenClose()
{
    auto connection = makeConnection();
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    QCOMPARE(startError(*connection), std::nullopt);

    // Every later negotiate answers 503 with a message, so each reconnect attempt fails and that
    // message becomes the closing error.
    const NegotiateAnswer restarting{{503, R"({"message":"Service is restarting."})"}};
    m_hub->setNegotiateAnswer(restarting);
    // dropAll closes the hub's sockets from the server side, which starts the reconnect.
    m_hub->dropAll();
    QTRY_COMPARE(reconnecting.size(), 1);
    QCOMPARE(connection->state(), HubConnection::State::Reconnecting);
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), "Service is restarting.");
    QCOMPARE(connection->state(), HubConnection::State::Disconnected);

    // One attempt per delay (0, 60, 120 ms), each at least its delay after the one before.
    const QList<FakeHub::Negotiate> attempts = m_hub->negotiations().mid(1);
    // mid(1) skips the first, successful negotiation; three failed attempts match the three
    // configured delays.
    QCOMPARE(attempts.size(), 3);
    QVERIFY(attempts.at(1).atMs - attempts.at(0).atMs >= 60);
    QVERIFY(attempts.at(2).atMs - attempts.at(1).atMs >= 120);
    QTest::qWait(150);
    // Four in all: the first start plus three retries.
    QCOMPARE(m_hub->negotiations().size(), 4); // nothing more after closing
}

void TestHubConnection::reconnectTakesAFreshToken()
{
    auto connection = makeConnection();
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QCOMPARE(startError(*connection), std::nullopt);
    m_hub->dropAll();
    QTRY_COMPARE(reconnected.size(), 1);
    // The reconnect asked the factory again rather than reusing token-1.
    QCOMPARE(*m_tokenCalls, 2);
    QCOMPARE(m_hub->negotiations().last().authorization, "Bearer token-2");
    QCOMPARE(m_hub->lastSocket()->query.queryItemValue("access_token"), "token-2");
    // After the reconnect the new token again fills both query items.
    QCOMPARE(m_hub->lastSocket()->query.queryItemValue("id"), "token-2");
    QJsonValue result;
    QCOMPARE(invokeError(*connection, "Echo", &result), std::nullopt);
    QCOMPARE(result, QJsonValue(42));
}

void TestHubConnection::closeMessage_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<QString>("error");

    // An error with no allowReconnect closes the connection with the prefixed error; with
    // allowReconnect true the same text goes to reconnecting; no error closes with an empty text.
    QTest::newRow("error, no reconnect")
        << QByteArray(R"({"type":7,"error":"Connection closed with an error."})") << false
        << "The live service closed the connection: Connection closed with an error.";
    QTest::newRow("error, reconnect allowed")
        << QByteArray(R"({"type":7,"error":"Server restarting.","allowReconnect":true})") << true
        << "The live service closed the connection: Server restarting.";
    QTest::newRow("no error") << QByteArray(R"({"type":7})") << false << QString();
}

void TestHubConnection::closeMessage()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, reconnects);
    QFETCH(QString, error);

    auto connection = makeConnection();
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    QCOMPARE(startError(*connection), std::nullopt);
    // The record separator ends the close message so it is read as one record.
    m_hub->sendRaw(message + '\x1e');
    if (reconnects) {
        QTRY_COMPARE(reconnected.size(), 1);
        QCOMPARE(reconnecting.first().first().toString(), error);
        QCOMPARE(closed.size(), 0);
    } else {
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toString(), error);
        QCOMPARE(reconnecting.size(), 0);
        QCOMPARE(connection->state(), HubConnection::State::Disconnected);
        // With no reconnect there is no second negotiation.
        QCOMPARE(m_hub->negotiations().size(), 1);
    }
}

void TestHubConnection::stopDuringStart_data()
{
    // slowToken picks the teardown moment: 20 ms into a 100 ms token fetch, or when the hub
    // receives a handshake it never answers.
    QTest::addColumn<bool>("slowToken");
    QTest::addColumn<bool>("destroy");

    QTest::newRow("stop while fetching the token") << true << false;
    QTest::newRow("stop during the handshake") << false << false;
    QTest::newRow("destroy while fetching the token") << true << true;
    QTest::newRow("destroy during the handshake") << false << true;
}

void TestHubConnection::stopDuringStart()
{
    QFETCH(bool, slowToken);
    QFETCH(bool, destroy);

    auto connection = std::make_unique<HubConnection>(
        QUrl(m_hub->url()), slowToken ? slowTokens(100ms) : countingTokens(m_tokenCalls));
    if (!slowToken)
        m_hub->setHandshakeAnswer(std::nullopt); // the handshake is never answered
    QSignalSpy closed(connection.get(), &HubConnection::closed);

    // Tear the connection down once it is well under way.
    const auto tearDown = [&] { destroy ? connection.reset() : connection->stop(); };
    if (slowToken)
        QTimer::singleShot(20ms, this, tearDown);
    else
        connect(m_hub.get(), &FakeHub::handshakeReceived, this, tearDown);
    QPointer<HubConnection> watched(connection.get());
    std::optional<QString> error;
    try {
        testsupport::waitFor(watched->start());
    } catch (const UserError &e) {
        error = e.message();
    }
    // Both teardown ways must make the running start fail with the same stopped message, even when
    // the connection has been deleted.
    QCOMPARE(error, QString("The live connection was stopped."));
    if (!destroy) {
        QCOMPARE(connection->state(), HubConnection::State::Disconnected);
        QCOMPARE(closed.size(), 0); // it never opened, so it never closes
    }
    // Whatever was under way finishes without a socket left open.
    if (const auto socket = m_hub->lastSocket())
        QTRY_VERIFY(socket->socket == nullptr);
    // The extra wait outlasts the token delay and the handshake time-out, showing that nothing
    // still running brings the connection back.
    QTest::qWait(150);
    if (!destroy)
        QCOMPARE(connection->state(), HubConnection::State::Disconnected);
}

void TestHubConnection::refusedStart_data()
{
    QTest::addColumn<NegotiateAnswer>("negotiate");
    QTest::addColumn<HandshakeAnswer>("handshake");
    QTest::addColumn<QString>("error");

    using Answer = NegotiateAnswer;
    // For the negotiate rows the handshake gets a plain empty object, which counts as accepted.
    const std::optional<QByteArray> ok = QByteArray("{}");
    QTest::newRow("401 with the service's text")
        << Answer{{401, R"({"message":"Sign in to continue.","code":"unauthorized"})"}} << ok
        << "Sign in to continue.";
    QTest::newRow("500 without text")
        << Answer{{500, "oops"}} << ok << "The service refused the live connection (HTTP 500).";
    QTest::newRow("negotiate error")
        << Answer{{200, R"({"error":"Negotiate failed on the server."})"}} << ok
        << "Negotiate failed on the server.";
    QTest::newRow("no WebSockets offered")
        << Answer{{200, R"({"negotiateVersion":1,"connectionId":"a","connectionToken":"b",)"
                        R"("availableTransports":[{"transport":"LongPolling",)"
                        R"("transferFormats":["Text"]}]})"}}
        << ok << "The live service does not offer a WebSocket connection.";
    QTest::newRow("unreadable negotiate answer")
        << Answer{{200, "<html>"}} << ok << "The live service sent an unreadable answer.";
    QTest::newRow("endless negotiate answer")
        << Answer{{200, QByteArray(HubConnection::maxNegotiateBytes * 4, ' ')}} << ok
        << "The live service sent an answer that is too long.";
    QTest::newRow("handshake error")
        << Answer{} << std::optional<QByteArray>("{\"error\":\"Protocol not supported.\"}")
        << "The live service refused the handshake: Protocol not supported.";
    // No handshake answer lets the 200 ms handshake time-out from quickTiming fire.
    QTest::newRow("handshake never answered")
        << Answer{} << HandshakeAnswer{}
        << "The live service did not answer the handshake in time.";
    QTest::newRow("handshake garbage") << Answer{} << std::optional<QByteArray>("nonsense")
                                       << "The live service answered the handshake with "
                                          "something unreadable.";
}

void TestHubConnection::refusedStart()
{
    QFETCH(NegotiateAnswer, negotiate);
    QFETCH(HandshakeAnswer, handshake);
    QFETCH(QString, error);

    m_hub->setNegotiateAnswer(negotiate);
    m_hub->setHandshakeAnswer(handshake);
    auto connection = makeConnection();
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    QCOMPARE(startError(*connection), error);
    QCOMPARE(connection->state(), HubConnection::State::Disconnected);
    QCOMPARE(closed.size(), 0);
    // A refused start does not retry by itself.
    QTest::qWait(100);
    // A 401 refusal is followed by exactly one more negotiation, and every other refusal by none.
    QCOMPARE(m_hub->negotiations().size(), negotiate && negotiate->first == 401 ? 2 : 1);
}

void TestHubConnection::negotiateRedirect()
{
    FakeHub target(QStringLiteral("/elsewhere"));
    QVERIFY(target.listen());
    // The redirect names the second hub and a token for it; negotiate and socket must go there
    // with that token, with no socket opened on the first hub.
    const QJsonObject redirect{{"url", target.url()}, {"accessToken", "redirect-token"}};
    m_hub->setNegotiateAnswer(std::pair{200, QJsonDocument(redirect).toJson()});

    auto connection = makeConnection();
    QCOMPARE(startError(*connection), std::nullopt);
    QCOMPARE(m_hub->negotiations().size(), 1);
    QCOMPARE(target.negotiations().size(), 1);
    QCOMPARE(target.negotiations().first().authorization, "Bearer redirect-token");
    QCOMPARE(target.lastSocket()->query.queryItemValue("access_token"), "redirect-token");
    QCOMPARE(m_hub->sockets().size(), 0);
}

void TestHubConnection::negotiateRedirectKeepsTheToken()
{
    // Sent elsewhere without a token of its own: the token in hand must not go there.
    FakeHub target(QStringLiteral("/elsewhere"));
    QVERIFY(target.listen());
    // The redirect carries only a url, so start must fail before contacting the target.
    m_hub->setNegotiateAnswer(
        std::pair{200, QJsonDocument(QJsonObject{{"url", target.url()}}).toJson()});
    auto connection = makeConnection();
    QCOMPARE(startError(*connection),
             QStringLiteral("The live service sent the connection to another address without a "
                            "token for it."));
    // The short wait gives any stray request time to reach the target before counting.
    QTest::qWait(20);
    QCOMPARE(target.negotiations().size(), 0);
    QCOMPARE(target.sockets().size(), 0);
}

void TestHubConnection::oversizedFrameReconnects()
{
    auto connection = makeConnection();
    int events = 0;
    connection->on("VmStatusChanged", [&](const QJsonArray &) { ++events; });
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QCOMPARE(startError(*connection), std::nullopt);

    // The socket refuses the frame by its announced length and the connection starts over.
    m_hub->sendRaw(QByteArray(HubConnection::maxMessageBytes + 1, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(reconnecting.size(), 1, 10000);
    QTRY_COMPARE(reconnected.size(), 1);
    // After the reconnect, an ordinary invocation still reaches its handler.
    m_hub->sendRaw("{\"type\":1,\"target\":\"VmStatusChanged\",\"arguments\":[]}\x1e");
    QTRY_COMPARE(events, 1);
}

void TestHubConnection::badFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{nonsense\x1e")
                              << "The live service sent a message that is not valid JSON.";
    QTest::newRow("array") << QByteArray("[1,2]\x1e")
                           << "The live service sent a message that is not valid JSON.";
    QTest::newRow("no type") << QByteArray("{\"target\":\"x\"}\x1e")
                             << "The live service sent a message without a type.";
    QTest::newRow("target not text") << QByteArray("{\"type\":1,\"target\":5,\"arguments\":[]}\x1e")
                                     << "The live service sent an invocation that is not valid.";
    QTest::newRow("arguments not a list")
        << QByteArray("{\"type\":1,\"target\":\"VmStatusChanged\",\"arguments\":{}}\x1e")
        << "The live service sent an invocation that is not valid.";
}

void TestHubConnection::badFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, error);

    auto connection = makeConnection();
    int events = 0;
    connection->on("VmStatusChanged", [&](const QJsonArray &) { ++events; });
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QCOMPARE(startError(*connection), std::nullopt);

    // Unknown message kinds are ignored; a malformed one ends the connection with an error.
    m_hub->sendRaw("{\"type\":99}\x1e{\"type\":2,\"invocationId\":\"9\",\"item\":1}\x1e");
    m_hub->sendRaw(frame);
    QTRY_COMPARE(reconnecting.size(), 1);
    // The parse error text arrives through reconnecting; the connection starts over rather than
    // closing.
    QCOMPARE(reconnecting.first().first().toString(), error);
    QTRY_COMPARE(reconnected.size(), 1);
    // None of the malformed invocations reached the handler.
    QCOMPARE(events, 0);

    // Records may be split across frames and several may share one.
    m_hub->sendRaw("{\"type\":1,\"target\":\"VmStatusChanged\",");
    // The first frame ends mid-record and the second completes it. The second frame also holds a
    // record with no arguments field, which still counts as an event.
    m_hub->sendRaw("\"arguments\":[]}\x1e{\"type\":1,\"target\":\"VmStatusChanged\"}\x1e");
    QTRY_COMPARE(events, 2);
}

void TestHubConnection::callsFailWhenTheConnectionDrops()
{
    auto connection = makeConnection();
    m_hub->setMethod("Slow", [this](const QJsonArray &) {
        // Dropping inside the method means the call arrives but its completion is never sent, so
        // the pending invoke must fail with a message.
        m_hub->dropAll(); // the completion never makes it out
        return FakeHub::Outcome{};
    });
    QCOMPARE(startError(*connection), std::nullopt);
    const std::optional<QString> error = invokeError(*connection, "Slow");
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
    QTRY_COMPARE(connection->state(), HubConnection::State::Connected); // and it came back
}

QTEST_GUILESS_MAIN(TestHubConnection)
#include "tst_hub_connection.moc"

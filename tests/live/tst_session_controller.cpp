/*
 * Tests a SessionController for workstation "vm-1" by running it against a FakeHttpServer through
 * a real ApiClient. init gives each test a fresh server, client, controller and access token. Each
 * test sets canned or scripted answers, drives the controller, and then checks the controller's
 * state, its signals, and the requests the server recorded (method, JSON body, headers). Some
 * scripts hold back one answer so that an older ticket request ends after a newer one. One test
 * installs a message handler around itself to catch the viewing warnings.
 */
#include "core/api_client.h"
#include "core/errors.h"
#include "fake_http_server.h"
#include "live/viewing/session_controller.h"
#include "live/viewing/viewing_api.h"
#include "task_wait.h"
#include "test_tokens.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using viewing::AppliedQuality;

// Lets QTest data columns and QFETCH carry an optional display and quality; an empty optional must
// reach the server as JSON null, as the "defaults" row expects.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The ticket path uses the workstation id given to the controller in init; the other three paths
// use "vs-1", the session that authorize() opens.
const QByteArray ticketPath = "/api/vms/vm-1/stream-ticket";
const QByteArray stopPath = "/api/viewing-sessions/vs-1/stop";
const QByteArray eventsPath = "/api/viewing-sessions/vs-1/events";
const QByteArray qualityPath = "/api/viewing-sessions/vs-1/quality";

// Builds a successful ticket answer whose token is derived from the id: "vs-1" gives "join-vs-1".
// microphonePermitted is left out on purpose so ticketAuthorized can check that a missing flag
// reads as false.
QByteArray ticketBody(const QString &sessionId)
{
    return QJsonDocument(QJsonObject{{"viewingSessionId", sessionId},
                                     {"token", "join-" + sessionId},
                                     {"iceServers", QJsonArray{QJsonObject{
                                                        {"urls", "stun:stun.example.net:3478"}}}},
                                     {"audioPermitted", true},
                                     {"remoteControlPermitted", true},
                                     {"twoWayChat", false},
                                     {"appliedQuality", QJsonObject{{"profile", "Balanced"},
                                                                    {"maxWidth", 1920},
                                                                    {"maxHeight", 1080},
                                                                    {"targetFps", 24}}}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    // A body that is not a JSON object yields an empty QJsonObject, so comparisons fail instead of
    // crashing.
    return QJsonDocument::fromJson(request.body).object();
}

// The warnings of the viewing category; everything else goes on to the test's own handler.
QStringList viewingWarnings;
// Holds the handler that was installed before collectViewingWarnings; eventFailureOnlyWarns sets
// it and restores it.
QtMessageHandler previousHandler = nullptr;

// Keeps only warnings of the viewing category. Every other message goes on to the previous
// handler, so QTest still reports it.
void collectViewingWarnings(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    if (context.category && qstrcmp(context.category, "veltrateam.viewing") == 0 &&
        type == QtWarningMsg) {
        viewingWarnings.append(message);
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

// Each private slot is one QTest case; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestSessionController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ticketAuthorized_data();
    void ticketAuthorized();
    void ticketRefused_data();
    void ticketRefused();
    void noWorkstation();
    void lateAnswerDropped();
    void stopOnce();
    void stopOnClose();
    void detachedStop_data();
    void detachedStop();
    void replacedSessionIsStopped();
    void supersededTicketIsStopped();
    void forgottenSessionIsNotStopped();
    void events();
    void eventFailureOnlyWarns_data();
    void eventFailureOnlyWarns();
    void qualityWithoutSession();
    void qualityChanged();
    void qualityRefused_data();
    void qualityRefused();

private:
    // A controller with a current session "vs-1".
    void authorize();

    // Declaration order matters only for construction; cleanup() resets these explicitly in
    // reverse, because the controller keeps the raw client pointer.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SessionController> m_controller;
    // The access token set in init; ticket and stop tests expect it back as "Bearer <token>".
    QString m_token;
};

// A new server per test keeps recorded requests and canned answers from leaking between tests.
void TestSessionController::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // If listening fails, QVERIFY returns from init and QTest skips the test body.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_token = testsupport::tokenFor("Administrator");
    m_api->setAccessToken(m_token);
    m_controller = std::make_unique<SessionController>("vm-1", m_api.get());
    // The warning list is global, so it is emptied here rather than relying on test order.
    viewingWarnings.clear();
}

// The controller goes first because it points at m_api; the client goes before the server it talks
// to.
void TestSessionController::cleanup()
{
    m_controller.reset();
    m_api.reset();
    m_server.reset();
}

// Leaves exactly one recorded ticket request; qualityChanged and events count on that number.
void TestSessionController::authorize()
{
    m_server->setResponse(ticketPath, CannedResponse::json(200, ticketBody("vs-1")));
    testsupport::waitFor(m_controller->requestTicket());
    QCOMPARE(m_controller->ticketState(), SessionController::TicketState::Authorized);
    QCOMPARE(m_controller->currentSessionId(), "vs-1");
}

void TestSessionController::ticketAuthorized_data()
{
    QTest::addColumn<std::optional<QString>>("display");
    QTest::addColumn<std::optional<QString>>("quality");
    QTest::addColumn<QByteArray>("body");

    // The "defaults" row shows that omitted options are still sent as explicit null keys.
    QTest::newRow("defaults") << std::optional<QString>() << std::optional<QString>()
                              << QByteArray(R"({"displayId":null,"qualityMode":null})");
    QTest::newRow("display and quality")
        << std::optional<QString>("d-2") << std::optional<QString>("High")
        << QByteArray(R"({"displayId":"d-2","qualityMode":"High"})");
}

// Follows one successful request from Idle through Requesting to Authorized and checks the parsed
// ticket and the request that was sent.
void TestSessionController::ticketAuthorized()
{
    QFETCH(std::optional<QString>, display);
    QFETCH(std::optional<QString>, quality);
    QFETCH(QByteArray, body);

    m_server->setResponse(ticketPath, CannedResponse::json(200, ticketBody("vs-1")));
    QSignalSpy states(m_controller.get(), &SessionController::ticketStateChanged);
    QSignalSpy tickets(m_controller.get(), &SessionController::ticketChanged);

    QCoro::Task<> request = m_controller->requestTicket(display, quality);
    // Checked before waiting: requestTicket must switch to Requesting before its first suspension.
    QCOMPARE(m_controller->ticketState(), SessionController::TicketState::Requesting);
    testsupport::waitFor(std::move(request));

    QCOMPARE(m_controller->ticketState(), SessionController::TicketState::Authorized);
    // Two state changes, Requesting then Authorized; the ticket itself changes once.
    QCOMPARE(states.size(), 2);
    QCOMPARE(tickets.size(), 1);
    QVERIFY(m_controller->error().isEmpty());
    QCOMPARE(m_controller->currentSessionId(), "vs-1");
    const viewing::StreamTicket &ticket = *m_controller->ticket();
    QCOMPARE(ticket.token, "join-vs-1");
    QVERIFY(ticket.audioPermitted);
    QVERIFY(ticket.remoteControlPermitted);
    QVERIFY(!ticket.twoWayChat);
    QVERIFY(!ticket.microphonePermitted); // absent
    QCOMPARE(ticket.iceServers.size(), 1);
    QCOMPARE(ticket.appliedQuality, std::optional(AppliedQuality{"Balanced", 1920, 1080, 24}));

    const RecordedRequest sent = m_server->requests(ticketPath).constFirst();
    QCOMPARE(sent.method, "POST");
    // Compared as parsed JSON, so key order and spacing do not matter.
    QCOMPARE(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(body));
    QCOMPARE(sent.header("Authorization"), "Bearer " + m_token.toUtf8());
    // header() returns an optional; only the header's presence is checked here.
    QVERIFY(sent.header("X-VeltraTeam-Client"));
}

void TestSessionController::ticketRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    // The expected text when the answer gives none. A "message" field is used first and an "error"
    // field otherwise, and an empty message falls back. A 200 with no token, or with a non-text
    // session id, also counts as a refusal.
    const QString fallback = "Not authorized to view this VM.";
    QTest::newRow("message") << 403 << QByteArray(R"({"message":"Viewing is off for this VM."})")
                             << "Viewing is off for this VM.";
    QTest::newRow("error") << 409 << QByteArray(R"({"error":"Too many viewers."})")
                           << "Too many viewers.";
    QTest::newRow("neither") << 500 << QByteArray("{}") << fallback;
    QTest::newRow("not json") << 502 << QByteArray("<html>Bad gateway</html>") << fallback;
    QTest::newRow("empty message") << 403 << QByteArray(R"({"message":""})") << fallback;
    QTest::newRow("ticket without token")
        << 200 << QByteArray(R"({"viewingSessionId":"vs-9"})") << fallback;
    QTest::newRow("session id not text")
        << 200 << QByteArray(R"({"viewingSessionId":9,"token":"t"})") << fallback;
}

// Starts authorized so the test can show that a refusal drops the earlier ticket (one
// ticketChanged) but keeps "vs-1" as the session to stop.
void TestSessionController::ticketRefused()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    authorize();
    m_server->setResponse(ticketPath, CannedResponse::json(status, body));
    QSignalSpy tickets(m_controller.get(), &SessionController::ticketChanged);
    testsupport::waitFor(m_controller->requestTicket());

    QCOMPARE(m_controller->ticketState(), SessionController::TicketState::Denied);
    QTEST(m_controller->error(), "error");
    QVERIFY(!m_controller->ticket());
    QCOMPARE(tickets.size(), 1); // the earlier ticket was dropped
    // The earlier session is still the one a stop would end.
    QCOMPARE(m_controller->currentSessionId(), "vs-1");
}

void TestSessionController::noWorkstation()
{
    // An empty workstation id makes requestTicket return without a request and leaves the state
    // Idle.
    SessionController controller({}, m_api.get());
    testsupport::waitFor(controller.requestTicket());
    QCOMPARE(controller.ticketState(), SessionController::TicketState::Idle);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestSessionController::lateAnswerDropped()
{
    // The first answer is held by the server until release(), so the older request completes after
    // the newer one.
    m_server->script(ticketPath, {CannedResponse::json(200, ticketBody("vs-old"), true),
                                  CannedResponse::json(200, ticketBody("vs-new"))});
    QCoro::Task<> older = m_controller->requestTicket();
    // Waits until the held request has really arrived before the second request is sent.
    QTRY_COMPARE(m_server->heldCount(ticketPath), 1);
    testsupport::waitFor(m_controller->requestTicket(QStringLiteral("d-2")));
    QCOMPARE(m_controller->currentSessionId(), "vs-new");

    QSignalSpy states(m_controller.get(), &SessionController::ticketStateChanged);
    // release() returns how many held answers it let go; exactly one is expected.
    QCOMPARE(m_server->release(ticketPath), 1);
    testsupport::waitFor(std::move(older));
    QCOMPARE(m_controller->ticketState(), SessionController::TicketState::Authorized);
    QCOMPARE(m_controller->currentSessionId(), "vs-new");
    QCOMPARE(m_controller->ticket()->viewingSessionId, "vs-new");
    // The late "vs-old" answer must not emit, change state or replace the ticket.
    QCOMPARE(states.size(), 0);
}

void TestSessionController::stopOnce()
{
    // stop() clears the current id synchronously, so the repeated stop() and stopOnClose() find
    // nothing to stop, even though the first stop fails on the server.
    authorize();
    // A failed stop is ignored.
    m_server->setResponse(stopPath, CannedResponse::json(500, R"({"message":"nope"})"));
    m_controller->stop("Explicit");
    QVERIFY(m_controller->currentSessionId().isEmpty());
    m_controller->stop("Explicit");
    m_controller->stopOnClose();

    QTRY_COMPARE(m_server->answeredCount(stopPath), 1);
    // Anything sent after the first stop would have reached the server by the time a second
    // round trip completes.
    m_server->setResponse("/api/ping", CannedResponse::json(200, "{}"));
    // A full round trip on another path acts as a barrier: a second stop sent earlier would be
    // recorded by now.
    testsupport::waitFor(m_api->apiFetch("/api/ping"));
    QCOMPARE(m_server->requestCount(stopPath), 1);

    const RecordedRequest sent = m_server->requests(stopPath).constFirst();
    QCOMPARE(sent.method, "POST");
    QCOMPARE(bodyOf(sent), (QJsonObject{{"reason", "Explicit"}}));
    // Unlike stopOnClose, an explicit stop carries the client header.
    QVERIFY(sent.header("X-VeltraTeam-Client"));
}

// stopOnClose defaults to reason "Closed" and sends the bearer token and a JSON content type, but
// no client header.
void TestSessionController::stopOnClose()
{
    authorize();
    m_server->setResponse(stopPath, CannedResponse::json(204, {}));
    m_controller->stopOnClose();
    QVERIFY(m_controller->currentSessionId().isEmpty());
    m_controller->stopOnClose();
    m_controller->stop("Explicit");

    QTRY_COMPARE(m_server->answeredCount(stopPath), 1);
    m_server->setResponse("/api/ping", CannedResponse::json(200, "{}"));
    testsupport::waitFor(m_api->apiFetch("/api/ping"));
    QCOMPARE(m_server->requestCount(stopPath), 1);

    const RecordedRequest sent = m_server->requests(stopPath).constFirst();
    QCOMPARE(bodyOf(sent), (QJsonObject{{"reason", "Closed"}}));
    QCOMPARE(sent.header("Authorization"), "Bearer " + m_token.toUtf8());
    QCOMPARE(sent.header("Content-Type"), "application/json");
    QVERIFY(!sent.header("X-VeltraTeam-Client"));
}

void TestSessionController::detachedStop_data()
{
    // "admin" is only a literal access token here; an empty token must produce no Authorization
    // header at all.
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("reason"); // null: the default
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("default reason, token held")
        << QStringLiteral("admin") << QString() << QByteArray(R"({"reason":"Closed"})");
    QTest::newRow("given reason, no token")
        << QString() << QStringLiteral("Replaced") << QByteArray(R"({"reason":"Replaced"})");
}

// The stop sent while a window closes: no client header and no cookies, even with a renewal
// cookie in the jar; a failure is ignored.
void TestSessionController::detachedStop()
{
    QFETCH(QString, token);
    QFETCH(QString, reason);
    QFETCH(QByteArray, body);

    CannedResponse signIn = CannedResponse::json(200, "{}");
    signIn.withHeader("Set-Cookie", "vt_refresh=abc; Path=/");
    m_server->setResponse("/api/auth/login", signIn);
    // The sign-in answer puts a renewal cookie in the client's jar, so the stop can be checked for
    // not sending it.
    QCOMPARE(testsupport::waitFor(m_api->send(QStringLiteral("/api/auth/login"), {}, {})).status,
             200);
    authorize();
    m_server->setResponse(stopPath, CannedResponse::json(500, "{}"));
    // Set after authorize(), so the stop shows it uses whichever token is current when it is sent.
    m_api->setAccessToken(token);
    if (reason.isNull())
        m_controller->stopOnClose();
    else
        m_controller->stopOnClose(reason);

    QTRY_COMPARE(m_server->answeredCount(stopPath), 1);
    const RecordedRequest sent = m_server->requests(stopPath).first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(body));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    // value_or turns a missing header into an empty array, matching the expectation for the
    // empty-token row.
    QCOMPARE(sent.header("Authorization").value_or(QByteArray()),
             token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8());
    QVERIFY(!sent.header("X-VeltraTeam-Client"));
    QVERIFY(!sent.header("Cookie"));
}

// A new ticket (another display, a reconnect) replaces the session: the one left is stopped
// once the new one is known, after what was recorded on it.
void TestSessionController::replacedSessionIsStopped()
{
    authorize();
    m_server->setResponse(eventsPath, CannedResponse::json(204, {}));
    m_server->setResponse(stopPath, CannedResponse::json(204, {}));
    m_server->setResponse(ticketPath, CannedResponse::json(200, ticketBody("vs-2")));
    // Recorded on "vs-1" before the new ticket is requested; the event must still be sent, and
    // sent once.
    m_controller->recordEvent("DisplayChanged");
    testsupport::waitFor(m_controller->requestTicket(QStringLiteral("d-2")));
    QCOMPARE(m_controller->currentSessionId(), "vs-2");

    QTRY_COMPARE(m_server->answeredCount(stopPath), 1);
    QCOMPARE(bodyOf(m_server->requests(stopPath).constFirst()),
             (QJsonObject{{"reason", "Closed"}}));
    // Only the old session is stopped, never the one that replaced it.
    QCOMPARE(m_server->requestCount("/api/viewing-sessions/vs-2/stop"), 0);
    QCOMPARE(m_server->requestCount(eventsPath), 1);
}

// An answer that a newer request made worthless still opened a session: it is stopped.
void TestSessionController::supersededTicketIsStopped()
{
    // Canned before the requests start so that the stop of "vs-old" gets an answer.
    m_server->setResponse("/api/viewing-sessions/vs-old/stop", CannedResponse::json(204, {}));
    m_server->script(ticketPath, {CannedResponse::json(200, ticketBody("vs-old"), true),
                                  CannedResponse::json(200, ticketBody("vs-new"))});
    QCoro::Task<> older = m_controller->requestTicket();
    QTRY_COMPARE(m_server->heldCount(ticketPath), 1);
    testsupport::waitFor(m_controller->requestTicket(QStringLiteral("d-2")));
    QCOMPARE(m_server->release(ticketPath), 1);
    testsupport::waitFor(std::move(older));

    // The late "vs-old" answer opened a session on the server, so the controller stops it while
    // keeping "vs-new".
    QTRY_COMPARE(m_server->answeredCount("/api/viewing-sessions/vs-old/stop"), 1);
    QCOMPARE(m_server->requestCount("/api/viewing-sessions/vs-new/stop"), 0);
    QCOMPARE(m_controller->currentSessionId(), "vs-new");
}

void TestSessionController::forgottenSessionIsNotStopped()
{
    authorize();
    // forgetSession drops the id without stopping it, so the next three calls have no session to
    // address.
    m_controller->forgetSession();
    m_controller->stop("Explicit");
    m_controller->stopOnClose();
    m_controller->recordEvent("FullScreenEntered");

    m_server->setResponse("/api/ping", CannedResponse::json(200, "{}"));
    // Round-trip barrier, as in stopOnce, before counting requests that must not exist.
    testsupport::waitFor(m_api->apiFetch("/api/ping"));
    QCOMPARE(m_server->requestCount(stopPath), 0);
    QCOMPARE(m_server->requestCount(eventsPath), 0);

    // A later ticket is a new session, stopped like the first.
    m_server->setResponse(ticketPath, CannedResponse::json(200, ticketBody("vs-2")));
    testsupport::waitFor(m_controller->requestTicket());
    m_controller->stopOnClose();
    QTRY_COMPARE(m_server->requestCount("/api/viewing-sessions/vs-2/stop"), 1);
}

void TestSessionController::events()
{
    // Sent before any session exists, it is dropped for good; the count of three requests below
    // shows it was not queued.
    m_controller->recordEvent("FullScreenEntered"); // no session yet
    authorize();
    m_server->setResponse(eventsPath, CannedResponse::json(204, {}));
    const QJsonObject metadata{{"displayId", "d-2"}, {"displayIndex", 1}, {"friendlyName", "Side"}};
    m_controller->recordEvent("DisplayChanged", metadata);
    m_controller->recordEvent("FullScreenExited");

    // Waits for both event answers before reading their bodies.
    QTRY_COMPARE(m_server->answeredCount(eventsPath), 2);
    const QList<RecordedRequest> sent = m_server->requests(eventsPath);
    QCOMPARE(bodyOf(sent.at(0)),
             (QJsonObject{{"eventType", "DisplayChanged"}, {"metadata", metadata}}));
    QCOMPARE(bodyOf(sent.at(1)),
             (QJsonObject{{"eventType", "FullScreenExited"}, {"metadata", QJsonValue::Null}}));
    QCOMPARE(m_server->requests().size(), 3); // the ticket and the two events
    QVERIFY(viewingWarnings.isEmpty());
}

void TestSessionController::eventFailureOnlyWarns_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("warning");

    // The warning ends with the service's message when one is given, and with "HTTP <status>" when
    // the body has none.
    QTest::newRow("service text")
        << 400 << QByteArray(R"({"message":"Unknown event type."})")
        << "Failed to log viewing session event ConnectionLost Unknown event type.";
    QTest::newRow("no text") << 500 << QByteArray()
                             << "Failed to log viewing session event ConnectionLost HTTP 500";
}

void TestSessionController::eventFailureOnlyWarns()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    authorize();
    m_server->setResponse(eventsPath, CannedResponse::json(status, body));
    // The old handler is saved first so the collector can forward other messages.
    previousHandler = qInstallMessageHandler(collectViewingWarnings);
    // Restores the handler on every exit, including a failed QTRY that returns early.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });

    m_controller->recordEvent("ConnectionLost", QJsonObject{{"reason", "manual reconnect"}});
    QTRY_COMPARE(viewingWarnings.size(), 1);
    QTEST(viewingWarnings.constFirst(), "warning");
    // A failed event only warns; the ticket state and the session stay as they were.
    QCOMPARE(m_controller->ticketState(), SessionController::TicketState::Authorized);
    QCOMPARE(m_controller->currentSessionId(), "vs-1");
}

void TestSessionController::qualityWithoutSession()
{
    // changeQuality throws a UserError through waitFor, without sending anything, when there is no
    // session.
    try {
        testsupport::waitFor(m_controller->changeQuality("Low"));
        QFAIL("the change went through without a session");
    } catch (const UserError &error) {
        QCOMPARE(error.message(), "Not streaming yet.");
    }
    QCOMPARE(m_server->requests().size(), 0);
}

void TestSessionController::qualityChanged()
{
    authorize();
    m_server->setResponse(
        qualityPath,
        CannedResponse::json(
            200, R"({"profile":"Low","maxWidth":1280,"maxHeight":720,"targetFps":15})"));
    // The returned quality is the one the server answered with, not the mode that was requested.
    const AppliedQuality applied = testsupport::waitFor(m_controller->changeQuality("Low"));
    QCOMPARE(applied, (AppliedQuality{"Low", 1280, 720, 15}));
    QCOMPARE(bodyOf(m_server->requests(qualityPath).constFirst()),
             (QJsonObject{{"qualityMode", "Low"}}));
    // The quality changes without a new ticket.
    QCOMPARE(m_server->requestCount(ticketPath), 1);
    QCOMPARE(m_controller->currentSessionId(), "vs-1");
}

void TestSessionController::qualityRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    // Rows show the message and error fields used as they are, and a fallback both for an answer
    // without text and for a 200 whose body is not a quality.
    const QString fallback = "Failed to change stream quality.";
    QTest::newRow("service text") << 403 << QByteArray(R"({"message":"Native is not allowed."})")
                                  << "Native is not allowed.";
    QTest::newRow("service error")
        << 400 << QByteArray(R"({"error":"invalid_quality"})") << "invalid_quality";
    QTest::newRow("no text") << 500 << QByteArray("{}") << fallback;
    QTest::newRow("answer not a quality") << 200 << QByteArray(R"({"ok":true})") << fallback;
}

void TestSessionController::qualityRefused()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    authorize();
    m_server->setResponse(qualityPath, CannedResponse::json(status, body));
    try {
        // QFAIL is reached only if the change does not throw.
        testsupport::waitFor(m_controller->changeQuality("Native"));
        QFAIL("the change did not fail");
    } catch (const UserError &error) {
        QTEST(error.message(), "error");
    }
}

// Runs with a core application only; the .moc include is needed because this Q_OBJECT class is
// declared in the .cpp.
QTEST_GUILESS_MAIN(TestSessionController)
#include "tst_session_controller.moc"

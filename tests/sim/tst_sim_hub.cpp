#include "sim_client.h"

#include "core/errors.h"
#include "core/hub/monitor_hub.h"
#include "core/hub_connection.h"
#include "core/sim_server.h"
#include "task_wait.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

using namespace sim;
using namespace std::chrono_literals;

namespace {

const QString blake = QStringLiteral("blake.rivera@northwind.example"); // Northwind
const QString dana = QStringLiteral("dana.okafor@contoso.example");     // Contoso, has MFA
const QString avery = QStringLiteral("avery.stone@northwind.example");  // no organisation

SimConfig testConfig(bool testHooks)
{
    SimConfig config;
    config.passwordIterations = 1000;
    config.testHooks = testHooks;
    return config;
}

QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

HubConnection::TokenFactory tokenOf(const QString &token)
{
    return [token] { return fixedToken(token); };
}

std::optional<QString> startError(HubConnection &connection)
{
    try {
        testsupport::waitFor(connection.start());
        return std::nullopt;
    } catch (const UserError &error) {
        return error.message();
    }
}

// A raw WebSocket on the hub, for what the console's client never sends.
struct RawSocket
{
    QWebSocket socket;
    QStringList frames;

    RawSocket()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { frames.append(text); });
    }
    bool open(const QUrl &url)
    {
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        socket.open(url);
        return QTest::qWaitFor([&] { return !connected.isEmpty() || !disconnected.isEmpty(); },
                               5000) &&
               !connected.isEmpty();
    }
};

} // namespace

class TestSimHub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void negotiateNeedsAnAdministrator_data();
    void negotiateNeedsAnAdministrator();
    void socketChecksTokenAndId_data();
    void socketChecksTokenAndId();
    void eventsReachTheOrganisation();
    void methods_data();
    void methods();
    void handshakeRefusals_data();
    void handshakeRefusals();
    void protocolErrorsCloseWithAnError();
    void keepAliveAndClientTimeout();
    void serverEndsConnections();

private:
    void startServer(bool testHooks);
    QString adminToken(const QString &email, const QString &password);
    QString organisationOf(const QString &token);
    std::unique_ptr<HubConnection> connectionFor(const QString &token);
    // Negotiates with the token and answers the WebSocket address for the connection.
    QUrl negotiatedSocketUrl(const QString &token);

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    QUrl m_hubUrl;
};

void TestSimHub::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimHub::init()
{
    startServer(false);
}

void TestSimHub::cleanup()
{
    m_client.reset();
    m_server.reset();
}

void TestSimHub::startServer(bool testHooks)
{
    m_client.reset();
    m_server = std::make_unique<SimServer>(testConfig(testHooks));
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_hubUrl = m_server->baseUrl();
    m_hubUrl.setPath(QStringLiteral("/hubs/monitor"));
}

QString TestSimHub::adminToken(const QString &email, const QString &password)
{
    const SimReply reply =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return reply.json.value(QStringLiteral("accessToken")).toString();
}

QString TestSimHub::organisationOf(const QString &token)
{
    return m_client->get(QStringLiteral("/api/administrators/me"), bearer(token))
        .json.value(QStringLiteral("organizationId"))
        .toString();
}

std::unique_ptr<HubConnection> TestSimHub::connectionFor(const QString &token)
{
    auto connection = std::make_unique<HubConnection>(m_hubUrl, tokenOf(token));
    HubConnection::Timing timing;
    timing.reconnectDelays = {0ms, 50ms};
    connection->setTiming(timing);
    return connection;
}

QUrl TestSimHub::negotiatedSocketUrl(const QString &token)
{
    const SimReply negotiated = m_client->post(
        QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), {}, bearer(token));
    QUrl url = m_hubUrl;
    url.setScheme(QStringLiteral("ws"));
    QUrlQuery query;
    query.addQueryItem("id", negotiated.json.value("connectionToken").toString());
    query.addQueryItem("access_token", token);
    url.setQuery(query);
    return url;
}

void TestSimHub::negotiateNeedsAnAdministrator_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");

    QTest::newRow("administrator") << "blake" << 200;
    QTest::newRow("no token") << "" << 401;
    QTest::newRow("forged token") << "forged" << 401;
    QTest::newRow("employee token") << "employee" << 401;
}

void TestSimHub::negotiateNeedsAnAdministrator()
{
    QFETCH(QString, who);
    QFETCH(int, status);

    QString token;
    if (who == "blake")
        token = adminToken(blake, "AdminDemo-1");
    else if (who == "forged")
        token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl";
    else if (who == "employee")
        token =
            m_client
                ->post("/api/employee/auth/login", {{"email", "jordan.rivera@northwind.example"},
                                                    {"password", "EmployeeDemo-1"}})
                .json.value("accessToken")
                .toString();
    const SimReply reply = m_client->post("/hubs/monitor/negotiate?negotiateVersion=1", {},
                                          token.isEmpty() ? HeaderList{} : bearer(token));
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QVERIFY(!reply.message().isEmpty());
        return;
    }
    QCOMPARE(reply.json.value("negotiateVersion").toInt(), 1);
    QVERIFY(!reply.json.value("connectionId").toString().isEmpty());
    QVERIFY(!reply.json.value("connectionToken").toString().isEmpty());
    QVERIFY(reply.json.value("connectionToken") != reply.json.value("connectionId"));
    QCOMPARE(
        reply.json.value("availableTransports").toArray().first().toObject().value("transport"),
        "WebSockets");

    // Version 0: the id is all there is.
    const SimReply old = m_client->post("/hubs/monitor/negotiate", {}, bearer(token));
    QCOMPARE(old.json.value("negotiateVersion").toInt(), 0);
    QVERIFY(!old.json.contains("connectionToken"));
}

void TestSimHub::socketChecksTokenAndId_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("refusal"); // empty: the connection stays open

    QTest::newRow("token in the query") << "query"
                                        << "";
    QTest::newRow("token in the header") << "header"
                                         << "";
    QTest::newRow("no token") << "none"
                              << "Sign in to continue.";
    QTest::newRow("another administrator's token") << "other"
                                                   << "The connection belongs to someone else.";
    QTest::newRow("unknown id") << "unknown id"
                                << "No connection with that ID.";
    QTest::newRow("id used twice") << "twice"
                                   << "No connection with that ID.";
}

void TestSimHub::socketChecksTokenAndId()
{
    QFETCH(QString, variant);
    QFETCH(QString, refusal);

    const QString token = adminToken(blake, "AdminDemo-1");
    QUrl url = negotiatedSocketUrl(token);
    QUrlQuery query(url);
    QNetworkRequest request;
    if (variant == "none" || variant == "header" || variant == "other")
        query.removeQueryItem("access_token");
    if (variant == "header")
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (variant == "other")
        query.addQueryItem("access_token", adminToken(avery, "SuperDemo-1"));
    if (variant == "unknown id") {
        query.removeQueryItem("id");
        query.addQueryItem("id", "not-negotiated");
    }
    url.setQuery(query);
    request.setUrl(url);
    if (variant == "twice") {
        RawSocket first;
        QVERIFY(first.open(url));
    }

    // A refused socket opens and is closed at once with the reason.
    QWebSocket socket;
    QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
    socket.open(request);
    if (refusal.isEmpty()) {
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        QTest::qWait(50);
        QCOMPARE(disconnected.size(), 0);
    } else {
        QTRY_COMPARE(disconnected.size(), 1);
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(socket.closeReason(), refusal);
    }
}

void TestSimHub::eventsReachTheOrganisation()
{
    const QString northwindToken = adminToken(blake, "AdminDemo-1");
    const QString superToken = adminToken(avery, "SuperDemo-1");
    const QString northwind = organisationOf(northwindToken);
    QVERIFY(!northwind.isEmpty());

    auto northwindHub = connectionFor(northwindToken);
    auto superHub = connectionFor(superToken);
    QList<QJsonArray> northwindEvents;
    QList<QJsonArray> superEvents;
    northwindHub->on("VmStatusChanged", [&](const QJsonArray &a) { northwindEvents.append(a); });
    northwindHub->on("BreakChanged", [&](const QJsonArray &a) { northwindEvents.append(a); });
    superHub->on("VmStatusChanged", [&](const QJsonArray &a) { superEvents.append(a); });
    QCOMPARE(startError(*northwindHub), std::nullopt);
    QCOMPARE(startError(*superHub), std::nullopt);
    QTRY_COMPARE(m_server->hub().connectionCount(), 2);

    const QJsonObject change{
        {"id", "vm-1"}, {"status", "Online"}, {"lastSeenUtc", "2026-12-16T13:00:00.000Z"}};
    QCOMPARE(m_server->hub().publishVmStatusChanged(northwind, change), 2);
    QCOMPARE(m_server->hub().publishVmStatusChanged("some-other-organisation", change), 1);
    const QJsonObject breakEvent{{"kind", "Started"},
                                 {"virtualMachineId", "vm-1"},
                                 {"who", "Jordan Rivera"},
                                 {"startedUtc", "2026-12-16T13:00:00.000Z"},
                                 {"plannedDurationSeconds", 900},
                                 {"elapsedSeconds", 0}};
    QCOMPARE(m_server->hub().publishBreakChanged(northwind, breakEvent), 2);

    QTRY_COMPARE(northwindEvents.size(), 2);
    QCOMPARE(northwindEvents.at(0), QJsonArray{change});
    QCOMPARE(northwindEvents.at(1), QJsonArray{breakEvent});
    QTRY_COMPARE(superEvents.size(), 2); // every organisation's status changes

    northwindHub->stop();
    QTRY_COMPARE(m_server->hub().connectionCount(), 1);
}

void TestSimHub::methods_data()
{
    QTest::addColumn<bool>("testHooks");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QJsonArray>("arguments");
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<QString>("error");

    QTest::newRow("Ping with test hooks")
        << true << "Ping" << QJsonArray{"hello"} << QJsonValue("hello") << QString();
    QTest::newRow("names compare without case")
        << true << "ping" << QJsonArray{7} << QJsonValue(7) << QString();
    QTest::newRow("wrong argument count")
        << true << "Ping" << QJsonArray{} << QJsonValue()
        << "Failed to invoke 'Ping' due to an error on the server.";
    QTest::newRow("Ping without test hooks")
        << false << "Ping" << QJsonArray{"hello"} << QJsonValue()
        << "Failed to invoke 'Ping' due to an error on the server. HubException: Method does "
           "not exist.";
    QTest::newRow("unknown method")
        << false << "StartRecording" << QJsonArray{"s", "t"} << QJsonValue()
        << "Failed to invoke 'StartRecording' due to an error on the server. HubException: "
           "Method does not exist.";
}

void TestSimHub::methods()
{
    QFETCH(bool, testHooks);
    QFETCH(QString, target);
    QFETCH(QJsonArray, arguments);
    QFETCH(QJsonValue, result);
    QFETCH(QString, error);

    startServer(testHooks);
    auto connection = connectionFor(adminToken(blake, "AdminDemo-1"));
    QCOMPARE(startError(*connection), std::nullopt);
    try {
        const QJsonValue value = testsupport::waitFor(connection->invoke(target, arguments));
        QVERIFY2(error.isEmpty(), "the call should have failed");
        QCOMPARE(value, result);
    } catch (const UserError &e) {
        QCOMPARE(e.message(), error);
    }
    // A failed call leaves the connection as it was.
    QCOMPARE(connection->state(), HubConnection::State::Connected);
}

void TestSimHub::handshakeRefusals_data()
{
    QTest::addColumn<QByteArray>("handshake");
    QTest::addColumn<QString>("answer");

    QTest::newRow("accepted") << QByteArray(R"({"protocol":"json","version":1})")
                              << QString("{}\x1e");
    QTest::newRow("other protocol")
        << QByteArray(R"({"protocol":"messagepack","version":1})")
        << QString("{\"error\":\"The protocol 'messagepack' is not supported.\"}\x1e");
    QTest::newRow("other version")
        << QByteArray(R"({"protocol":"json","version":2})")
        << QString("{\"error\":\"The server does not support version 2 of the 'json' "
                   "protocol.\"}\x1e");
    QTest::newRow("not a handshake") << QByteArray("hello")
                                     << QString("{\"error\":\"The handshake request is not "
                                                "valid.\"}\x1e");
}

void TestSimHub::handshakeRefusals()
{
    QFETCH(QByteArray, handshake);
    QFETCH(QString, answer);

    RawSocket raw;
    QVERIFY(raw.open(negotiatedSocketUrl(adminToken(blake, "AdminDemo-1"))));
    raw.socket.sendTextMessage(QString::fromUtf8(handshake + '\x1e'));
    QTRY_COMPARE(raw.frames.size(), 1);
    QCOMPARE(raw.frames.first(), answer);
    if (answer != "{}\x1e")
        QTRY_COMPARE(raw.socket.state(), QAbstractSocket::UnconnectedState);
}

void TestSimHub::protocolErrorsCloseWithAnError()
{
    const QString token = adminToken(blake, "AdminDemo-1");
    for (const QByteArray &bad : {QByteArray("{nonsense"), QByteArray("{\"type\":42}"),
                                  QByteArray("{\"type\":1,\"target\":3}")}) {
        RawSocket raw;
        QVERIFY(raw.open(negotiatedSocketUrl(token)));
        raw.socket.sendTextMessage("{\"protocol\":\"json\",\"version\":1}\x1e");
        QTRY_COMPARE(raw.frames.size(), 1);
        raw.socket.sendTextMessage(QString::fromUtf8(bad + '\x1e'));
        QTRY_COMPARE(raw.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(raw.frames.last(), "{\"allowReconnect\":true,\"error\":\"Connection closed with "
                                    "an error.\",\"type\":7}\x1e");
    }
    QTRY_COMPARE(m_server->hub().connectionCount(), 0);

    // A plain GET of the hub is not a connection.
    QCOMPARE(m_client->get("/hubs/monitor", bearer(token)).status, 400);
}

void TestSimHub::keepAliveAndClientTimeout()
{
    MonitorHub::Timing timing;
    timing.keepAliveInterval = 40ms;
    timing.clientTimeout = 300ms;
    m_server->hub().setTiming(timing);

    RawSocket raw;
    QVERIFY(raw.open(negotiatedSocketUrl(adminToken(blake, "AdminDemo-1"))));
    raw.socket.sendTextMessage("{\"protocol\":\"json\",\"version\":1}\x1e");
    QTRY_VERIFY(raw.frames.size() >= 3);
    QCOMPARE(raw.frames.at(1), "{\"type\":6}\x1e");
    // The server's pings do not keep the client's side alive: a silent client is dropped.
    QTRY_COMPARE(raw.socket.state(), QAbstractSocket::UnconnectedState);

    // The console's client pings often enough to stay.
    auto connection = connectionFor(adminToken(blake, "AdminDemo-1"));
    HubConnection::Timing clientTiming = connection->timing();
    clientTiming.keepAliveInterval = 100ms;
    connection->setTiming(clientTiming);
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QCOMPARE(startError(*connection), std::nullopt);
    QTest::qWait(700);
    QCOMPARE(reconnecting.size(), 0);
    QCOMPARE(m_server->hub().connectionCount(), 1);
}

void TestSimHub::serverEndsConnections()
{
    auto connection = connectionFor(adminToken(blake, "AdminDemo-1"));
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    QCOMPARE(startError(*connection), std::nullopt);
    const QString firstId = connection->connectionId();

    // A dropped network: the client comes back on a new connection.
    QCOMPARE(m_server->hub().dropAll(), 1);
    QTRY_COMPARE(reconnected.size(), 1);
    QVERIFY(connection->connectionId() != firstId);
    QTRY_COMPARE(m_server->hub().connectionCount(), 1);

    // A close with an error and no leave to reconnect ends it for good.
    QCOMPARE(m_server->hub().closeAll("Shutting down.", false), 1);
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(),
             "The live service closed the connection: Shutting down.");
    QTRY_COMPARE(m_server->hub().connectionCount(), 0);
}

QTEST_GUILESS_MAIN(TestSimHub)
#include "tst_sim_hub.moc"

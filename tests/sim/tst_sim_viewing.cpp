/*
 * Drives an in-process simulated monitoring server through its HTTP API and its SignalR-style
 * monitor hub to test live viewing: stream tickets, permissions, quality profiles, session
 * lifetime, chat, microphone calls, presence, STUN and the synthetic desktop. `init` starts a
 * fresh server for every test function and every data row, and installs a media factory that
 * builds `FakeMedia` objects which record into the shared `MediaLog`. Tests get tokens through
 * `login`, machine ids through `vmId` and tickets through `ticket`. They then open hub connections
 * with `console` or `joined` and check the hub events each `Console` collected. Both caches and
 * the media log are cleared in `init`, so nothing carries over between rows.
 */
#include "sim_client.h"

#include "areas/administrators/admin_access.h"
#include "areas/fleet/fleet_simulation.h"
#include "areas/shell/service_settings.h"
#include "areas/viewing/agent_media.h"
#include "areas/viewing/stun_responder.h"
#include "areas/viewing/synthetic_desktop.h"
#include "areas/viewing/viewing_agents.h"
#include "areas/viewing/viewing_sessions.h"
#include "core/db/database.h"
#include "core/errors.h"
#include "core/hub/monitor_hub.h"
#include "core/hub_connection.h"
#include "core/sim_clock.h"
#include "core/sim_server.h"
#include "task_wait.h"

#include <QImage>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

using namespace sim;
using namespace std::chrono_literals;

namespace {

// Three seeded accounts; their roles decide what each ticket may grant in the data-driven tests.
const QString avery = QStringLiteral("avery.stone@northwind.example");  // Super Administrator
const QString blake = QStringLiteral("blake.rivera@northwind.example"); // Northwind
const QString casey = QStringLiteral("casey.lin@northwind.example");    // Read-Only Monitor

// Any address other than the first two gets the third password, so only the three seeded accounts
// are meant to be passed here.
QString passwordOf(const QString &email)
{
    if (email == avery)
        return QStringLiteral("SuperDemo-1");
    if (email == blake)
        return QStringLiteral("AdminDemo-1");
    return QStringLiteral("MonitorDemo-1");
}

// What the fake medias were asked, shared by all of one test.
struct MediaLog
{
    // Counts factory calls and `close()` calls across every fake media of the test, so a test can
    // check that a stop closed the media exactly once.
    int created = 0;
    int closed = 0;
    // Each `AgentMedia::Config` the server handed to the factory, in creation order; `last()` is
    // the most recent session's media setup.
    QList<AgentMedia::Config> configs;
    QStringList offers;
    QStringList remoteCandidates;
    // One `{maxWidth, maxHeight, targetFps}` triple per `applyQuality` call.
    QList<QList<int>> qualities;
    // Guarded pointer, so it becomes null once the server destroys that media instead of dangling.
    QPointer<AgentMedia> last;
};

// The one local candidate every fake media offers; tests compare the `IceCandidate` event's
// arguments against this exact text.
const QString agentCandidate = QStringLiteral(
    R"({"candidate":"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host","sdpMid":"0","sdpMLineIndex":0})");

// Answers an offer at once and offers one candidate of its own.
class FakeMedia : public AgentMedia
{
public:
    // Keeps a reference to the log, which must outlive the media; the log is the test object's
    // `m_media`, which lives longer than the server that owns the medias.
    explicit FakeMedia(MediaLog &log)
        : m_log(log)
    {}
    // Emits the answer before the candidate, both synchronously, so a console sees `Answer` then
    // `IceCandidate` in that order.
    void handleOffer(const QString &sdp) override
    {
        m_log.offers << sdp;
        emit answerReady(QStringLiteral("answer to ") + sdp);
        emit localCandidate(agentCandidate);
    }
    void addRemoteCandidate(const QString &candidateJson) override
    {
        m_log.remoteCandidates << candidateJson;
    }
    void applyQuality(int maxWidth, int maxHeight, int targetFps) override
    {
        m_log.qualities << QList<int>{maxWidth, maxHeight, targetFps};
    }
    // Only counts; it emits nothing, so any `SessionEnded` a console sees comes from the server.
    void close() override { ++m_log.closed; }
    // Test-only entry, not an override: it makes the fake media behave as if the browser had sent
    // an input message over the data channel.
    void sendInput(const QJsonObject &message) { emit inputMessage(message); }

private:
    MediaLog &m_log;
};

// Coroutine that completes at once with the given token, matching the asynchronous token provider
// that `HubConnection` expects.
QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

// One console hub connection with every viewing event it received, in order.
struct Console
{
    // Owned here, so the handlers in `console` may capture a raw pointer to this `Console`; the
    // hub and its handlers cannot outlive it.
    std::unique_ptr<HubConnection> hub;
    // Filled only for the targets registered in `console`; other hub messages are not recorded.
    QList<QPair<QString, QJsonArray>> events;

    QStringList targets() const
    {
        QStringList list;
        for (const auto &e : events)
            list << e.first;
        return list;
    }
    // Returns the arguments of the first event with that target, or an empty array if none
    // arrived; later events of the same target are ignored.
    QJsonArray argumentsOf(const QString &target) const
    {
        for (const auto &e : events) {
            if (e.first == target)
                return e.second;
        }
        return {};
    }
    // The call's result, or its error text.
    QString call(const QString &method, const QJsonArray &arguments)
    {
        try {
            testsupport::waitFor(hub->invoke(method, arguments));
            return QStringLiteral("ok");
        } catch (const UserError &error) {
            return error.message();
        }
    }
};

// Result of one stream-ticket request: the HTTP status, the body and the error message for
// refusals.
struct Ticket
{
    int status = 0;
    QJsonObject json;
    QString message;
    QString id() const { return json.value("viewingSessionId").toString(); }
    QString token() const { return json.value("token").toString(); }
};

// Turns the ticket's permission flags into a space-separated list in a fixed order. Example: audio
// and chat true, the rest false gives "audio chat"; no flag gives "view".
QString permissionText(const QJsonObject &ticket)
{
    QStringList parts;
    if (ticket.value("audioPermitted").toBool())
        parts << "audio";
    if (ticket.value("remoteControlPermitted").toBool())
        parts << "control";
    if (ticket.value("twoWayChat").toBool())
        parts << "chat";
    if (ticket.value("microphonePermitted").toBool())
        parts << "microphone";
    return parts.isEmpty() ? QStringLiteral("view") : parts.join(' ');
}

} // namespace

// Each private slot is a test function run by QtTest; every `_data` slot supplies rows to the slot
// of the same name, with `init` and `cleanup` around each row.
class TestSimViewing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ticketAuthorisation_data();
    void ticketAuthorisation();
    void permissionsFollowPolicyAndConsent_data();
    void permissionsFollowPolicyAndConsent();
    void qualityMapping_data();
    void qualityMapping();
    void qualityChangeReachesTheAgent();
    void stopIsIdempotentAndClosesTheMedia();
    void eventsAreRecorded_data();
    void eventsAreRecorded();
    void joinNeedsTheTicketToken();
    void offerAndCandidatesStayWithTheSession();
    void offerWithoutMediaFactoryFails();
    void inputReachesTheDesktop();
    void chatRoundTrip();
    void calls_data();
    void calls();
    void sessionEndedWhenTheServiceEndsIt_data();
    void sessionEndedWhenTheServiceEndsIt();
    void theFleetSimulationLeavesAWatchedMachineOnline();
    void presenceCountsViewers();
    void abandonedSessionsEnd();
    void stunAnswersBindingRequests();
    void desktopPointerFollowsInput();

private:
    QString login(const QString &email);
    QString vmId(const QString &code);
    Ticket ticket(const QString &token, const QString &vmId, const QJsonObject &body = {});
    std::unique_ptr<Console> console(const QString &token);
    // A ticket for the machine, joined on a new connection.
    std::pair<Ticket, std::unique_ptr<Console>> joined(const QString &email, const QString &code);
    FakeMedia *lastMedia() { return static_cast<FakeMedia *>(m_media.last.data()); }

    // The client is built from the server's URL, so `cleanup` resets it first.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    MediaLog m_media;
    // Access token per email, filled lazily by `login`.
    QHash<QString, QString> m_tokens;
    // Machine code to machine id, filled on first use by `vmId`.
    QHash<QString, QString> m_vmIds;
};

void TestSimViewing::initTestCase()
{
    // Silences the server's info-level logging so test output stays readable.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimViewing::init()
{
    SimConfig config;
    // A low iteration count keeps the password hashing done by each login short.
    config.passwordIterations = 1000;
    config.testHooks = true;
    config.fleetPace = FleetPace::Busy; // every machine's status moves within a few steps
    m_server = std::make_unique<SimServer>(config);
    // Port 0 lets the system choose a free port; the check fails the test if listening failed.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    // Cleared before the factory is installed, so counts and configs start from zero for every
    // test row.
    m_media = {};
    // Every media the server asks for is a `FakeMedia` recorded in `m_media`; tests that need no
    // media can replace this factory with an empty one.
    m_server->setAgentMediaFactory([this](const AgentMedia::Config &mediaConfig) {
        ++m_media.created;
        m_media.configs << mediaConfig;
        auto media = std::make_unique<FakeMedia>(m_media);
        m_media.last = media.get();
        return media;
    });
    ViewingAgents::Timing timing;
    // Short delays keep the employee's chat reply and the call answer within `QTRY_*` waiting
    // time.
    timing.chatReplyMs = 20;
    timing.callAnswerMs = 20;
    m_server->viewingAgents().setTiming(timing);
    m_tokens.clear();
    m_vmIds.clear();
}

void TestSimViewing::cleanup()
{
    // Client before server, because the client talks to the server's URL.
    m_client.reset();
    m_server.reset();
}

QString TestSimViewing::login(const QString &email)
{
    // Only the first request for an email logs in; later calls reuse the cached token. If a login
    // fails, the empty token is cached as well.
    if (!m_tokens.contains(email)) {
        const SimReply reply =
            m_client->post("/api/auth/login", {{"email", email}, {"password", passwordOf(email)}});
        m_tokens.insert(email, reply.json.value("accessToken").toString());
    }
    return m_tokens.value(email);
}

QString TestSimViewing::vmId(const QString &code)
{
    // One listing of up to 200 machines, made with the Super Administrator's token, fills the
    // whole map; the token is used so machines of every organisation are visible.
    if (m_vmIds.isEmpty()) {
        const SimReply reply = m_client->get("/api/vms?pageSize=200", bearer(login(avery)));
        for (const QJsonValue &vm : reply.json.value("items").toArray())
            m_vmIds.insert(vm["vmCode"].toString(), vm["id"].toString());
    }
    // An unknown code comes back unchanged, so a row such as "no-such-vm" sends that text as the
    // id and gets the server's 404.
    return m_vmIds.value(code, code);
}

Ticket TestSimViewing::ticket(const QString &token, const QString &id, const QJsonObject &body)
{
    const SimReply reply =
        m_client->post(QStringLiteral("/api/vms/%1/stream-ticket").arg(id), body, bearer(token));
    // Even failed requests become a `Ticket`, so rows can compare status and message.
    return {reply.status, reply.json, reply.message()};
}

std::unique_ptr<Console> TestSimViewing::console(const QString &token)
{
    QUrl url = m_server->baseUrl();
    url.setPath("/hubs/monitor");
    auto c = std::make_unique<Console>();
    // The hub asks for its token through the provider; here it is always the fixed token of the
    // account.
    c->hub = std::make_unique<HubConnection>(url, [token] { return fixedToken(token); });
    HubConnection::Timing timing;
    // No reconnect delays are set. Tests that stop a hub come back by opening a new console rather
    // than relying on the old connection.
    timing.reconnectDelays = {};
    c->hub->setTiming(timing);
    // Handlers are registered before `start()`, so no event sent right after connecting is missed.
    for (const char *target :
         {"Answer", "IceCandidate", "SessionEnded", "ChatMessage", "MicCallAccepted",
          "MicCallDeclined", "MicCallEnded", "MicCallMuteChanged"}) {
        const QString name = QString::fromLatin1(target);
        // Raw pointer captured instead of the `unique_ptr`, which is moved to the caller when this
        // function returns.
        Console *raw = c.get();
        c->hub->on(name, [raw, name](const QJsonArray &arguments) {
            raw->events.append({name, arguments});
        });
    }
    // Blocks until the connection is up, so the caller can invoke methods immediately.
    testsupport::waitFor(c->hub->start());
    return c;
}

std::pair<Ticket, std::unique_ptr<Console>> TestSimViewing::joined(const QString &email,
                                                                   const QString &code)
{
    // Ticket and connection use the same account, because a session can only be joined by the
    // administrator it was issued to.
    const Ticket t = ticket(login(email), vmId(code));
    auto c = console(login(email));
    const QString result = c->call("JoinViewingSession", {t.id(), t.token()});
    // A failed join only warns; the test's later checks then fail with the ticket's status and
    // message in the log.
    if (result != "ok")
        qWarning() << "join failed:" << t.status << t.message << result;
    return {t, std::move(c)};
}

void TestSimViewing::ticketAuthorisation_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("vm");
    QTest::addColumn<QJsonObject>("body");
    // Space-separated tab names whose access level is set to None for the `blake` account before
    // the ticket is requested.
    QTest::addColumn<QString>("tabsNone"); // tabs set to None for Blake first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // permissions, or the refusal's message

    const QJsonObject none;
    QTest::newRow("Super Administrator, machine that allows everything")
        << avery << "VM-0041" << none << "" << 200 << "audio control chat microphone";
    QTest::newRow("administrator of the organisation")
        << blake << "VM-0041" << none << "" << 200 << "audio control chat microphone";
    QTest::newRow("Read-Only Monitor watches only")
        << casey << "VM-0041" << none << "" << 200 << "view";
    QTest::newRow("employee granted audio only")
        << blake << "VM-0043" << none << "" << 200 << "audio chat";
    QTest::newRow("consent the agent reported for an account-less user")
        << avery << "VM-0045" << none << "" << 200 << "control chat";
    QTest::newRow("offline VM") << blake << "VM-0044" << none << "" << 409
                                << "VM is not connected.";
    QTest::newRow("unknown VM") << blake << "no-such-vm" << none << "" << 404
                                << "Virtual machine not found.";
    // A machine in another organisation gets the same 404 and message as a machine that does not
    // exist.
    QTest::newRow("another organisation's VM")
        << blake << "VM-0045" << none << "" << 404 << "Virtual machine not found.";
    QTest::newRow("unknown quality mode")
        << blake << "VM-0041" << QJsonObject{{"qualityMode", "Ultra"}} << "" << 400
        << "Unknown quality mode. Use one of: Thumbnail, Low, Balanced, High, Native.";
    // Mode names are matched case-sensitively: "high" is refused although "High" is valid.
    QTest::newRow("quality mode in the wrong case")
        << blake << "VM-0041" << QJsonObject{{"qualityMode", "high"}} << "" << 400
        << "Unknown quality mode. Use one of: Thumbnail, Low, Balanced, High, Native.";
    QTest::newRow("display of another VM")
        << blake << "VM-0041" << QJsonObject{{"displayId", "not-a-display"}} << "" << 400
        << "That display is not one of this VM's displays.";
    // Live viewing is refused only when both the live wall and the machine list tabs are None; the
    // next row shows that the machine list alone still allows it.
    QTest::newRow("live wall and machine list both None")
        << blake << "VM-0041" << none << "LiveMonitoring VirtualMachines" << 403
        << "Your access does not include live viewing.";
    QTest::newRow("machine list still open")
        << blake << "VM-0041" << none << "LiveMonitoring" << 200 << "audio control chat microphone";
}

void TestSimViewing::ticketAuthorisation()
{
    QFETCH(QString, who);
    QFETCH(QString, vm);
    QFETCH(QJsonObject, body);
    QFETCH(QString, tabsNone);
    QFETCH(int, status);
    QFETCH(QString, expected);

    // Access levels are written straight into the database through `AdminAccessStore`, using the
    // id that `/api/administrators/me` reports.
    if (!tabsNone.isEmpty()) {
        const auto me = m_client->get("/api/administrators/me", bearer(login(blake)));
        for (const QString &tab : tabsNone.split(' '))
            AdminAccessStore(m_server->database())
                .setTabLevel(me.json.value("id").toString(), tab, "None");
    }
    const Ticket t = ticket(login(who), vmId(vm), body);
    QCOMPARE(t.status, status);
    if (status != 200) {
        QCOMPARE(t.message, expected);
        return;
    }
    // Checked only on success: the granted permissions, a non-empty session id and a join token of
    // at least 32 characters.
    QCOMPARE(permissionText(t.json), expected);
    QVERIFY(!t.id().isEmpty());
    QVERIFY(t.token().size() >= 32);
    const QJsonArray ice = t.json.value("iceServers").toArray();
    // Exactly one ICE server, the simulator's own STUN responder on the loopback address.
    QCOMPARE(ice.size(), 1);
    QVERIFY(ice.first()["urls"].toString().startsWith("stun:127.0.0.1:"));

    // Two tickets are two sessions with tokens of their own.
    const Ticket again = ticket(login(who), vmId(vm), body);
    QVERIFY(again.id() != t.id());
    QVERIFY(again.token() != t.token());
}

void TestSimViewing::permissionsFollowPolicyAndConsent_data()
{
    QTest::addColumn<QString>("policy");   // of audio, control, chat, microphone
    QTest::addColumn<QString>("consents"); // of audio, control, microphone
    QTest::addColumn<bool>("signedOff");
    QTest::addColumn<QString>("expected");

    QTest::newRow("everything") << "audio control chat microphone"
                                << "audio control microphone" << true
                                << "audio control chat microphone";
    QTest::newRow("no legal sign-off: no microphone")
        << "audio control chat microphone"
        << "audio control microphone" << false << "audio control chat";
    QTest::newRow("policy without consents: chat only") << "audio control chat microphone"
                                                        << "" << true << "chat";
    QTest::newRow("consents without policy: nothing")
        << ""
        << "audio control microphone" << true << "view";
    QTest::newRow("microphone consent does not open audio") << "audio microphone"
                                                            << "microphone" << true << "microphone";
    QTest::newRow("control needs its own consent") << "control"
                                                   << "audio" << true << "view";
}

void TestSimViewing::permissionsFollowPolicyAndConsent()
{
    QFETCH(QString, policy);
    QFETCH(QString, consents);
    QFETCH(bool, signedOff);
    QFETCH(QString, expected);

    // Every row uses VM-0041 and the `blake` account; only the policy, the consent times and the
    // sign-off flag change.
    const QString id = vmId("VM-0041");
    Database &db = m_server->database();
    // The policy flags are passed in the order audio, control, chat, microphone.
    ViewingSessionStore(db).setPolicy(id,
                                      {policy.contains("audio"), policy.contains("control"),
                                       policy.contains("chat"), policy.contains("microphone")},
                                      m_server->clock().now());
    // A granted consent is stored as the current time in ISO UTC form; a missing one is a null
    // `QVariant`, written as NULL.
    const auto granted = [&](const char *what) {
        return consents.contains(what) ? QVariant(isoUtc(m_server->clock().now())) : QVariant();
    };
    db.exec("UPDATE employees SET audio_consent_utc = ?, remote_control_consent_utc = ?, "
            "microphone_consent_utc = ? WHERE virtual_machine_id = ?",
            {granted("audio"), granted("control"), granted("microphone"), id});
    // The microphone also needs this service-wide flag: the "no legal sign-off" row keeps every
    // other grant and loses only the microphone.
    ServiceSettingsStore(db).setFlag(settings::microphoneLegalSignOff, signedOff);

    const Ticket t = ticket(login(blake), id);
    QCOMPARE(t.status, 200);
    // Across the rows a permission needs both policy and consent, chat needs policy only, and the
    // microphone also needs the sign-off. In "microphone consent does not open audio", audio is in
    // the policy but lacks its consent, so only "microphone" is granted.
    QCOMPARE(permissionText(t.json), expected);
}

void TestSimViewing::qualityMapping_data()
{
    QTest::addColumn<QJsonValue>("mode");
    QTest::addColumn<QString>("defaultSetting");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");

    // An empty setting leaves the service default, which is Balanced: 1280x720 at 15 fps.
    QTest::newRow("none: the service default") << QJsonValue() << ""
                                               << "Balanced" << 1280 << 720 << 15;
    QTest::newRow("none: the setting") << QJsonValue() << "High"
                                       << "High" << 1920 << 1080 << 30;
    // A setting that names no profile falls back to Balanced instead of failing the ticket.
    QTest::newRow("none: a broken setting") << QJsonValue() << "Sharp"
                                            << "Balanced" << 1280 << 720 << 15;
    // An explicit mode wins over the service setting: High is configured, but the ticket asks for
    // Thumbnail.
    QTest::newRow("Thumbnail") << QJsonValue("Thumbnail") << "High"
                               << "Thumbnail" << 480 << 270 << 5;
    QTest::newRow("Low") << QJsonValue("Low") << ""
                         << "Low" << 854 << 480 << 10;
    QTest::newRow("Balanced") << QJsonValue("Balanced") << ""
                              << "Balanced" << 1280 << 720 << 15;
    QTest::newRow("High") << QJsonValue("High") << ""
                          << "High" << 1920 << 1080 << 30;
    // Native reports 0 for both limits.
    QTest::newRow("Native") << QJsonValue("Native") << ""
                            << "Native" << 0 << 0 << 30;
}

void TestSimViewing::qualityMapping()
{
    QFETCH(QJsonValue, mode);
    QFETCH(QString, defaultSetting);

    // The setting is written only for rows that name one; the other rows run on the untouched
    // setting of the fresh server.
    if (!defaultSetting.isEmpty())
        ServiceSettingsStore(m_server->database())
            .setValue(settings::streamingDefaultQuality, defaultSetting);
    // A null `displayId`, the same as choosing no particular display.
    QJsonObject body{{"displayId", QJsonValue::Null}};
    // If no mode is given, `qualityMode` is still sent, as JSON null.
    body.insert("qualityMode", mode.isUndefined() ? QJsonValue(QJsonValue::Null) : mode);
    const Ticket t = ticket(login(blake), vmId("VM-0041"), body);
    QCOMPARE(t.status, 200);
    const QJsonObject applied = t.json.value("appliedQuality").toObject();
    // `QTEST` compares each value against the column of the same name in the current row.
    QTEST(applied.value("profile").toString(), "profile");
    QTEST(applied.value("maxWidth").toInt(), "width");
    QTEST(applied.value("maxHeight").toInt(), "height");
    QTEST(applied.value("targetFps").toInt(), "fps");
}

void TestSimViewing::qualityChangeReachesTheAgent()
{
    // VM-0042 has two displays: all of them side by side, or the chosen one.
    const SimReply vms = m_client->get("/api/vms?pageSize=200", bearer(login(blake)));
    QJsonArray displays;
    for (const QJsonValue &vm : vms.json.value("items").toArray()) {
        // The displays are read from the machine listing, so the expected sizes do not depend on
        // hard-coded values for the second display.
        if (vm["vmCode"] == "VM-0042")
            displays = vm["displays"].toArray();
    }
    QCOMPARE(displays.size(), 2);
    const QJsonObject second = displays[1].toObject();
    const QSize secondSize(second["width"].toInt(), second["height"].toInt());

    // A join alone creates no media; the first `SendOffer` makes the server call the factory.
    auto [t, c] = joined(blake, "VM-0042");
    QCOMPARE(c->call("SendOffer", {t.id(), "offer-1"}), "ok");
    QCOMPARE(m_media.configs.size(), 1);
    const AgentMedia::Config config = m_media.configs.first();
    // With no display chosen, the displays are placed side by side: the widths add up and the
    // height is the taller of the two. With a first display of 1920x1080 and a second of
    // 1280x1024, for example, this gives 3840 wide and 1080 high.
    QCOMPARE(config.screenSize, QSize(1920 + secondSize.width(), qMax(1080, secondSize.height())));
    // No mode in the ticket, so Balanced applies and caps the width at 1280 and the rate at 15
    // fps.
    QCOMPARE(config.maxWidth, 1280);
    QCOMPARE(config.targetFps, 15);
    // Full permissions on this machine appear in the media config as system audio, accepting talk
    // and remote control, and the config carries a desktop.
    QVERIFY(config.systemAudio && config.acceptsTalk && config.remoteControl);
    QVERIFY(config.desktop);

    const QString path = QStringLiteral("/api/viewing-sessions/%1/quality").arg(t.id());
    const SimReply changed = m_client->post(path, {{"qualityMode", "Low"}}, bearer(login(blake)));
    QCOMPARE(changed.status, 200);
    QCOMPARE(changed.json,
             QJsonObject(
                 {{"profile", "Low"}, {"maxWidth", 854}, {"maxHeight", 480}, {"targetFps", 10}}));
    // Changing quality on a live session reaches the agent as one `applyQuality` call with the Low
    // limits.
    QCOMPARE(m_media.qualities, QList<QList<int>>{QList<int>({854, 480, 10})});
    // An unknown mode is refused with 400, and another account may not change this session (403);
    // neither adds an entry to `qualities`, which the earlier comparison already fixed at one.
    QCOMPARE(m_client->post(path, {{"qualityMode", "Ultra"}}, bearer(login(blake))).status, 400);
    QCOMPARE(m_client->post(path, {{"qualityMode", "High"}}, bearer(login(casey))).status, 403);

    // A ticket for one display sends that display.
    const Ticket one = ticket(login(blake), vmId("VM-0042"),
                              {{"displayId", second["id"]}, {"qualityMode", "Native"}});
    // A second ticket on its own connection, so its media is a new entry at the end of `configs`.
    QCOMPARE(one.status, 200);
    auto other = console(login(blake));
    QCOMPARE(other->call("JoinViewingSession", {one.id(), one.token()}), "ok");
    QCOMPARE(other->call("SendOffer", {one.id(), "offer-2"}), "ok");
    // A chosen display sends only that display's size, and Native gives a width limit of 0.
    QCOMPARE(m_media.configs.last().screenSize, secondSize);
    QCOMPARE(m_media.configs.last().maxWidth, 0);
}

void TestSimViewing::stopIsIdempotentAndClosesTheMedia()
{
    auto [t, c] = joined(blake, "VM-0041");
    QCOMPARE(c->call("SendOffer", {t.id(), "offer"}), "ok");
    // `mediaAlive` counts the agent medias the server keeps at this moment.
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 1);
    const QString path = QStringLiteral("/api/viewing-sessions/%1/stop").arg(t.id());

    // Only the session's administrator (or a Super Administrator) may stop it.
    QCOMPARE(m_client->post(path, {{"reason", "Explicit"}}, bearer(login(casey))).status, 403);
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 1);

    // A successful stop closes the media once, drops it from the live count and sends
    // `SessionEnded` to the console after the earlier answer and candidate.
    QCOMPARE(m_client->post(path, {{"reason", "Explicit"}}, bearer(login(blake))).status, 204);
    QCOMPARE(m_media.closed, 1);
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 0);
    QTRY_COMPARE(c->targets(), QStringList({"Answer", "IceCandidate", "SessionEnded"}));
    // Once ended, hub calls on the session fail with the server's "has ended" message.
    QCOMPARE(c->call("SendChatToAgent", {t.id(), "still there?"}),
             "An unexpected error occurred invoking 'SendChatToAgent' on the server. "
             "HubException: The viewing session has ended.");

    // Again: nothing more happens.
    QCOMPARE(m_client->post(path, {{"reason", QJsonValue::Null}}, bearer(login(blake))).status,
             204);
    QCOMPARE(m_media.closed, 1);
    // Gives a second `SessionEnded`, if one were sent, time to arrive before counting.
    QTest::qWait(50);
    QCOMPARE(c->targets().count("SessionEnded"), 1);
    // An unknown session id is 404, unlike the repeated stop of a known one.
    QCOMPARE(m_client->post("/api/viewing-sessions/unknown/stop", {}, bearer(login(blake))).status,
             404);

    // Only one `StreamStopped` audit event, from the first stop, matches the search, and it stores
    // the reason given there.
    const SimReply audit = m_client->get(
        QStringLiteral(
            "/api/audit-events?eventType=StreamStopped&virtualMachineId=%1&search=reason")
            .arg(vmId("VM-0041")),
        bearer(login(avery)));
    QCOMPARE(audit.json.value("totalCount").toInt(), 1);
    QCOMPARE(audit.json["items"][0]["metadata"].toString(), "reason Explicit");
}

void TestSimViewing::eventsAreRecorded_data()
{
    QTest::addColumn<QString>("eventType");
    QTest::addColumn<QJsonValue>("metadata");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");

    QTest::newRow("display changed")
        << "DisplayChanged"
        << QJsonValue(
               QJsonObject{{"displayId", "d2"}, {"displayIndex", 1}, {"friendlyName", "Display 2"}})
        << 204 << R"({"displayId":"d2","displayIndex":1,"friendlyName":"Display 2"})";
    // Null metadata is stored as an empty string.
    QTest::newRow("full screen entered")
        << "FullScreenEntered" << QJsonValue(QJsonValue::Null) << 204 << "";
    QTest::newRow("full screen exited") << "FullScreenExited" << QJsonValue() << 204 << "";
    QTest::newRow("connection lost")
        << "ConnectionLost" << QJsonValue(QJsonObject{{"reason", "manual reconnect"}}) << 204
        << R"({"reason":"manual reconnect"})";
    QTest::newRow("connection restored") << "ConnectionRestored" << QJsonValue() << 204 << "";
    // Event types outside the console's own set, such as `StreamStarted`, are refused with 400.
    QTest::newRow("a type the console does not record")
        << "StreamStarted" << QJsonValue() << 400 << "";
    QTest::newRow("no type") << "" << QJsonValue() << 400 << "";
    // Metadata must be a JSON object; a plain string is a 400.
    QTest::newRow("metadata not an object") << "DisplayChanged" << QJsonValue("d2") << 400 << "";
}

void TestSimViewing::eventsAreRecorded()
{
    QFETCH(QString, eventType);
    QFETCH(QJsonValue, metadata);
    QFETCH(int, status);
    QFETCH(QString, stored);

    const Ticket t = ticket(login(blake), vmId("VM-0041"));
    QJsonObject body{{"eventType", eventType}};
    // `metadata` is added unless the value is undefined; rows with `QJsonValue()` send it as null.
    if (!metadata.isUndefined())
        body.insert("metadata", metadata);
    const SimReply reply = m_client->post(
        QStringLiteral("/api/viewing-sessions/%1/events").arg(t.id()), body, bearer(login(blake)));
    QCOMPARE(reply.status, status);
    if (status != 204)
        return;
    // A count of exactly 1 holds because `init` gives every row a new server with an empty audit
    // log.
    const SimReply audit = m_client->get(
        QStringLiteral("/api/audit-events?eventType=%1").arg(eventType), bearer(login(avery)));
    QCOMPARE(audit.json.value("totalCount").toInt(), 1);
    const QJsonObject event = audit.json["items"][0].toObject();
    // The audit entry names the ticket's machine and has a non-empty actor; object metadata is
    // stored as compact JSON text.
    QCOMPARE(event["vmId"].toString(), vmId("VM-0041"));
    QCOMPARE(event["result"].toString(), "Success");
    QCOMPARE(event["metadata"].toString(), stored);
    QVERIFY(!event["actorId"].toString().isEmpty());
}

void TestSimViewing::joinNeedsTheTicketToken()
{
    const Ticket t = ticket(login(blake), vmId("VM-0041"));
    auto first = console(login(blake));
    // Every hub refusal arrives wrapped in this fixed text, with the method name filled in.
    const QString prefix =
        QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: ");

    // Hub methods other than joining need a joined connection first.
    QCOMPARE(first->call("SendOffer", {t.id(), "offer"}),
             prefix.arg("SendOffer") + "Join the viewing session first.");
    // A wrong token is refused without using up the ticket; the real token still works three calls
    // later.
    QCOMPARE(first->call("JoinViewingSession", {t.id(), "wrong-token"}),
             prefix.arg("JoinViewingSession") +
                 "The join token is not valid for this viewing session.");
    // Another administrator cannot take the session over, even with its token.
    auto stranger = console(login(avery));
    QCOMPARE(stranger->call("JoinViewingSession", {t.id(), t.token()}),
             prefix.arg("JoinViewingSession") + "No viewing session with that ID.");

    QCOMPARE(first->call("JoinViewingSession", {t.id(), t.token()}), "ok");
    auto second = console(login(blake));
    // The join token is single-use, so a second connection of the same account is refused and
    // stays unjoined.
    QCOMPARE(second->call("JoinViewingSession", {t.id(), t.token()}),
             prefix.arg("JoinViewingSession") + "The join token has been used already.");
    QCOMPARE(second->call("SendOffer", {t.id(), "offer"}),
             prefix.arg("SendOffer") + "Join the viewing session first.");

    // A reconnected console rejoins on its new connection; the old one no longer counts.
    QCOMPARE(stranger->call("RejoinViewingSession", {t.id()}),
             prefix.arg("RejoinViewingSession") + "No viewing session with that ID.");
    // After the rejoin the session belongs to the new connection: its offer is answered there, and
    // the first connection counts as not joined any more.
    QCOMPARE(second->call("RejoinViewingSession", {t.id()}), "ok");
    QCOMPARE(second->call("SendOffer", {t.id(), "offer"}), "ok");
    QTRY_COMPARE(second->targets(), QStringList({"Answer", "IceCandidate"}));
    QCOMPARE(first->call("SendChatToAgent", {t.id(), "hello"}),
             prefix.arg("SendChatToAgent") + "Join the viewing session first.");

    // A session never joined cannot be rejoined.
    const Ticket unused = ticket(login(blake), vmId("VM-0041"));
    // A rejoin needs an earlier join; a fresh ticket that was never joined is refused.
    QCOMPARE(first->call("RejoinViewingSession", {unused.id()}),
             prefix.arg("RejoinViewingSession") + "Join the viewing session first.");
}

void TestSimViewing::offerAndCandidatesStayWithTheSession()
{
    // Two sessions of the same account on the same machine, each on its own connection.
    auto [a, consoleA] = joined(blake, "VM-0041");
    auto [b, consoleB] = joined(blake, "VM-0041");

    // A candidate that comes before the offer waits for it.
    const QString early =
        R"({"candidate":"candidate:7 1 udp 1 127.0.0.1 4000 typ host","sdpMid":"0","sdpMLineIndex":0,"usernameFragment":"u1"})";
    const QString late =
        R"({"candidate":"candidate:8 1 udp 1 127.0.0.1 4001 typ host","sdpMid":"0","sdpMLineIndex":0,"usernameFragment":"u1"})";
    // The server holds an early candidate itself; the media only sees it after the media is
    // created by the offer.
    QCOMPARE(consoleA->call("SendIceCandidateToAgent", {a.id(), early}), "ok");
    QVERIFY(m_media.remoteCandidates.isEmpty());
    QCOMPARE(consoleA->call("SendOffer", {a.id(), "offer A"}), "ok");
    // The held candidate is passed on when the offer arrives, and later ones follow in order.
    QCOMPARE(m_media.remoteCandidates, QStringList{early});
    QCOMPARE(consoleA->call("SendIceCandidateToAgent", {a.id(), late}), "ok");
    QCOMPARE(m_media.remoteCandidates, QStringList({early, late}));

    QTRY_COMPARE(consoleA->targets(), QStringList({"Answer", "IceCandidate"}));
    QCOMPARE(consoleA->argumentsOf("Answer"), QJsonArray{"answer to offer A"});
    QCOMPARE(consoleA->argumentsOf("IceCandidate"), QJsonArray{agentCandidate});
    // Gives stray events time to reach the other console before checking that it got none.
    QTest::qWait(50);
    QVERIFY(consoleB->events.isEmpty());

    // The other session's offer answers the other connection only.
    QCOMPARE(consoleB->call("SendOffer", {b.id(), "offer B"}), "ok");
    QTRY_COMPARE(consoleB->argumentsOf("Answer"), QJsonArray{"answer to offer B"});
    QCOMPARE(consoleA->targets().count("Answer"), 1);
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 2);
}

void TestSimViewing::offerWithoutMediaFactoryFails()
{
    // An empty factory means the server has no way to create agent media.
    m_server->setAgentMediaFactory({});
    auto [t, c] = joined(blake, "VM-0041");
    const QString error = c->call("SendOffer", {t.id(), "offer"});
    // The offer fails with a text containing `agent_media_unavailable`, and no media is counted.
    QVERIFY2(error.contains("agent_media_unavailable"), qPrintable(error));
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 0);
}

void TestSimViewing::inputReachesTheDesktop()
{
    auto [t, c] = joined(blake, "VM-0041");
    QCOMPARE(c->call("SendOffer", {t.id(), "offer"}), "ok");
    const QJsonObject move{{"type", "move"}, {"x", 0.25}, {"y", 0.75}};
    const QJsonObject key{{"type", "keydown"}, {"key", "a"}};
    // The fake media emits the input as if it came over the data channel; pointer coordinates are
    // fractions of the screen.
    lastMedia()->sendInput(move);
    lastMedia()->sendInput(key);
    // The config holds a shared pointer to the desktop, so the test can read the pointer position
    // and typed text directly.
    const std::shared_ptr<SyntheticDesktop> desktop = m_media.configs.last().desktop;
    QCOMPARE(desktop->pointer(), QPointF(0.25, 0.75));
    QCOMPARE(desktop->typedText(), "a");
    const SimReply seen = m_client->get(
        QStringLiteral("/api/test-hooks/viewing/sessions/%1").arg(t.id()), bearer(login(blake)));
    // The test hook lists every input the session received, in order.
    QCOMPARE(seen.json.value("inputs").toArray(), QJsonArray({move, key}));

    // Without remote control the agent ignores the channel.
    auto [view, viewer] = joined(casey, "VM-0041");
    QCOMPARE(viewer->call("SendOffer", {view.id(), "offer"}), "ok");
    // A session without remote control, from the read-only account: its media config has control
    // turned off.
    QVERIFY(!m_media.configs.last().remoteControl);
    lastMedia()->sendInput({{"type", "move"}, {"x", 0.9}, {"y", 0.9}});
    // The pointer is unchanged because the input on the view-only session was ignored; both
    // sessions share the same desktop object.
    QCOMPARE(desktop->pointer(), QPointF(0.25, 0.75)); // one desktop per workstation
}

void TestSimViewing::chatRoundTrip()
{
    auto [t, c] = joined(blake, "VM-0041");
    // Surrounding spaces are trimmed before the message is stored, as the transcript below shows.
    QCOMPARE(c->call("SendChatToAgent", {t.id(), "  Could you save your work?  "}), "ok");
    // The simulated employee's reply arrives after the 20 ms set in `init`.
    QTRY_COMPARE(c->targets(), QStringList{"ChatMessage"});
    QCOMPARE(c->argumentsOf("ChatMessage"), QJsonArray{"Got it, thanks!"});
    // A message that is empty after trimming is refused.
    QCOMPARE(c->call("SendChatToAgent", {t.id(), "   "}),
             "An unexpected error occurred invoking 'SendChatToAgent' on the server. "
             "HubException: The message is empty.");
    const SimReply seen = m_client->get(
        QStringLiteral("/api/test-hooks/viewing/sessions/%1").arg(t.id()), bearer(login(blake)));
    QCOMPARE(seen.json.value("chat").toArray(),
             QJsonArray({QJsonObject{{"from", "operator"}, {"text", "Could you save your work?"}},
                         QJsonObject{{"from", "employee"}, {"text", "Got it, thanks!"}}}));

    auto [view, viewer] = joined(casey, "VM-0041");
    const QString refused = viewer->call("SendChatToAgent", {view.id(), "hello"});
    // Without chat permission the hub refuses with the `chat_not_permitted` code.
    QVERIFY2(refused.endsWith("HubException: chat_not_permitted"), qPrintable(refused));
}

void TestSimViewing::calls_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("decline");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("accepted, muted, ended by the employee")
        << blake << false << QStringList{"MicCallAccepted", "MicCallMuteChanged", "MicCallEnded"};
    QTest::newRow("declined") << blake << true << QStringList{"MicCallDeclined"};
    // The read-only account has no microphone permission, so the call never starts and no events
    // are expected.
    QTest::newRow("not permitted") << casey << false << QStringList{};
}

void TestSimViewing::calls()
{
    QFETCH(QString, who);
    QFETCH(bool, decline);
    QFETCH(QStringList, events);

    auto [t, c] = joined(who, "VM-0041");
    // Base path of the test hooks that act as the employee's side of the call.
    const QString hooks = QStringLiteral("/api/test-hooks/viewing/sessions/%1/call/").arg(t.id());
    if (decline)
        QCOMPARE(m_client->post(hooks + "decline-next", {}, bearer(login(who))).status, 204);
    const QString started = c->call("StartMicCall", {t.id()});
    if (events.isEmpty()) {
        QVERIFY2(started.contains("microphone_not_permitted"), qPrintable(started));
        return;
    }
    QCOMPARE(started, "ok");
    // The first event is the answer to the call: accepted or declined.
    QTRY_COMPARE(c->targets(), QStringList{events.first()});
    if (decline) {
        // Declined calls can be tried again, and this time they are taken.
        QCOMPARE(c->call("StartMicCall", {t.id()}), "ok");
        QTRY_COMPARE(c->targets(), QStringList({"MicCallDeclined", "MicCallAccepted"}));
        return;
    }
    // A second call while one is running is refused with `call_in_progress`.
    QVERIFY(c->call("StartMicCall", {t.id()}).contains("call_in_progress"));
    // The employee toggles mute; the reply carries the new state and the console gets
    // `MicCallMuteChanged` with the session id and `true`.
    const SimReply muted = m_client->post(hooks + "toggle-mute", {}, bearer(login(who)));
    QCOMPARE(muted.json.value("muted").toBool(), true);
    QTRY_COMPARE(c->targets().size(), 2);
    QCOMPARE(c->argumentsOf("MicCallMuteChanged"), QJsonArray({t.id(), true}));
    QCOMPARE(m_client->post(hooks + "end", {}, bearer(login(who))).status, 204);
    QTRY_COMPARE(c->targets(), events);
    // Once the call has ended, muting is a 409.
    QCOMPARE(m_client->post(hooks + "toggle-mute", {}, bearer(login(who))).status, 409);

    // The administrator hangs up a ringing call: no answer comes any more.
    QCOMPARE(c->call("StartMicCall", {t.id()}), "ok");
    QCOMPARE(c->call("EndMicCall", {t.id()}), "ok");
    // Waits well past the 20 ms answer delay; a call hung up while still ringing produces no
    // further event.
    QTest::qWait(100);
    QCOMPARE(c->targets(), events);
}

void TestSimViewing::sessionEndedWhenTheServiceEndsIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("test hook") << "hook";
    QTest::newRow("an administrator disconnects it") << "administrator";
    QTest::newRow("the VM goes offline") << "offline";
}

void TestSimViewing::sessionEndedWhenTheServiceEndsIt()
{
    QFETCH(QString, how);
    auto [t, c] = joined(blake, "VM-0041");
    QCOMPARE(c->call("SendOffer", {t.id(), "offer"}), "ok");
    const QString vm = vmId("VM-0041");

    // Three routes to the same end: the test hook, the administrator disconnect endpoint and the
    // machine going offline through the fleet hook.
    if (how == "hook") {
        const SimReply r = m_client->post(
            QStringLiteral("/api/test-hooks/viewing/sessions/%1/disconnect").arg(t.id()), {},
            bearer(login(blake)));
        QCOMPARE(r.json.value("ended").toBool(), true);
    } else if (how == "administrator") {
        const QString path = QStringLiteral("/api/viewing-sessions/%1/disconnect").arg(t.id());
        // The read-only account may not disconnect; the Super Administrator may, with a reason.
        QCOMPARE(m_client->post(path, {}, bearer(login(casey))).status, 403);
        QCOMPARE(m_client->post(path, {{"reason", "policy check"}}, bearer(login(avery))).status,
                 204);
    } else if (how == "offline") {
        const SimReply r =
            m_client->post(QStringLiteral("/api/test-hooks/fleet/vms/%1/status").arg(vm),
                           {{"status", "Offline"}}, bearer(login(blake)));
        QCOMPARE(r.status, 200);
    }
    // Whichever route is taken, the console gets exactly one `SessionEnded`, the media is gone,
    // presence drops to zero and further hub calls fail.
    QTRY_COMPARE(c->targets().count("SessionEnded"), 1);
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 0);
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/%1/presence").arg(vm), bearer(login(blake)))
                 .json.value("activeViewerCount")
                 .toInt(),
             0);
    QVERIFY(c->call("SendOffer", {t.id(), "offer"}).endsWith("The viewing session has ended."));
}

void TestSimViewing::theFleetSimulationLeavesAWatchedMachineOnline()
{
    auto [t, c] = joined(blake, "VM-0041");
    QCOMPARE(c->call("SendOffer", {t.id(), "offer"}), "ok");
    const QString vm = vmId("VM-0041");
    // Enough steps for the status cycle and the heartbeat silence to reach every machine.
    for (int i = 0; i < 200; ++i) {
        m_server->clock().advance(4);
        m_server->fleetSimulation().step();
        QCoreApplication::processEvents();
    }
    // Under the busy pace the machine would change status, but while it is watched it must stay
    // online, so the session survives.
    QCOMPARE(c->targets().count("SessionEnded"), 0);
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 1);
    QVERIFY(m_server->viewingAgents().watched(vm));
}

void TestSimViewing::presenceCountsViewers()
{
    const QString vm = vmId("VM-0041");
    const auto presence = [&] {
        return m_client->get(QStringLiteral("/api/vms/%1/presence").arg(vm), bearer(login(blake)))
            .json;
    };
    QCOMPARE(presence().value("activeViewerCount").toInt(), 0);
    QCOMPARE(presence().value("notificationState").toString(), "MonitoringActive");

    const Ticket first = ticket(login(blake), vm);
    const Ticket second = ticket(login(blake), vm);
    const Ticket third = ticket(login(avery), vm);
    // Three sessions by two accounts count as two viewers.
    QCOMPARE(presence().value("activeViewerCount").toInt(), 2); // administrators, not sessions
    QCOMPARE(presence().value("notificationState").toString(), "LiveMonitoringActive");
    const SimReply viewers =
        m_client->get(QStringLiteral("/api/vms/%1/viewing-sessions").arg(vm), bearer(login(blake)));
    // The session listing still shows all three, the `blake` account's first session first.
    QCOMPARE(viewers.array.size(), 3);
    QCOMPARE(viewers.array[0]["administratorName"].toString(), "Blake Rivera");

    // The Super Administrator may stop another account's session; stopping the first and third
    // leaves one viewer.
    for (const Ticket &t : {first, third}) {
        m_client->post(QStringLiteral("/api/viewing-sessions/%1/stop").arg(t.id()), {},
                       bearer(login(avery)));
    }
    QCOMPARE(presence().value("activeViewerCount").toInt(), 1);
    m_client->post(QStringLiteral("/api/viewing-sessions/%1/stop").arg(second.id()), {},
                   bearer(login(blake)));
    QCOMPARE(presence().value("activeViewerCount").toInt(), 0);
}

// A ticket nobody joins, and a session whose connection went away without rejoining, end by
// themselves; a rejoin in time keeps the session.
void TestSimViewing::abandonedSessionsEnd()
{
    // Starts from the current timing so the short chat and call delays set in `init` stay in
    // place.
    ViewingAgents::Timing timing = m_server->viewingAgents().timing();
    timing.joinTimeoutMs = 100;
    timing.rejoinGraceMs = 300;
    m_server->viewingAgents().setTiming(timing);
    const QString vm = vmId("VM-0041");
    const auto viewers = [&] {
        return m_client->get(QStringLiteral("/api/vms/%1/presence").arg(vm), bearer(login(blake)))
            .json.value("activeViewerCount")
            .toInt();
    };

    // An unjoined ticket counts as a viewer at once and is dropped after the 100 ms join timeout.
    ticket(login(blake), vm);
    QCOMPARE(viewers(), 1);
    QTRY_COMPARE(viewers(), 0);

    auto [kept, keptConsole] = joined(blake, "VM-0041");
    auto [dropped, droppedConsole] = joined(blake, "VM-0041");
    QCOMPARE(keptConsole->call("SendOffer", {kept.id(), "offer"}), "ok");
    QCOMPARE(droppedConsole->call("SendOffer", {dropped.id(), "offer"}), "ok");
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 2);
    // Both connections go away; only the kept session is rejoined, 100 ms later and well within
    // the 300 ms grace.
    keptConsole->hub->stop();
    droppedConsole->hub->stop();
    QTest::qWait(100);
    auto back = console(login(blake));
    QCOMPARE(back->call("RejoinViewingSession", {kept.id()}), "ok");
    // The dropped session ends when its grace runs out.
    QTRY_COMPARE(m_server->viewingAgents().mediaAlive(), 1);
    // Waits longer than the grace to show that the rejoined session no longer runs against it.
    QTest::qWait(400);
    QCOMPARE(m_server->viewingAgents().mediaAlive(), 1);
    QCOMPARE(back->call("SendChatToAgent", {kept.id(), "still here"}), "ok");
    QVERIFY(back->call("RejoinViewingSession", {dropped.id()})
                .endsWith("The viewing session has ended."));
    QCOMPARE(viewers(), 1);
}

void TestSimViewing::stunAnswersBindingRequests()
{
    const Ticket t = ticket(login(blake), vmId("VM-0041"));
    const QString url = t.json["iceServers"][0]["urls"].toString();
    const quint16 port = quint16(url.section(':', 2).toUInt());
    QVERIFY(port != 0);

    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
    // A 20-byte STUN header: message type Binding Request at offset 0, length 0, the magic cookie
    // at offset 4 and a 12-byte transaction id at offset 8.
    QByteArray request(20, '\0');
    qToBigEndian<quint16>(0x0001, request.data());
    qToBigEndian<quint32>(0x2112A442, request.data() + 4);
    const QByteArray transaction("0123456789ab");
    request.replace(8, 12, transaction);
    socket.writeDatagram(request, QHostAddress::LocalHost, port);
    QTRY_VERIFY(socket.hasPendingDatagrams());
    const QByteArray reply = socket.receiveDatagram().data();
    // 20-byte header plus one attribute: 4 bytes of type and length and an 8-byte IPv4 address
    // value.
    QCOMPARE(reply.size(), 32);
    const auto *d = reinterpret_cast<const uchar *>(reply.constData());
    // 0x0101 is a Binding Success Response, and it echoes the request's transaction id.
    QCOMPARE(qFromBigEndian<quint16>(d), quint16(0x0101));
    QCOMPARE(reply.mid(8, 12), transaction);
    QCOMPARE(qFromBigEndian<quint16>(d + 20), quint16(0x0020)); // XOR-MAPPED-ADDRESS
    // The attribute value starts at 24: one reserved byte and the family byte, then the port at 26
    // XORed with the top 16 bits of the cookie, and the address at 28 XORed with the whole cookie.
    // It must equal the sender's own loopback address and port.
    QCOMPARE(quint16(qFromBigEndian<quint16>(d + 26) ^ 0x2112), socket.localPort());
    QCOMPARE(qFromBigEndian<quint32>(d + 28) ^ 0x2112A442u,
             QHostAddress("127.0.0.1").toIPv4Address());

    // Not a binding request: no answer.
    QCOMPARE(StunResponder::answer("hello, not STUN at all", QHostAddress::LocalHost, 1),
             QByteArray());
}

void TestSimViewing::desktopPointerFollowsInput()
{
    // Built directly, without a server.
    SyntheticDesktop desktop("NW-ENG-10", "Alex Adams");
    // Two frames of the same size, painted with the same second argument, differing only in the
    // pointer position: the middle of the screen, then near the top-left corner.
    QImage centre(640, 360, QImage::Format_RGB32);
    QImage corner(640, 360, QImage::Format_RGB32);
    desktop.applyInput({{"type", "move"}, {"x", 0.5}, {"y", 0.5}});
    desktop.paint(centre, 1000);
    desktop.applyInput({{"type", "move"}, {"x", 0.05}, {"y", 0.05}});
    desktop.paint(corner, 1000);

    // The pictures differ only where the pointer was: its tip at the centre, its body below
    // and right of it.
    QRect changed;
    for (int y = 0; y < centre.height(); ++y) {
        for (int x = 0; x < centre.width(); ++x) {
            // Away from the other pointer, and above the taskbar, whose clock may tick.
            if (centre.pixel(x, y) != corner.pixel(x, y) && x > 100 && y > 60 && y < 300)
                changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!changed.isEmpty());
    // The changed area must start within 3 pixels of (320, 180), the centre of 640x360, and stay
    // under 40 pixels wide and high.
    QVERIFY2(qAbs(changed.left() - 320) <= 3 && qAbs(changed.top() - 180) <= 3,
             qPrintable(
                 QStringLiteral("pointer drawn at %1,%2").arg(changed.left()).arg(changed.top())));
    QVERIFY(changed.right() < 320 + 40 && changed.bottom() < 180 + 40);

    // Typed keys go into the editor; a click ripples.
    desktop.applyInput({{"type", "keydown"}, {"key", "H"}});
    desktop.applyInput({{"type", "keydown"}, {"key", "i"}});
    desktop.applyInput({{"type", "keydown"}, {"key", "Enter"}});
    desktop.applyInput({{"type", "keydown"}, {"key", "x"}});
    desktop.applyInput({{"type", "keydown"}, {"key", "Backspace"}});
    desktop.applyInput({{"type", "keydown"}, {"key", "Shift"}});
    // Enter adds a newline, Backspace removes the "x" before it and Shift adds nothing, leaving
    // "Hi\n".
    QCOMPARE(desktop.typedText(), "Hi\n");
}

// Provides `main`, which creates the application object event loops need; the moc include supplies
// the meta-object code for `Q_OBJECT`.
QTEST_MAIN(TestSimViewing)
#include "tst_sim_viewing.moc"

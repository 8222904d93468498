/*
 * Plays the agent side of viewing sessions for the monitor hub. sessionOpened() registers a Live
 * record for each session, and the hub methods then drive that record in order. JoinViewingSession
 * checks the one-time token and binds the caller's connection. SendOffer builds an AgentMedia
 * whose answer and ICE candidates travel back over that connection, and timers play the employee
 * in chat and microphone calls. Every delayed callback looks its session up again by id and checks
 * whether it has ended, a generation counter or the current media, so it does nothing once what it
 * was started for has moved on. Ended sessions stay in m_sessions for inspection until more than
 * 200 have ended, and all sessions of one machine share one SyntheticDesktop.
 */
#include "areas/viewing/viewing_agents.h"

#include "areas/audit/audit_events.h"
#include "areas/viewing/synthetic_desktop.h"
#include "core/auth/crypto.h"
#include "core/hub/monitor_hub.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QJsonDocument>
#include <QTimer>

namespace sim {

namespace {

// Once a list reaches this cap, further entries are dropped; the newest are not kept in place of
// the oldest.
constexpr int maxRemembered = 1000;   // input messages, chat lines and queued candidates
constexpr int maxEndedSessions = 200; // ended sessions kept for inspection
constexpr qsizetype maxChatChars = 4000;

// chat() chooses among these replies in turn, based on how long the session's chat log is.
const QStringList employeeReplies = {
    QStringLiteral("Got it, thanks!"),
    QStringLiteral("Sure, give me a minute."),
    QStringLiteral("OK, looking at it now."),
    QStringLiteral("Thanks, that helps."),
};

QString callStateName(ViewingAgents::CallState state)
{
    switch (state) {
    case ViewingAgents::CallState::Idle:
        return QStringLiteral("Idle");
    case ViewingAgents::CallState::Ringing:
        return QStringLiteral("Ringing");
    case ViewingAgents::CallState::Connected:
        return QStringLiteral("Connected");
    }
    // Reached only for a value outside the enum, which yields an empty name.
    return {};
}

QString textArgument(const QJsonValue &value, const QString &what)
{
    // A missing, non-string or empty argument throws a HubError that names what was expected, for
    // example "Give the candidate.".
    if (!value.isString() || value.toString().isEmpty())
        throw HubError(QStringLiteral("Give the %1.").arg(what));
    return value.toString();
}

} // namespace

struct ViewingAgents::Live
{
    ViewingSession session;
    QSize screenSize;
    QString machineName;
    QString employeeName;
    // The session answers only the connection named here; sendToSession() drops messages while it
    // is empty.
    QString connectionId; // the connection that joined (or rejoined); empty while none
    bool joined = false;
    bool ended = false;
    bool started = false; // the agent answered an offer
    bool chatUsed = false;
    // Owned here; closeMedia() gives it up to deleteLater() instead of deleting it on the spot.
    std::unique_ptr<AgentMedia> media;
    QStringList pendingCandidates; // the console's candidates that came before its offer
    // Remote-control messages as received, kept for inspect() up to maxRemembered.
    QJsonArray inputs;
    QJsonArray chatLines;
    CallState call = CallState::Idle;
    bool employeeMuted = false;
    bool declineNextCall = false;
    quint64 callGeneration = 0;       // a pending call answer is void once this moves
    quint64 connectionGeneration = 0; // a pending rejoin deadline is void once this moves
};

ViewingAgents::ViewingAgents(SimContext &ctx, MonitorHub &hub, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_hub(hub)
{
    // Without the responder, iceServers() returns an empty list; viewing still works.
    if (!m_stun.start())
        qCWarning(lcSim) << "the loopback STUN responder could not start; stream tickets carry "
                            "no ICE servers";

    // Sessions of an earlier run have no agent any more.
    ViewingSessionStore(m_ctx.db).endAllActive(m_ctx.clock.now(),
                                               QStringLiteral("ServiceRestarted"));

    // Wraps a member-function handler into a callable bound to this object, so each hub method
    // below can be registered in one line.
    const auto method =
        [this](QJsonValue (ViewingAgents::*handler)(const HubCaller &, const QJsonArray &)) {
            return [this, handler](const HubCaller &caller, const QJsonArray &arguments) {
                return (this->*handler)(caller, arguments);
            };
        };
    m_hub.addMethod(QStringLiteral("JoinViewingSession"), 2, method(&ViewingAgents::join));
    m_hub.addMethod(QStringLiteral("RejoinViewingSession"), 1, method(&ViewingAgents::rejoin));
    m_hub.addMethod(QStringLiteral("SendOffer"), 2, method(&ViewingAgents::offer));
    m_hub.addMethod(QStringLiteral("SendIceCandidateToAgent"), 2,
                    method(&ViewingAgents::candidate));
    m_hub.addMethod(QStringLiteral("SendChatToAgent"), 2, method(&ViewingAgents::chat));
    m_hub.addMethod(QStringLiteral("StartMicCall"), 1, method(&ViewingAgents::startCall));
    m_hub.addMethod(QStringLiteral("EndMicCall"), 1, method(&ViewingAgents::endCall));
    // A closed connection starts the rejoin grace period for the sessions it had joined.
    connect(&m_hub, &MonitorHub::connectionClosed, this, &ViewingAgents::onConnectionClosed);
}

ViewingAgents::~ViewingAgents()
{
    // Disconnects before closing, so signals emitted by close() cannot reach handlers of an object
    // that is being destroyed.
    for (const std::shared_ptr<Live> &live : std::as_const(m_sessions)) {
        if (live->media) {
            live->media->disconnect(this);
            live->media->close();
            live->media.reset();
        }
    }
}

QJsonArray ViewingAgents::iceServers() const
{
    if (m_stun.port() == 0)
        return {};
    return {QJsonObject{
        {QStringLiteral("urls"), QStringLiteral("stun:127.0.0.1:%1").arg(m_stun.port())}}};
}

void ViewingAgents::sessionOpened(const ViewingSession &session, const QSize &screenSize,
                                  const QString &machineName, const QString &employeeName)
{
    auto live = std::make_shared<Live>();
    live->session = session;
    live->screenSize = screenSize;
    live->machineName = machineName;
    live->employeeName = employeeName;
    m_sessions.insert(session.id, live);
    const QString id = session.id;
    // If nobody joins within joinTimeoutMs, the session ends as NeverJoined. There is no
    // connection to tell, so notify is false. A session already pruned or ended makes the timer do
    // nothing.
    QTimer::singleShot(m_timing.joinTimeoutMs, this, [this, id] {
        const std::shared_ptr<Live> held = m_sessions.value(id);
        if (held && !held->joined && !held->ended)
            endSession(id, QStringLiteral("NeverJoined"), false);
    });
}

// Returns true only the first time a session held in memory ends. For an id with no Live record,
// it returns whatever the store reports.
bool ViewingAgents::endSession(const QString &sessionId, const QString &reason, bool notify)
{
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    ViewingSessionStore store(m_ctx.db);
    // The store is updated before the in-memory check, so a session without a Live record still
    // ends in the database and its machine's viewer count is refreshed.
    const bool ended = store.end(sessionId, m_ctx.clock.now(), reason);
    if (!live) {
        if (ended) {
            if (const auto session = store.byId(sessionId))
                store.refreshViewerCount(session->virtualMachineId);
        }
        return ended;
    }
    // A second end returns false without a second audit entry or notification.
    if (live->ended)
        return false;
    live->ended = true;
    // Moving both generations voids any pending call-answer timer and any rejoin deadline for this
    // session.
    ++live->callGeneration;
    ++live->connectionGeneration;
    live->call = CallState::Idle;
    closeMedia(*live);
    store.refreshViewerCount(live->session.virtualMachineId);
    recordEvent(QStringLiteral("StreamStopped"), live->session.administratorId,
                live->session.virtualMachineId, audit::success,
                QStringLiteral("reason %1").arg(reason));
    // Callers pass false when the end comes from a lapsed deadline, when no console connection is
    // left to tell.
    if (notify)
        sendToSession(*live, QStringLiteral("SessionEnded"), {});
    qCInfo(lcSim).noquote() << "viewing session" << sessionId << "ended:" << reason;
    // Only sessions that have ended are recorded here, in the order they ended; pruneEnded()
    // removes the oldest of them.
    m_endedOrder.append(sessionId);
    pruneEnded();
    return true;
}

void ViewingAgents::applyQuality(const QString &sessionId, const QualityProfile &quality)
{
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    if (!live || live->ended)
        return;
    live->session.quality = quality;
    // Live media takes the new limits at once; otherwise they are stored and used by the next
    // offer.
    if (live->media)
        live->media->applyQuality(quality.maxWidth, quality.maxHeight, quality.targetFps);
}

void ViewingAgents::machineStatusChanged(const QString &vmId, const QString &status)
{
    // Any status other than "Online" ends every active session of that machine and tells each
    // console.
    if (status == u"Online")
        return;
    // The ids are collected first because endSession() calls pruneEnded(), which can remove
    // entries from m_sessions while it is being iterated.
    QStringList ids;
    for (const std::shared_ptr<Live> &live : std::as_const(m_sessions)) {
        if (!live->ended && live->session.virtualMachineId == vmId)
            ids << live->session.id;
    }
    for (const QString &id : std::as_const(ids))
        endSession(id, QStringLiteral("MachineDisconnected"), true);
}

void ViewingAgents::recordEvent(const QString &eventType, const QString &actorId,
                                const QString &vmId, const QString &result, const QString &metadata,
                                const QString &sourceAddress)
{
    AuditEvent event;
    event.utcTimestamp = m_ctx.clock.now();
    event.eventType = eventType;
    event.actorId = actorId;
    event.vmId = vmId;
    event.sourceAddress = sourceAddress;
    event.result = result;
    event.metadata = metadata;
    AuditEventStore(m_ctx.db).insert(event);
}

int ViewingAgents::mediaAlive() const
{
    int count = 0;
    // Media is closed when a session ends, so this counts sessions that still have a negotiation
    // open.
    for (const std::shared_ptr<Live> &live : m_sessions)
        count += live->media ? 1 : 0;
    return count;
}

bool ViewingAgents::watched(const QString &vmId) const
{
    for (const std::shared_ptr<Live> &live : m_sessions) {
        if (!live->ended && live->session.virtualMachineId == vmId)
            return true;
    }
    return false;
}

// Also answers for ended sessions until pruneEnded() drops them.
std::optional<QJsonObject> ViewingAgents::inspect(const QString &sessionId) const
{
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    if (!live)
        return std::nullopt;
    return QJsonObject{
        {QStringLiteral("viewingSessionId"), live->session.id},
        {QStringLiteral("virtualMachineId"), live->session.virtualMachineId},
        {QStringLiteral("active"), !live->ended},
        {QStringLiteral("joined"), live->joined},
        {QStringLiteral("connected"), !live->connectionId.isEmpty()},
        {QStringLiteral("mediaAlive"), live->media != nullptr},
        {QStringLiteral("framesSent"), live->media ? live->media->framesSent() : 0},
        {QStringLiteral("screenWidth"), live->screenSize.width()},
        {QStringLiteral("screenHeight"), live->screenSize.height()},
        {QStringLiteral("appliedQuality"), live->session.quality.toJson()},
        {QStringLiteral("inputs"), live->inputs},
        {QStringLiteral("chat"), live->chatLines},
        {QStringLiteral("call"), callStateName(live->call)},
        {QStringLiteral("employeeMuted"), live->employeeMuted},
    };
}

bool ViewingAgents::declineNextCall(const QString &sessionId)
{
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    if (!live || live->ended)
        return false;
    // The answer timer of the next started call consumes this flag, and only that one call is
    // declined.
    live->declineNextCall = true;
    return true;
}

std::optional<bool> ViewingAgents::toggleEmployeeMute(const QString &sessionId)
{
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    // Muting is possible only in a connected call; the return value is the new state.
    if (!live || live->ended || live->call != CallState::Connected)
        return std::nullopt;
    live->employeeMuted = !live->employeeMuted;
    sendToSession(*live, QStringLiteral("MicCallMuteChanged"), {sessionId, live->employeeMuted});
    return live->employeeMuted;
}

bool ViewingAgents::employeeEndsCall(const QString &sessionId)
{
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    // The employee can hang up while the call is ringing or connected. Moving the generation stops
    // a ringing call's answer timer from connecting it.
    if (!live || live->ended || live->call == CallState::Idle)
        return false;
    live->call = CallState::Idle;
    live->employeeMuted = false;
    ++live->callGeneration;
    sendToSession(*live, QStringLiteral("MicCallEnded"), {});
    return true;
}

ViewingAgents::Live &ViewingAgents::sessionFor(const HubCaller &caller, const QJsonValue &id)
{
    const QString sessionId = textArgument(id, QStringLiteral("viewing session's id"));
    const std::shared_ptr<Live> live = m_sessions.value(sessionId);
    // Someone else's session reads as unknown: its existence is not the caller's business.
    if (!live || live->session.administratorId != caller.administratorId)
        throw HubError(QStringLiteral("No viewing session with that ID."));
    if (live->ended)
        throw HubError(QStringLiteral("The viewing session has ended."));
    return *live;
}

ViewingAgents::Live &ViewingAgents::joinedSession(const HubCaller &caller, const QJsonValue &id)
{
    Live &live = sessionFor(caller, id);
    // After the connection closes, connectionId is empty, so every call fails until the console
    // rejoins from its new connection.
    if (live.connectionId != caller.connectionId)
        throw HubError(QStringLiteral("Join the viewing session first."));
    return live;
}

QJsonValue ViewingAgents::join(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = sessionFor(caller, arguments.at(0));
    const QString token = arguments.at(1).toString();
    // The stored value is a SHA-256 hex digest, so the token is hashed before the comparison; an
    // empty token is rejected outright.
    if (token.isEmpty() || !crypto::constantTimeEquals(crypto::sha256Hex(token).toLatin1(),
                                                       live.session.tokenHash.toLatin1()))
        throw HubError(QStringLiteral("The join token is not valid for this viewing session."));
    // Both the in-memory flag and the store's markJoined must accept, so a second join fails even
    // with the right token.
    if (live.joined ||
        !ViewingSessionStore(m_ctx.db).markJoined(live.session.id, m_ctx.clock.now()))
        throw HubError(QStringLiteral("The join token has been used already."));
    live.joined = true;
    live.connectionId = caller.connectionId;
    ++live.connectionGeneration;
    return QJsonValue::Null;
}

QJsonValue ViewingAgents::rejoin(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = sessionFor(caller, arguments.at(0));
    // Rejoining needs no token: the caller must own the session, and the session must have been
    // joined before.
    if (!live.joined)
        throw HubError(QStringLiteral("Join the viewing session first."));
    live.connectionId = caller.connectionId;
    ++live.connectionGeneration; // the rejoin deadline is off
    return QJsonValue::Null;
}

QJsonValue ViewingAgents::offer(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = joinedSession(caller, arguments.at(0));
    const QString sdp = textArgument(arguments.at(1), QStringLiteral("offer's SDP text"));
    if (!m_mediaFactory)
        throw HubError(QStringLiteral("agent_media_unavailable: this service runs without the "
                                      "simulated agents' media, so it cannot answer offers."));

    // A new offer is a new negotiation: the previous media goes.
    closeMedia(live);
    // Permissions and quality are fixed into the config when the offer arrives; later quality
    // changes reach the media through applyQuality().
    AgentMedia::Config config;
    config.screenSize = live.screenSize;
    config.maxWidth = live.session.quality.maxWidth;
    config.maxHeight = live.session.quality.maxHeight;
    config.targetFps = live.session.quality.targetFps;
    config.systemAudio = live.session.permissions.audio;
    config.acceptsTalk = live.session.permissions.audio;
    config.remoteControl = live.session.permissions.remoteControl;
    config.desktop = desktopFor(live);
    std::unique_ptr<AgentMedia> media = m_mediaFactory(config);
    // The factory may return null; the session then stays without media and can take another
    // offer.
    if (!media)
        throw HubError(QStringLiteral("agent_media_unavailable: the agent could not start its "
                                      "media."));

    const QString id = live.session.id;
    // Each handler compares this guard with the session's current media, so signals from media
    // that has been replaced or closed are ignored.
    const QPointer<AgentMedia> guard(media.get());
    connect(media.get(), &AgentMedia::answerReady, this, [this, id, guard](const QString &answer) {
        const std::shared_ptr<Live> held = m_sessions.value(id);
        if (!held || held->ended || held->media.get() != guard.data())
            return;
        sendToSession(*held, QStringLiteral("Answer"), {answer});
        // StreamStarted is audited on the first answer only; later renegotiations do not repeat
        // it.
        if (!held->started) {
            held->started = true;
            recordEvent(QStringLiteral("StreamStarted"), held->session.administratorId,
                        held->session.virtualMachineId, audit::success,
                        QStringLiteral("quality %1").arg(held->session.quality.profile));
        }
    });
    connect(media.get(), &AgentMedia::localCandidate, this,
            [this, id, guard](const QString &candidateJson) {
                const std::shared_ptr<Live> held = m_sessions.value(id);
                if (held && !held->ended && held->media.get() == guard.data())
                    sendToSession(*held, QStringLiteral("IceCandidate"), {candidateJson});
            });
    connect(media.get(), &AgentMedia::inputMessage, this,
            [this, id, guard](const QJsonObject &message) {
                const std::shared_ptr<Live> held = m_sessions.value(id);
                if (!held || held->ended || held->media.get() != guard.data() ||
                    !held->session.permissions.remoteControl)
                    return;
                // Past maxRemembered, input is still applied to the desktop but is no longer
                // recorded.
                if (held->inputs.size() < maxRemembered)
                    held->inputs.append(message);
                desktopFor(*held)->applyInput(message);
            });
    connect(media.get(), &AgentMedia::failed, this, [this, id, guard](const QString &error) {
        const std::shared_ptr<Live> held = m_sessions.value(id);
        if (!held || held->ended || held->media.get() != guard.data())
            return;
        qCWarning(lcSim).noquote() << "viewing session" << id << "media failed:" << error;
        recordEvent(QStringLiteral("StreamFailed"), held->session.administratorId,
                    held->session.virtualMachineId, audit::failed, error);
        // endSession() closes this same media; closeMedia() defers its deletion because this
        // handler is running inside one of its signals.
        endSession(id, QStringLiteral("AgentMediaFailed"), true);
    });

    live.media = std::move(media);
    // Candidates queued before the offer are taken now and handed over only after handleOffer(),
    // so they come after the offer they belong to.
    const QStringList queued = std::exchange(live.pendingCandidates, {});
    live.media->handleOffer(sdp);
    // The media may have failed (and the session ended) while taking the offer.
    const std::shared_ptr<Live> held = m_sessions.value(id);
    // Both the session and the media must still be current, since handleOffer() can fail and end
    // the session before it returns.
    if (held && !held->ended && held->media.get() == guard.data()) {
        for (const QString &candidateJson : queued)
            held->media->addRemoteCandidate(candidateJson);
    }
    return QJsonValue::Null;
}

QJsonValue ViewingAgents::candidate(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = joinedSession(caller, arguments.at(0));
    const QString candidateJson = textArgument(arguments.at(1), QStringLiteral("candidate"));
    // Before any offer, candidates wait in a queue of up to maxRemembered; any beyond that are
    // dropped.
    if (live.media)
        live.media->addRemoteCandidate(candidateJson);
    else if (live.pendingCandidates.size() < maxRemembered)
        live.pendingCandidates.append(candidateJson);
    return QJsonValue::Null;
}

QJsonValue ViewingAgents::chat(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = joinedSession(caller, arguments.at(0));
    if (!live.session.permissions.twoWayChat)
        throw HubError(QStringLiteral("chat_not_permitted"));
    const QString text = arguments.at(1).toString().trimmed();
    if (text.isEmpty())
        throw HubError(QStringLiteral("The message is empty."));
    // The length is checked after trimming, so surrounding whitespace does not count toward the
    // limit.
    if (text.size() > maxChatChars)
        throw HubError(
            QStringLiteral("The message is too long (at most %1 characters).").arg(maxChatChars));
    // Only that chat was used is audited, never what was said.
    if (!live.chatUsed) {
        live.chatUsed = true;
        recordEvent(QStringLiteral("ChatUsed"), live.session.administratorId,
                    live.session.virtualMachineId, audit::success);
    }
    if (live.chatLines.size() < maxRemembered)
        live.chatLines.append(QJsonObject{{QStringLiteral("from"), QStringLiteral("operator")},
                                          {QStringLiteral("text"), text}});

    const QString id = live.session.id;
    // The reply is chosen from the log's length. After the first operator line the log has 1
    // entry, so 1/2 = 0 picks the first reply; after that reply and a second line it has 3, which
    // picks the second. Once the log stops growing at maxRemembered, 500 % 4 keeps picking the
    // first reply.
    const QString reply =
        employeeReplies.at(int((live.chatLines.size() / 2) % employeeReplies.size()));
    // The reply goes to whichever connection is current when the timer fires, so it still arrives
    // after a rejoin.
    QTimer::singleShot(m_timing.chatReplyMs, this, [this, id, reply] {
        const std::shared_ptr<Live> held = m_sessions.value(id);
        if (!held || held->ended)
            return;
        if (held->chatLines.size() < maxRemembered)
            held->chatLines.append(QJsonObject{{QStringLiteral("from"), QStringLiteral("employee")},
                                               {QStringLiteral("text"), reply}});
        sendToSession(*held, QStringLiteral("ChatMessage"), {reply});
    });
    return QJsonValue::Null;
}

QJsonValue ViewingAgents::startCall(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = joinedSession(caller, arguments.at(0));
    if (!live.session.permissions.microphone)
        throw HubError(QStringLiteral("microphone_not_permitted"));
    // Only one call at a time: a ringing or connected call must end before another can start.
    if (live.call != CallState::Idle)
        throw HubError(QStringLiteral("call_in_progress: a call is already ringing or on."));
    live.call = CallState::Ringing;
    live.employeeMuted = false;
    // endCall(), employeeEndsCall(), endSession() and any newer call move the generation, which
    // voids this call's answer timer.
    const quint64 generation = ++live.callGeneration;
    recordEvent(QStringLiteral("MicCallStarted"), live.session.administratorId,
                live.session.virtualMachineId, audit::success);
    const QString id = live.session.id;
    QTimer::singleShot(m_timing.callAnswerMs, this, [this, id, generation] {
        const std::shared_ptr<Live> held = m_sessions.value(id);
        if (!held || held->ended || held->callGeneration != generation ||
            held->call != CallState::Ringing)
            return;
        // std::exchange clears the flag as it is read, so only this one call is declined.
        if (std::exchange(held->declineNextCall, false)) {
            held->call = CallState::Idle;
            sendToSession(*held, QStringLiteral("MicCallDeclined"), {});
        } else {
            held->call = CallState::Connected;
            sendToSession(*held, QStringLiteral("MicCallAccepted"), {});
        }
    });
    return QJsonValue::Null;
}

QJsonValue ViewingAgents::endCall(const HubCaller &caller, const QJsonArray &arguments)
{
    Live &live = joinedSession(caller, arguments.at(0));
    // Works from any call state, Idle included, and tells the console nothing.
    live.call = CallState::Idle;
    live.employeeMuted = false;
    ++live.callGeneration;
    return QJsonValue::Null;
}

void ViewingAgents::onConnectionClosed(const QString &connectionId)
{
    for (const std::shared_ptr<Live> &live : std::as_const(m_sessions)) {
        if (live->ended || live->connectionId != connectionId)
            continue;
        live->connectionId.clear();
        // The console's client reconnects by itself and rejoins; until then the media stays.
        const quint64 generation = ++live->connectionGeneration;
        const QString id = live->session.id;
        QTimer::singleShot(m_timing.rejoinGraceMs, this, [this, id, generation] {
            const std::shared_ptr<Live> held = m_sessions.value(id);
            if (held && !held->ended && held->connectionGeneration == generation)
                endSession(id, QStringLiteral("ConnectionClosed"), false);
        });
    }
}

void ViewingAgents::closeMedia(Live &live)
{
    if (!live.media)
        return;
    live.media->disconnect(this);
    live.media->close();
    // It may be inside one of its own signals right now.
    live.media.release()->deleteLater();
}

void ViewingAgents::sendToSession(const Live &live, const QString &target,
                                  const QJsonArray &arguments)
{
    // With no connection bound, the message is dropped, not queued for the next connection.
    if (!live.connectionId.isEmpty())
        m_hub.sendTo(live.connectionId, target, arguments);
}

std::shared_ptr<SyntheticDesktop> ViewingAgents::desktopFor(const Live &live)
{
    // operator[] inserts an empty entry on a machine's first lookup. The desktop is then built
    // with that session's names and kept for every later session of the same machine, even after
    // sessions end.
    std::shared_ptr<SyntheticDesktop> &desktop = m_desktops[live.session.virtualMachineId];
    if (!desktop)
        desktop = std::make_shared<SyntheticDesktop>(live.machineName, live.employeeName);
    return desktop;
}

void ViewingAgents::pruneEnded()
{
    // Drops the oldest ended sessions first; active sessions are never in m_endedOrder.
    while (m_endedOrder.size() > maxEndedSessions)
        m_sessions.remove(m_endedOrder.takeFirst());
}

} // namespace sim

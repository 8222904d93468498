#pragma once

#include "areas/viewing/agent_media.h"
#include "areas/viewing/stun_responder.h"
#include "areas/viewing/viewing_sessions.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sim {

class MonitorHub;
class SyntheticDesktop;
struct HubCaller;
struct SimContext;

// The workstation side of live viewing sessions: the viewing-session methods of the monitor
// hub, and what each session's simulated agent does. The console joins a session on a hub
// connection of its own; its offer makes the agent's media (through the media factory), whose
// answer and candidates go back to that connection, and whose "input" channel drives the
// workstation's synthetic desktop. Chat is answered by the simulated employee after about a
// second; a voice call is taken after about a second and a half (unless a test says otherwise).
//
// A session ends when it is stopped, when an administrator or a test disconnects it, when its
// workstation leaves Online, when nobody joins it in time, or when its hub connection closes
// and is not rejoined in time. SessionEnded reaches the session's connection in the first
// three cases.
class ViewingAgents : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int chatReplyMs = 1000;
        int callAnswerMs = 1500;
        int joinTimeoutMs = 120000; // a ticket nobody joins ends after this long
        int rejoinGraceMs = 60000;  // a session whose connection closed waits this long
    };

    // The call states of a session's voice call.
    enum class CallState { Idle, Ringing, Connected };

    ViewingAgents(SimContext &ctx, MonitorHub &hub, QObject *parent = nullptr);
    ~ViewingAgents() override;

    void setTiming(Timing timing) { m_timing = timing; }
    const Timing &timing() const { return m_timing; }
    // Makes each session's media; without one, SendOffer fails.
    void setMediaFactory(AgentMediaFactory factory) { m_mediaFactory = std::move(factory); }

    // The ICE servers a stream ticket hands out: the loopback STUN responder, or none when it
    // could not start.
    QJsonArray iceServers() const;

    // A ticket was issued: the session waits for its join.
    void sessionOpened(const ViewingSession &session, const QSize &screenSize,
                       const QString &machineName, const QString &employeeName);
    // Ends a session: its media closes and, with `notify`, its connection gets SessionEnded.
    // False when it was not active.
    bool endSession(const QString &sessionId, const QString &reason, bool notify);
    // The agent sends at the new quality from now on.
    void applyQuality(const QString &sessionId, const QualityProfile &quality);
    // Somebody is watching the workstation live (a session not ended).
    bool watched(const QString &vmId) const;
    // A workstation's status changed; its sessions end unless it is still Online.
    void machineStatusChanged(const QString &vmId, const QString &status);

    // Adds an event to the audit trail.
    void recordEvent(const QString &eventType, const QString &actorId, const QString &vmId,
                     const QString &result, const QString &metadata = {},
                     const QString &sourceAddress = QStringLiteral("127.0.0.1"));

    // For tests: the medias not closed yet; a session's state, received input messages and
    // chat lines (null when unknown); steering the simulated employee's side of a call.
    int mediaAlive() const;
    std::optional<QJsonObject> inspect(const QString &sessionId) const;
    bool declineNextCall(const QString &sessionId);
    // The employee's mute is toggled; answers the new flag, nothing when no call is connected.
    std::optional<bool> toggleEmployeeMute(const QString &sessionId);
    // The employee hangs up; false when no call was ringing or connected.
    bool employeeEndsCall(const QString &sessionId);

private:
    struct Live;

    QJsonValue join(const HubCaller &caller, const QJsonArray &arguments);
    QJsonValue rejoin(const HubCaller &caller, const QJsonArray &arguments);
    QJsonValue offer(const HubCaller &caller, const QJsonArray &arguments);
    QJsonValue candidate(const HubCaller &caller, const QJsonArray &arguments);
    QJsonValue chat(const HubCaller &caller, const QJsonArray &arguments);
    QJsonValue startCall(const HubCaller &caller, const QJsonArray &arguments);
    QJsonValue endCall(const HubCaller &caller, const QJsonArray &arguments);

    Live &sessionFor(const HubCaller &caller, const QJsonValue &id);
    Live &joinedSession(const HubCaller &caller, const QJsonValue &id);
    void onConnectionClosed(const QString &connectionId);
    void closeMedia(Live &live);
    void sendToSession(const Live &live, const QString &target, const QJsonArray &arguments);
    std::shared_ptr<SyntheticDesktop> desktopFor(const Live &live);
    void pruneEnded();

    SimContext &m_ctx;
    MonitorHub &m_hub;
    Timing m_timing;
    AgentMediaFactory m_mediaFactory;
    StunResponder m_stun;
    QHash<QString, std::shared_ptr<Live>> m_sessions;             // by session id
    QStringList m_endedOrder;                                     // oldest first
    QHash<QString, std::shared_ptr<SyntheticDesktop>> m_desktops; // by workstation id
};

} // namespace sim

#pragma once

#include "live/viewing/viewing_types.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QVideoSink;
class Services;

namespace viewing {

// How a link is made.
struct LinkOptions
{
    // Send-and-receive audio with a talk sender when the ticket permits audio.
    bool talk = false;
    // Remote audio is not played (live tiles).
    bool muted = false;
    // Decoded pictures are handed to the video sink. Off, they are only counted (the bare
    // receive pipeline benchmarks compare with).
    bool presentVideo = true;
};

} // namespace viewing

// One open session link: the peer connection to the workstation's agent, the session's own
// hub connection, the "input" data channel and the talk sender. The viewer window and the live
// tiles use it through this interface; the real one speaks WebRTC through GStreamer
// (WebRtcSessionLink), tests give fakes.
//
// Lifetime: made by viewing::makeLink (or a test), then open(); close() (or destruction) dismantles
// whatever exists at that moment — the talk sender, the hub connection, the peer connection — and
// no signal is emitted after it. Every method runs on the thread the link lives on.
class ViewingLink : public QObject
{
    Q_OBJECT

public:
    using Options = viewing::LinkOptions;

    using QObject::QObject;
    ~ViewingLink() override = default;

    // Sets the link up: peer connection, transceivers, data channel, hub connection, join,
    // offer. `givenUp` is asked after the join, after the local description is set and after
    // the offer is sent; when it answers true the link dismantles itself and open() returns
    // false. Throws UserError when the hub cannot be started or joined or the set-up fails
    // (the link is then dismantled).
    [[nodiscard]] virtual QCoro::Task<bool> open(std::function<bool()> givenUp) = 0;

    // Dismantles the link now. Idempotent.
    virtual void close() = 0;

    // Decoded video frames go to this sink (may be null; may change at any time).
    virtual void setVideoSink(QVideoSink *sink) = 0;
    // Plays remote audio or not.
    virtual void setAudioMuted(bool muted) = 0;

    // The "input" data channel exists (the ticket permits remote control) / is open.
    virtual bool hasInputChannel() const = 0;
    virtual bool inputChannelOpen() const = 0;
    // Sends one input message (JSON text) when the channel is open; answers false and drops
    // it otherwise.
    virtual bool sendInput(const QString &json) = 0;

    // The talk sender exists (talk option and audio permitted).
    virtual bool hasTalkSender() const = 0;
    // Opens the microphone and sends it; completes when it flows (or at once when talk was
    // stopped meanwhile). Throws UserError when no microphone can be opened. One acquisition
    // at a time: a second start while one runs joins it.
    [[nodiscard]] virtual QCoro::Task<> startTalk() = 0;
    // Stops sending and releases the microphone.
    virtual void stopTalk() = 0;

    // Hub calls of the session. Throw UserError with the hub's error text.
    [[nodiscard]] virtual QCoro::Task<> sendChat(const QString &text) = 0;
    [[nodiscard]] virtual QCoro::Task<> startMicCall() = 0;
    [[nodiscard]] virtual QCoro::Task<> endMicCall() = 0;

    // One statistics pass; nothing when the read failed.
    [[nodiscard]] virtual QCoro::Task<std::optional<viewing::LinkStatsReading>> readStats() = 0;

signals:
    // The first remote video arrived (frames now reach the sink).
    void streamArrived();
    // The peer connection failed or closed.
    void connectionLost();
    // The service ended the session (the peer connection is closed).
    void sessionEnded();
    // The hub reconnected but the session could not be rejoined (the peer connection is closed).
    void rejoinFailed(const QString &message);
    void rejoined();
    void inputChannelOpenChanged(bool open);
    void chatMessage(const QString &text);
    void micCallAccepted();
    void micCallDeclined();
    void micCallEnded();
    void employeeMutedChanged(bool muted);
};

namespace viewing {
// Makes the link of a session: the services' link factory when they have one, else the WebRTC
// link with its hub connection from the services. Null without services.
std::unique_ptr<ViewingLink> makeLink(const Services *services, const StreamTicket &ticket,
                                      const LinkOptions &options);
} // namespace viewing

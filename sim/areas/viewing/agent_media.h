#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace sim {

class SyntheticDesktop;

// The media end of a simulated agent in one viewing session: it answers the console's offer,
// sends the picture of the workstation's screen (and its system audio when permitted), takes
// the console's ICE candidates and reports the messages of the "input" data channel. The real
// one is a GStreamer webrtcbin (WebRtcAgentMedia); tests of the service give fakes.
//
// Signals may only be emitted on the thread the object lives on (the service's thread).
class AgentMedia : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QSize screenSize{1920, 1080}; // the chosen display's resolution
        int maxWidth = 0;             // applied quality; 0: the source's own size
        int maxHeight = 0;
        int targetFps = 30;
        bool systemAudio = false;                  // send the machine's audio
        bool acceptsTalk = false;                  // receive the console's talk audio
        bool remoteControl = false;                // honour the "input" data channel
        std::shared_ptr<SyntheticDesktop> desktop; // what the screen shows
    };

    using QObject::QObject;
    ~AgentMedia() override = default;

    // The console's offer (SDP text); answerReady follows, or failed.
    virtual void handleOffer(const QString &sdp) = 0;
    // One of the console's candidates, in its JSON text form.
    virtual void addRemoteCandidate(const QString &candidateJson) = 0;
    // A quality change applied by the service: the picture is scaled anew without a new
    // negotiation.
    virtual void applyQuality(int maxWidth, int maxHeight, int targetFps) = 0;
    // Ends the media at once; no signal follows.
    virtual void close() = 0;
    // Pictures of the screen sent so far.
    virtual qint64 framesSent() const { return 0; }

signals:
    void answerReady(const QString &sdp);
    // A local candidate in its JSON text form (`candidate`, `sdpMid`, `sdpMLineIndex`).
    void localCandidate(const QString &candidateJson);
    // One message of the "input" channel, parsed.
    void inputMessage(const QJsonObject &message);
    void failed(const QString &error);
};

using AgentMediaFactory = std::function<std::unique_ptr<AgentMedia>(const AgentMedia::Config &)>;

} // namespace sim

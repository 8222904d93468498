#pragma once

#include "areas/viewing/agent_media.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace gstx {
class Mailbox;
}

namespace sim {

class EncodedClips;

// The simulated agent's media on GStreamer's webrtcbin: it paints the workstation's synthetic
// desktop at the chosen display's size, scales it to the applied quality, encodes it as H.264
// and sends it (with a quiet tone as the machine's audio when permitted); it receives the
// console's voice and drops it, and reads the "input" data channel.
//
// Given encoded clips, it replays the recorded desktop of its size and rate instead (with
// timestamps of the moment each picture is sent and a key frame every second), which costs
// next to nothing per session; remote control then reaches the desktop but does not show.
class WebRtcAgentMedia : public AgentMedia
{
    Q_OBJECT

public:
    enum class Video {
        Live,   // paint and encode every picture
        Replay, // send the recorded desktop
    };

    explicit WebRtcAgentMedia(Config config, std::shared_ptr<EncodedClips> clips = {},
                              QObject *parent = nullptr);
    ~WebRtcAgentMedia() override;

    // Replaying agents of one factory share their clips.
    static AgentMediaFactory factory(Video video = Video::Live);

    void handleOffer(const QString &sdp) override;
    void addRemoteCandidate(const QString &candidateJson) override;
    void applyQuality(int maxWidth, int maxHeight, int targetFps) override;
    void close() override;

    qint64 framesSent() const override;

private:
    struct Shared;

    std::shared_ptr<gstx::Mailbox> mailbox() const;
    void fail(const QString &error);
    void onRemoteDescriptionSet(bool ok);
    void onAnswerCreated(const QString &sdp);
    void addCandidate(int mline, const QString &candidate);

    Config m_config;
    std::shared_ptr<Shared> m_shared;
    QStringList m_mids;
    bool m_remoteSet = false;
    bool m_closed = false;
    bool m_offered = false;
    QList<std::pair<int, QString>> m_waitingCandidates;
};

} // namespace sim

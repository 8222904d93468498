#pragma once

#include "live/viewing/viewing_types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

#include <QVideoSink>

// The console's end of one WebRTC peer connection, on GStreamer's webrtcbin: it offers to
// receive the workstation's screen (and its audio), optionally sends the administrator's voice,
// and carries the "input" data channel. Decoded frames go to a QVideoSink; remote audio plays
// on the default output. Signals are emitted on the object's thread; GStreamer's threads never
// touch the object.
class WebRtcPeer : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QList<viewing::IceServer> iceServers;
        bool receiveAudio = false; // an audio transceiver
        bool talk = false;         // … that also sends (needs receiveAudio)
        bool dataChannel = false;  // the "input" channel
        bool audioMuted = false;
        bool presentVideo = true; // off: decoded pictures are counted and dropped
    };

    explicit WebRtcPeer(Config config, QObject *parent = nullptr);
    ~WebRtcPeer() override;

    // Builds the pipeline, its transceivers and data channel and starts it. Throws UserError.
    void start();
    // Creates the offer and sets it as local description; answers its SDP. Throws UserError.
    [[nodiscard]] QCoro::Task<QString> createOffer();
    // The media ids of the local description, in m-line order.
    QStringList localMids() const { return m_localMids; }
    // Applies the remote answer; answerApplied follows.
    void applyAnswer(const QString &sdp);
    void addRemoteCandidate(int mline, const QString &candidate);

    void setVideoSink(QVideoSink *sink);
    void setAudioMuted(bool muted);

    bool hasDataChannel() const { return m_config.dataChannel; }
    bool dataChannelOpen() const { return !m_closed && m_channelOpen; }
    bool sendText(const QString &text);

    bool canTalk() const { return m_config.talk; }
    // Opens the microphone and sends it instead of silence; completes when its first sound
    // has passed. Throws UserError when there is no microphone.
    [[nodiscard]] QCoro::Task<> openMicrophone();
    // Sends silence again and releases the microphone.
    void closeMicrophone();
    bool microphoneOpen() const { return m_micBin != nullptr; }

    [[nodiscard]] QCoro::Task<std::optional<viewing::LinkStatsReading>> readStats();

    // Ends the peer connection: no signal follows; the pipeline is torn down off this thread.
    void close();
    bool isClosed() const { return m_closed; }

signals:
    void localCandidate(int mline, const QString &candidate);
    void answerApplied(bool ok);
    // The first remote video arrived.
    void videoArrived();
    // The connection failed, closed, or the pipeline stopped with an error.
    void connectionLost(const QString &reason);
    void dataChannelOpenChanged(bool open);

private:
    struct Shared;

    void deliverFrame();
    void onDataChannelState(bool open);

    Config m_config;
    std::shared_ptr<Shared> m_shared;
    QPointer<QVideoSink> m_sink;
    QStringList m_localMids;
    bool m_channelOpen = false;
    bool m_closed = false;
    struct _GstElement *m_micBin = nullptr;
    quint64 m_micGeneration = 0;
};

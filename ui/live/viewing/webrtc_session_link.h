#pragma once

#include "live/viewing/viewing_link.h"
#include "live/viewing/viewing_rules.h"

#include <QList>
#include <QPointer>
#include <QVideoSink>

#include <functional>

class HubConnection;
class Services;
class WebRtcPeer;

// The session link over WebRTC: a WebRtcPeer for the media and a hub connection of its own for
// the session's signalling (join, offer, answer, candidates, chat, calls, the end of the
// session). Candidates of the agent that come before the answer is applied wait, in order.
class WebRtcSessionLink : public ViewingLink
{
    Q_OBJECT

public:
    // The session's hub connection comes from `services` (tests point it at their own hub).
    WebRtcSessionLink(viewing::StreamTicket ticket, Options options, const Services *services,
                      QObject *parent = nullptr);
    ~WebRtcSessionLink() override;

    [[nodiscard]] QCoro::Task<bool> open(std::function<bool()> givenUp) override;
    void close() override;

    void setVideoSink(QVideoSink *sink) override;
    void setAudioMuted(bool muted) override;

    bool hasInputChannel() const override;
    bool inputChannelOpen() const override;
    bool sendInput(const QString &json) override;

    bool hasTalkSender() const override;
    [[nodiscard]] QCoro::Task<> startTalk() override;
    void stopTalk() override;

    [[nodiscard]] QCoro::Task<> sendChat(const QString &text) override;
    [[nodiscard]] QCoro::Task<> startMicCall() override;
    [[nodiscard]] QCoro::Task<> endMicCall() override;

    [[nodiscard]] QCoro::Task<std::optional<viewing::LinkStatsReading>> readStats() override;

    const viewing::StreamTicket &ticket() const { return m_ticket; }

signals:
    // A microphone acquisition ended (empty: it flows or was no longer wanted).
    void talkAcquisitionDone(const QString &error);

private:
    [[nodiscard]] QCoro::Task<> invokeSession(QString method, QJsonArray arguments);
    void registerHubEvents();
    void onAnswer(const QString &sdp);
    void onAnswerApplied(bool ok);
    void onRemoteCandidate(const QString &json);
    void addCandidate(const viewing::RemoteCandidate &candidate);
    void onLocalCandidate(int mline, const QString &candidate);
    [[nodiscard]] QCoro::Task<> rejoin();

    viewing::StreamTicket m_ticket;
    Options m_options;
    QPointer<WebRtcPeer> m_peer;
    QPointer<const Services> m_services;
    QPointer<HubConnection> m_hub;
    QPointer<QVideoSink> m_sink;
    bool m_closed = false;
    bool m_sendCandidates = false;
    bool m_answerApplied = false;
    QList<viewing::RemoteCandidate> m_waitingCandidates;
    bool m_talkWanted = false;
    bool m_acquiring = false;
};

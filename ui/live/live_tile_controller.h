#pragma once

#include "core/services.h"
#include "live/live_media.h"
#include "live/viewing/stats_sampler.h"
#include "live/viewing/viewing_types.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVideoSink>

#include <optional>

class LiveTileSession;

// One live tile's own watching: a view-only, muted viewing session of its workstation that
// starts only on "Start viewing" and ends when watching is switched off, when the workstation
// leaves `connected`, when the tile shows another workstation or when the tile goes away (page,
// view or section changed). While the stream is up it samples the statistics once a second.
//
//     LiveTileController {
//         vmId: entry.id; vmStatus: entry.status; captureState: entry.captureState ?? ""
//         videoSink: picture.videoSink
//     }
class LiveTileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // The workstation's console status; watching needs "connected".
    Q_PROPERTY(QString vmStatus READ vmStatus WRITE setVmStatus NOTIFY vmStatusChanged)
    Q_PROPERTY(
        QString captureState READ captureState WRITE setCaptureState NOTIFY captureStateChanged)
    // Where decoded frames go (the picture's sink).
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

    Q_PROPERTY(bool watching READ watching NOTIFY watchingChanged)
    Q_PROPERTY(LiveMedia::State mediaState READ mediaState NOTIFY mediaStateChanged)
    // The session being watched (empty before its ticket and after it ended).
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY sessionChanged)

    // The footer: "Quality " with the applied profile (or "—") and its hint, then the frame
    // rate, the bitrate and the round-trip time ("—" when unknown).
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY sessionChanged)
    Q_PROPERTY(QString qualityHint READ qualityHint NOTIFY sessionChanged)
    Q_PROPERTY(QString fps READ fps NOTIFY statisticsChanged)
    Q_PROPERTY(QString bitrate READ bitrate NOTIFY statisticsChanged)
    Q_PROPERTY(QString latency READ latency NOTIFY statisticsChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY statisticsChanged)
    // The line over the picture while the stream is up: the capture state's label, or the
    // frozen-feed warning; empty otherwise.
    Q_PROPERTY(QString warningText READ warningText NOTIFY statisticsChanged)

public:
    explicit LiveTileController(QObject *parent = nullptr);
    ~LiveTileController() override;

    // The services of the tile's sessions: those given here (tests), else those of the engine
    // that made the tile (Services::of). Before startViewing().
    void setServices(Services *services) { m_services = services; }
    Services *services() const;

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QString vmStatus() const { return m_vmStatus; }
    void setVmStatus(const QString &status);
    QString captureState() const { return m_captureState; }
    void setCaptureState(const QString &state);
    QVideoSink *videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink *sink);

    bool watching() const { return m_watching; }
    LiveMedia::State mediaState() const { return m_media; }
    QString sessionId() const;

    QString qualityText() const;
    QString qualityHint() const;
    QString fps() const { return m_stats.statistics().fps; }
    QString bitrate() const { return m_stats.statistics().bitrate; }
    QString latency() const { return m_stats.statistics().roundTripTime; }
    bool frozen() const { return m_stats.frozen(); }
    // Samples the statistics once a second while the stream is up.
    viewing::StatsSampler *statsSampler() { return &m_stats; }
    QString warningText() const;

    // "Start viewing": opens the view-only session (only while connected).
    Q_INVOKABLE void startViewing();
    // Switches watching off and ends the session ("Try again" does this too).
    Q_INVOKABLE void stopViewing();

signals:
    void vmIdChanged();
    void vmStatusChanged();
    void captureStateChanged();
    void videoSinkChanged();
    void watchingChanged();
    void mediaStateChanged();
    void sessionChanged();
    void statisticsChanged();

private:
    void setWatching(bool on);
    void setMedia(LiveMedia::State state);
    void endSession();

    QPointer<Services> m_services;
    QString m_vmId;
    QString m_vmStatus;
    QString m_captureState;
    QPointer<QVideoSink> m_sink;
    bool m_watching = false;
    LiveMedia::State m_media = LiveMedia::State::Idle;
    LiveTileSession *m_session = nullptr; // ends itself after end()
    std::optional<viewing::AppliedQuality> m_applied;
    viewing::StatsSampler m_stats;
};

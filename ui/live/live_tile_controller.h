#pragma once

#include "viewing_rules.h"
#include "viewing_types.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QVideoSink>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;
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
    // "idle", "connecting", "connected" or "failed".
    Q_PROPERTY(QString mediaState READ mediaState NOTIFY mediaStateChanged)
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
    enum class MediaState { Idle, Connecting, Connected, Failed };

    static constexpr int statsIntervalMs = 1000;

    explicit LiveTileController(QObject *parent = nullptr);
    ~LiveTileController() override;

    // Tests talk to their own service; the default is the process's API client.
    void setApiClient(ApiClient *api) { m_api = api; }

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QString vmStatus() const { return m_vmStatus; }
    void setVmStatus(const QString &status);
    QString captureState() const { return m_captureState; }
    void setCaptureState(const QString &state);
    QVideoSink *videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink *sink);

    bool watching() const { return m_watching; }
    MediaState media() const { return m_media; }
    QString mediaState() const;
    QString sessionId() const;

    QString qualityText() const;
    QString qualityHint() const;
    QString fps() const { return m_stats.statistics().fps; }
    QString bitrate() const { return m_stats.statistics().bitrate; }
    QString latency() const { return m_stats.statistics().roundTripTime; }
    bool frozen() const { return m_stats.frozen(); }
    QString warningText() const;

    // "Start viewing": opens the view-only session (only while connected).
    Q_INVOKABLE void startViewing();
    // Switches watching off and ends the session ("Try again" does this too).
    Q_INVOKABLE void stopViewing();

    // One statistics pass (the timer calls it every second while connected).
    QCoro::Task<> sampleStatistics();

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
    void setMedia(MediaState state);
    void endSession();

    QPointer<ApiClient> m_api;
    QString m_vmId;
    QString m_vmStatus;
    QString m_captureState;
    QPointer<QVideoSink> m_sink;
    bool m_watching = false;
    MediaState m_media = MediaState::Idle;
    LiveTileSession *m_session = nullptr; // ends itself after end()
    std::optional<viewing::AppliedQuality> m_applied;
    viewing::StatsTracker m_stats;
    QTimer m_statsTimer;
    quint64 m_connectedPeriod = 0; // bumped on each entry into and exit from `connected`
    bool m_reading = false;
};

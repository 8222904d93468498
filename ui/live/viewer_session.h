#pragma once

#include "live/live_media.h"
#include "live/viewing/stats_sampler.h"
#include "live/viewing/viewing_link.h"
#include "live/viewing/viewing_rules.h"
#include "live/viewing/viewing_types.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QVideoSink>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class Services;
class SessionController;

// A viewer window's viewing session: the ticket (through the SessionController), the link it
// opens, the media state and what the stage shows, the quality, the statistics, and the ending
// (Exit Stream, the window closing, the service ending it). Every link ends through one path,
// endLink(), which emits linkChanged() so that the window's other parts (remote control, talk,
// call, chat) drop what belonged to the link that is gone.
class ViewerSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    Q_PROPERTY(TicketState ticketState READ ticketState NOTIFY ticketStateChanged)
    Q_PROPERTY(LiveMedia::State mediaState READ mediaState NOTIFY mediaStateChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    // What the stage says while there is no picture: a spinner while waiting, an icon for a
    // refusal or failure, the title, the detail and the button's text (`stageFace()`).
    Q_PROPERTY(bool stageWaiting READ stageWaiting NOTIFY stageChanged)
    Q_PROPERTY(QString stageIcon READ stageIcon NOTIFY stageChanged)
    Q_PROPERTY(QString stageTitle READ stageTitle NOTIFY stageChanged)
    Q_PROPERTY(QString stageDetail READ stageDetail NOTIFY stageChanged)
    Q_PROPERTY(QString stageAction READ stageAction NOTIFY stageChanged)
    Q_PROPERTY(bool authorized READ authorized NOTIFY ticketStateChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY mediaStateChanged)
    // Why the ticket was refused.
    Q_PROPERTY(QString error READ error NOTIFY ticketStateChanged)
    // What the ticket permits, and the session kind badge ("CONTROL AVAILABLE"…).
    Q_PROPERTY(QString kindText READ kindText NOTIFY ticketStateChanged)
    Q_PROPERTY(bool audioPermitted READ audioPermitted NOTIFY ticketStateChanged)
    Q_PROPERTY(bool remoteControlPermitted READ remoteControlPermitted NOTIFY ticketStateChanged)
    Q_PROPERTY(bool chatAvailable READ chatAvailable NOTIFY ticketStateChanged)
    Q_PROPERTY(bool callAvailable READ callAvailable NOTIFY ticketStateChanged)
    // "Secure Connection" while authorised, else "Not connected".
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY ticketStateChanged)

    // Quality: the mode shown, the applied quality ({profile, maxWidth, maxHeight, targetFps},
    // empty when unknown) and its text ("1280x720 @ 15fps"), the error of the last change.
    Q_PROPERTY(QStringList qualityModes READ qualityModes CONSTANT)
    Q_PROPERTY(QString quality READ quality NOTIFY qualityChanged)
    Q_PROPERTY(QVariantMap appliedQuality READ appliedQuality NOTIFY qualityChanged)
    Q_PROPERTY(QString appliedQualityText READ appliedQualityText NOTIFY qualityChanged)
    Q_PROPERTY(QString qualityError READ qualityError NOTIFY qualityChanged)

    // The seven statistics texts and the frozen flag of the connected period.
    Q_PROPERTY(QVariantMap statistics READ statistics NOTIFY statisticsChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY statisticsChanged)

    // The window stopped its session or the service ended it; the cover after Exit.
    Q_PROPERTY(bool stopped READ stopped NOTIFY stoppedChanged)
    Q_PROPERTY(bool stoppedCover READ stoppedCover NOTIFY stoppedChanged)
    // A manual reconnect waits for its stream.
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)

    // Where the decoded video goes (the view's VideoOutput.videoSink).
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

public:
    enum class TicketState { Idle, Requesting, Authorized, Denied };
    Q_ENUM(TicketState)
    // What the stage shows.
    enum class Stage { Requesting, Denied, Negotiating, Video, Failed };
    Q_ENUM(Stage)
    struct StageFace
    {
        bool waiting = false; // the spinner
        QString icon;         // "lock" when refused, "error_outline" when failed
        QString title;
        QString detail;
        QString action; // "Retry" when refused, "Reconnect" when failed
    };
    // The stage's texts and icon for a stage; `error` is why the ticket was refused.
    static StageFace stageFace(Stage stage, const QString &error);
    // Why a link ends.
    enum class LinkEnd {
        Replaced,     // a new ticket was asked for
        Closed,       // the window stopped its session
        ServiceEnded, // the service ended the session: no stop is sent for it
    };
    Q_ENUM(LinkEnd)

    explicit ViewerSession(QObject *parent = nullptr);
    ~ViewerSession() override;

    // The services the session's calls and links use (its owner's). Before start().
    void setServices(Services *services);
    void setStatisticsInterval(std::chrono::milliseconds interval);
    void setStoppedCoverDelay(std::chrono::milliseconds delay);

    // Starts the session of a workstation: requests its ticket. Once.
    void start(const QString &vmId);
    bool started() const { return m_session != nullptr; }

    SessionController *sessionController() const { return m_session; }
    // The current link (null between links); parts hold it only while linkChanged() says so.
    const std::shared_ptr<ViewingLink> &link() const { return m_link; }
    // The display the next ticket asks for (empty: all displays).
    void setDisplayId(const QString &displayId) { m_displayId = displayId; }
    // Records an event on the current session (nothing without one).
    void recordEvent(const QString &eventType, std::optional<QJsonObject> metadata = {});

    TicketState ticketState() const;
    LiveMedia::State mediaState() const { return m_media; }
    Stage stage() const;
    bool stageWaiting() const { return stageFace(stage(), error()).waiting; }
    QString stageIcon() const { return stageFace(stage(), error()).icon; }
    QString stageTitle() const { return stageFace(stage(), error()).title; }
    QString stageDetail() const { return stageFace(stage(), error()).detail; }
    QString stageAction() const { return stageFace(stage(), error()).action; }
    bool authorized() const;
    bool connected() const { return m_media == LiveMedia::State::Connected; }
    QString error() const;
    QString kindText() const;
    bool audioPermitted() const;
    bool remoteControlPermitted() const;
    bool chatAvailable() const;
    bool callAvailable() const;
    QString connectionText() const;

    QStringList qualityModes() const { return viewing::qualityModes(); }
    QString quality() const { return m_quality; }
    QVariantMap appliedQuality() const;
    QString appliedQualityText() const { return viewing::appliedQualityText(m_applied); }
    QString qualityError() const { return m_qualityError; }

    QVariantMap statistics() const { return m_stats.statistics().toVariantMap(); }
    bool frozen() const { return m_stats.frozen(); }
    viewing::StatsSampler *statsSampler() { return &m_stats; }

    bool stopped() const { return m_stopped; }
    bool stoppedCover() const { return m_stoppedCover; }
    bool restoring() const { return m_restoring; }
    // Exited or closing: nothing new starts.
    bool closed() const { return m_closed; }

    QVideoSink *videoSink() const { return m_videoSink; }
    void setVideoSink(QVideoSink *sink);

    Q_INVOKABLE void chooseQuality(const QString &mode);
    // A new ticket for the chosen display at the quality shown (display choice, retry).
    Q_INVOKABLE void renew();
    // The control bar's reconnect: records the lost connection and waits for the new stream.
    Q_INVOKABLE void reconnect();
    // "Retry" of a refused ticket and "Reconnect" of a failed connection.
    Q_INVOKABLE void retry() { renew(); }
    // "Exit Stream": stops the session; the cover shows after a moment if the window stays.
    void exit();
    // The window is closing: stops the session unless it has been stopped already. Once.
    void close();

signals:
    void ticketStateChanged();
    void mediaStateChanged();
    void stageChanged();
    void qualityChanged();
    void statisticsChanged();
    void stoppedChanged();
    void restoringChanged();
    void videoSinkChanged();
    // A link was opened or the link ended (link() tells which): whatever belonged to the old
    // one is gone. `why` says how the old one ended when it ended.
    void linkChanged(ViewerSession::LinkEnd why);
    // The new link is set up (its talk sender and input channel can be read).
    void linkOpened();

private:
    void onTicket(bool ticketChanged);
    void openLink();
    [[nodiscard]] QCoro::Task<> runOpen(std::shared_ptr<ViewingLink> link, quint64 generation);
    // The one way a link ends.
    void endLink(LinkEnd why);
    void setMedia(LiveMedia::State state);
    void setStopped(bool stopped);
    void setRestoring(bool restoring);
    void requestTicket(bool withDisplay);
    void onStreamArrived();
    [[nodiscard]] QCoro::Task<> runQualityChange(QString mode);

    QPointer<Services> m_services;
    SessionController *m_session = nullptr;
    std::shared_ptr<ViewingLink> m_link;
    quint64 m_linkGeneration = 0;
    quint64 m_ticketSerial = 0; // bumped by every new ticket
    quint64 m_linkSerial = 0;   // the ticket the current link was opened for; 0 for none
    LiveMedia::State m_media = LiveMedia::State::Idle;
    Stage m_lastStage = Stage::Requesting;
    QString m_displayId;

    QString m_quality = QStringLiteral("Balanced");
    std::optional<viewing::AppliedQuality> m_applied;
    QString m_qualityError;

    viewing::StatsSampler m_stats;

    bool m_stopped = false;
    bool m_stoppedCover = false;
    bool m_restoring = false;
    bool m_closed = false;
    QString m_closeReason;
    QPointer<QVideoSink> m_videoSink;
    QTimer m_coverTimer;
};

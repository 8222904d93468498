#pragma once

#include "viewing/viewing_link.h"
#include "viewing/viewing_rules.h"
#include "viewing/viewing_types.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QVideoSink>
#include <QWindow>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class SessionController;

// The viewers of the process tell each other which workstation they show, so that the newest
// viewer of a workstation closes the older one.
class ViewerBus : public QObject
{
    Q_OBJECT

public:
    static ViewerBus *instance();

signals:
    // A viewer of `vmId` opened; `instanceId` names the window that announced it.
    void tabOpened(const QString &vmId, const QString &instanceId);

private:
    using QObject::QObject;
};

// One viewer window's state: the viewing session of one workstation (ticket, link, media),
// what the stage and its overlays show, the control bar's choices, remote control, talk, chat
// and the voice call. The view lays it out and forwards input; the window closes when
// `closeRequested` is sent.
class ViewerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Viewer windows are opened by the console")

    Q_PROPERTY(QString vmId READ vmId NOTIFY identityChanged)
    Q_PROPERTY(QString vmName READ vmName NOTIFY identityChanged)
    Q_PROPERTY(QString employee READ employee NOTIFY identityChanged)
    // The employee's name, else the machine name.
    Q_PROPERTY(QString headline READ headline NOTIFY identityChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY identityChanged)
    Q_PROPERTY(bool hasVm READ hasVm NOTIFY identityChanged)

    // "idle", "requesting", "authorized", "denied".
    Q_PROPERTY(QString ticketState READ ticketState NOTIFY ticketStateChanged)
    // "idle", "connecting", "connected", "failed".
    Q_PROPERTY(QString mediaState READ mediaState NOTIFY mediaStateChanged)
    // What the stage shows: "requesting", "denied", "video", "failed" or "negotiating".
    Q_PROPERTY(QString stage READ stage NOTIFY stageChanged)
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

    // "fit" or "native", and the button's text.
    Q_PROPERTY(QString fitMode READ fitMode NOTIFY fitModeChanged)
    Q_PROPERTY(QString fitText READ fitText NOTIFY fitModeChanged)

    // The workstation's displays (the service's records), the menu's entries ({id, text,
    // chosen}), whether the display button shows (more than one display) and its text.
    Q_PROPERTY(QVariantList displays READ displays NOTIFY detailsChanged)
    Q_PROPERTY(QVariantList displayMenu READ displayMenu NOTIFY detailsChanged)
    Q_PROPERTY(bool displayChoice READ displayChoice NOTIFY detailsChanged)
    Q_PROPERTY(QString chosenDisplayId READ chosenDisplayId NOTIFY detailsChanged)
    Q_PROPERTY(QString displayButtonText READ displayButtonText NOTIFY detailsChanged)
    Q_PROPERTY(QString sourceResolution READ sourceResolution NOTIFY detailsChanged)
    // The workstation's capture state (empty when it has none).
    Q_PROPERTY(QString captureState READ captureState NOTIFY detailsChanged)

    // The seven statistics texts, the frozen flag and the warning line.
    Q_PROPERTY(QVariantMap statistics READ statistics NOTIFY statisticsChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY statisticsChanged)
    Q_PROPERTY(QString warningLine READ warningLine NOTIFY warningLineChanged)

    // Remote control.
    Q_PROPERTY(bool controlActive READ controlActive NOTIFY controlChanged)
    Q_PROPERTY(bool inputChannelOpen READ inputChannelOpen NOTIFY controlChanged)
    Q_PROPERTY(bool controlEnabled READ controlEnabled NOTIFY controlChanged)
    Q_PROPERTY(QString controlText READ controlText NOTIFY controlChanged)
    Q_PROPERTY(QString controlHint READ controlHint NOTIFY controlChanged)

    // Talk.
    Q_PROPERTY(bool talkAvailable READ talkAvailable NOTIFY talkChanged)
    Q_PROPERTY(bool talking READ talking NOTIFY talkChanged)
    Q_PROPERTY(bool openingMic READ openingMic NOTIFY talkChanged)
    Q_PROPERTY(QString micError READ micError NOTIFY talkChanged)
    Q_PROPERTY(QString talkText READ talkText NOTIFY talkChanged)
    Q_PROPERTY(QString talkHint READ talkHint NOTIFY talkChanged)

    // Audio that could not start with sound (the link reports it).
    Q_PROPERTY(bool autoplayBlocked READ autoplayBlocked NOTIFY autoplayBlockedChanged)

    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY overlayShownChanged)
    Q_PROPERTY(bool controlBarShown READ controlBarShown NOTIFY controlBarShownChanged)
    // The window's actual full-screen state, as the view reports it.
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationChanged)

    // Chat: the messages ({id, from, text, ts}), the error, the draft in the field, whether the
    // panel is open, unread employee messages and the closed button's label.
    Q_PROPERTY(QVariantList chatMessages READ chatMessages NOTIFY chatChanged)
    Q_PROPERTY(QString chatError READ chatError NOTIFY chatChanged)
    Q_PROPERTY(QString chatDraft READ chatDraft WRITE setChatDraft NOTIFY chatDraftChanged)
    Q_PROPERTY(bool chatOpen READ chatOpen WRITE setChatOpen NOTIFY chatChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY chatChanged)
    Q_PROPERTY(QString chatButtonLabel READ chatButtonLabel NOTIFY chatChanged)
    Q_PROPERTY(bool canSendChat READ canSendChat NOTIFY chatDraftChanged)

    // Voice call: "idle", "ringing", "connected"; the employee-muted flag; the status text.
    Q_PROPERTY(QString callState READ callState NOTIFY callChanged)
    Q_PROPERTY(bool employeeMuted READ employeeMuted NOTIFY callChanged)
    Q_PROPERTY(QString callStatus READ callStatus NOTIFY callChanged)

    // The window stopped its session or the service ended it; the cover after Exit.
    Q_PROPERTY(bool stopped READ stopped NOTIFY stoppedChanged)
    Q_PROPERTY(bool stoppedCover READ stoppedCover NOTIFY stoppedChanged)
    // A manual reconnect waits for its stream.
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)

    // Where the decoded video goes (the view's VideoOutput.videoSink).
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

public:
    enum class MediaState { Idle, Connecting, Connected, Failed };

    struct Intervals
    {
        std::chrono::milliseconds statistics{1000};
        std::chrono::milliseconds details{10000};
        std::chrono::milliseconds duration{1000};
        std::chrono::milliseconds controlBarFade{4000};
        std::chrono::milliseconds stoppedCover{300};
    };

    explicit ViewerController(QObject *parent = nullptr);
    ~ViewerController() override;

    // Tests talk to their own service; the default is the process's API client. Set before
    // start().
    void setApiClient(ApiClient *api);
    void setIntervals(Intervals intervals);
    // Milliseconds of a steady clock, for the session duration (tests set their own).
    void setClock(std::function<qint64()> clock);

    SessionController *session() const { return m_session; }
    ViewingLink *link() const { return m_link.get(); }
    QString instanceId() const { return m_instanceId; }

    QString vmId() const { return m_vmId; }
    QString vmName() const { return m_vmName; }
    QString employee() const { return m_employee; }
    QString headline() const { return m_employee.isEmpty() ? m_vmName : m_employee; }
    QString windowTitle() const;
    bool hasVm() const { return !m_vmId.isEmpty(); }

    QString ticketState() const;
    QString mediaState() const;
    MediaState media() const { return m_media; }
    QString stage() const;
    bool authorized() const;
    bool connected() const { return m_media == MediaState::Connected; }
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

    QString fitMode() const { return m_fit ? QStringLiteral("fit") : QStringLiteral("native"); }
    QString fitText() const;

    QVariantList displays() const { return m_displays; }
    QVariantList displayMenu() const;
    bool displayChoice() const { return m_displays.size() > 1; }
    QString chosenDisplayId() const { return m_chosenDisplayId; }
    QString displayButtonText() const;
    QString sourceResolution() const;
    QString captureState() const { return m_captureState.value_or(QString()); }

    QVariantMap statistics() const { return m_stats.statistics().toVariantMap(); }
    bool frozen() const { return m_stats.frozen(); }
    QString warningLine() const;

    bool controlActive() const { return m_controlActive; }
    bool inputChannelOpen() const { return m_inputOpen; }
    bool controlEnabled() const;
    QString controlText() const;
    QString controlHint() const;

    bool talkAvailable() const { return m_talkAvailable; }
    bool talking() const { return m_talking; }
    bool openingMic() const { return m_openingMic; }
    QString micError() const { return m_micError; }
    QString talkText() const;
    QString talkHint() const;

    bool autoplayBlocked() const { return m_autoplayBlocked; }
    bool overlayShown() const { return m_overlayShown; }
    bool controlBarShown() const { return m_controlBarShown; }
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen);
    qint64 sessionSeconds() const { return m_sessionSeconds; }
    QString durationText() const { return viewing::sessionDurationText(m_sessionSeconds); }

    QVariantList chatMessages() const { return m_chatMessages; }
    QString chatError() const { return m_chatError; }
    QString chatDraft() const { return m_chatDraft; }
    void setChatDraft(const QString &draft);
    bool chatOpen() const { return m_chatOpen; }
    void setChatOpen(bool open);
    int unreadCount() const { return m_unread; }
    QString chatButtonLabel() const;
    bool canSendChat() const;

    QString callState() const { return m_callState; }
    bool employeeMuted() const { return m_employeeMuted; }
    QString callStatus() const { return m_callStatus; }

    bool stopped() const { return m_stopped; }
    bool stoppedCover() const { return m_stoppedCover; }
    bool restoring() const { return m_restoring; }

    QVideoSink *videoSink() const { return m_videoSink; }
    void setVideoSink(QVideoSink *sink);

    // Opens the viewer of a workstation: announces it to the other viewers, requests a ticket
    // and starts loading the workstation's details. Without a workstation id nothing happens.
    // `vmName` defaults to "this VM".
    Q_INVOKABLE void start(const QString &vmId, const QString &vmName = {},
                           const QString &employee = {});

    Q_INVOKABLE void chooseQuality(const QString &mode);
    Q_INVOKABLE void toggleFit();
    Q_INVOKABLE void chooseDisplay(const QString &displayId);
    // The control bar's reconnect: records the lost connection and waits for the new stream.
    Q_INVOKABLE void reconnect();
    // "Retry" of a refused ticket and "Reconnect" of a failed connection.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleControl();
    Q_INVOKABLE void releaseControl();

    // Pointer input over the video while control is active. `box` is the video item's
    // rectangle, `videoSize` the video's own size (empty when unknown), `position` the pointer
    // in the item; `button` 0 primary, 1 middle, 2 secondary.
    Q_INVOKABLE void pointerMoved(const QRectF &box, const QSizeF &videoSize,
                                  const QPointF &position);
    Q_INVOKABLE void pointerButton(bool down, const QRectF &box, const QSizeF &videoSize,
                                   const QPointF &position, int button);
    // The wheel turned by `angleDelta` (eighths of a degree, positive away from the user and
    // to the right, as Qt gives it). Sent as the agent expects a wheel: in pixels, positive
    // down and to the right, 100 a notch.
    Q_INVOKABLE void wheelTurned(const QPointF &angleDelta);
    // A key of the window while control is active; answers whether the key was taken (then
    // it must not act on the window). Escape releases control and is not sent.
    Q_INVOKABLE bool keyPressed(int key, const QString &text);
    Q_INVOKABLE bool keyReleased(int key, const QString &text);
    // Keys of the whole window go through keyPressed/keyReleased while control is active.
    Q_INVOKABLE void captureKeysOf(QWindow *window);

    Q_INVOKABLE void toggleTalk();
    Q_INVOKABLE void sendChat();
    Q_INVOKABLE void startCall();
    Q_INVOKABLE void hangUp();
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void toggleOverlay();
    Q_INVOKABLE void unmute();
    // The pointer moved somewhere over the window: the control bar shows again.
    Q_INVOKABLE void pointerActivity();
    // "Exit Stream": stops the session and asks for the window to close.
    Q_INVOKABLE void exitStream();
    // The window is closing: stops the session unless it has been stopped already. Once.
    Q_INVOKABLE void windowClosing();

    // The link reports that remote audio could not start with sound.
    void setAutoplayBlocked(bool blocked);

signals:
    void identityChanged();
    void ticketStateChanged();
    void mediaStateChanged();
    void stageChanged();
    void qualityChanged();
    void fitModeChanged();
    void detailsChanged();
    void statisticsChanged();
    void warningLineChanged();
    void controlChanged();
    void talkChanged();
    void autoplayBlockedChanged();
    void overlayShownChanged();
    void controlBarShownChanged();
    void fullScreenChanged();
    void durationChanged();
    void chatChanged();
    void chatDraftChanged();
    void callChanged();
    void stoppedChanged();
    void restoringChanged();
    void videoSinkChanged();
    // The window should enter (true) or leave full screen.
    void fullScreenRequested(bool enter);
    // The window should close (Exit Stream, or a newer viewer of the same workstation).
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTicket(bool ticketChanged);
    void openLink();
    QCoro::Task<> runOpen(std::shared_ptr<ViewingLink> link, quint64 generation);
    void dismantleLink();
    void clearSessionState();
    void setMedia(MediaState state);
    void setInputOpen(bool open);
    void updateControl();
    void stopTalkNow();
    void requestTicket(bool withDisplay);
    void setStopped(bool stopped);
    void setRestoring(bool restoring);
    void onStreamArrived();
    void onSessionEnded();
    void onConnectionLost();
    void onRejoinFailed();
    void onChatMessage(const QString &text);
    void appendChat(const QString &from, const QString &text);
    void setCall(const QString &state, bool muted, const QString &status);
    void sendInput(const QString &json);
    void tickDuration();
    void emitWarningIfChanged();
    void closeDown();
    QCoro::Task<> readStatistics();
    QCoro::Task<> loadDetails();
    QCoro::Task<> runQualityChange(QString mode);
    QCoro::Task<> runTalk(quint64 attempt, std::shared_ptr<ViewingLink> link);
    QCoro::Task<> runChat(QString text, std::shared_ptr<ViewingLink> link);
    QCoro::Task<> runCall(std::shared_ptr<ViewingLink> link);
    QCoro::Task<> runHangUp(std::shared_ptr<ViewingLink> link);

    ApiClient *api() const;

    QPointer<ApiClient> m_api;
    SessionController *m_session = nullptr;
    QString m_instanceId;
    QString m_vmId;
    QString m_vmName;
    QString m_employee;

    std::shared_ptr<ViewingLink> m_link;
    quint64 m_linkGeneration = 0;
    quint64 m_ticketSerial = 0; // bumped by every new ticket
    quint64 m_linkSerial = 0;   // the ticket the current link was opened for; 0 for none
    MediaState m_media = MediaState::Idle;
    QString m_lastStage;
    QString m_lastWarning;

    QString m_quality = QStringLiteral("Balanced");
    std::optional<viewing::AppliedQuality> m_applied;
    QString m_qualityError;
    bool m_fit = true;

    QVariantList m_displays;
    QString m_chosenDisplayId;
    QString m_sourceResolution;
    std::optional<QString> m_captureState;
    bool m_detailsLoading = false;

    viewing::StatsTracker m_stats;
    bool m_statsReading = false;

    bool m_controlActive = false;
    bool m_inputOpen = false;
    QPointer<QWindow> m_keyWindow;

    bool m_talkAvailable = false;
    bool m_talking = false;
    bool m_openingMic = false;
    QString m_micError;
    quint64 m_talkAttempt = 0;

    bool m_autoplayBlocked = false;
    bool m_overlayShown = true;
    bool m_controlBarShown = true;
    bool m_fullScreen = false;
    qint64 m_sessionSeconds = 0;
    qint64 m_openedAtMs = 0;
    std::function<qint64()> m_clock;
    QElapsedTimer m_steady;

    QVariantList m_chatMessages;
    QString m_chatError;
    QString m_chatDraft;
    bool m_chatOpen = false;
    int m_unread = 0;

    QString m_callState = QStringLiteral("idle");
    bool m_employeeMuted = false;
    QString m_callStatus;

    bool m_stopped = false;
    bool m_stoppedCover = false;
    bool m_restoring = false;
    bool m_closed = false; // exited or closing: nothing new starts
    QString m_closeReason;

    QPointer<QVideoSink> m_videoSink;

    QTimer m_statsTimer;
    QTimer m_detailsTimer;
    QTimer m_durationTimer;
    QTimer m_barTimer;
    QTimer m_coverTimer;
};

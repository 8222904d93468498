#include "viewer_controller.h"

#include "api_client.h"
#include "api_query.h"
#include "api_response.h"
#include "errors.h"
#include "fleet_model.h"
#include "viewing/session_controller.h"

#include <QDateTime>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QUuid>
#include <QWindow>

namespace {

const QString loadFailure = QStringLiteral("Failed to load virtual machines.");

const QString micUnavailable =
    QStringLiteral("Microphone unavailable — allow access for this site, then try again.");

QCoro::Task<PageAnswer> fetchVmPage(QPointer<ApiClient> api, int page, int size)
{
    if (!api)
        throw UserError(loadFailure);
    const QString path =
        QStringLiteral("/api/vms") +
        buildQuery({{QStringLiteral("page"), page}, {QStringLiteral("pageSize"), size}});
    QCoro::Task<ApiResponse> request = api->apiFetch(path);
    const ApiResponse response = co_await std::move(request);
    requireSuccessOrApiError(response, loadFailure);
    co_return PageAnswer::fromJson(jsonObject(response, loadFailure));
}

QString newInstanceId()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->bounded(1000000000));
}

QString newMessageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

ViewerBus *ViewerBus::instance()
{
    static ViewerBus *bus = new ViewerBus(nullptr);
    return bus;
}

ViewerController::ViewerController(QObject *parent)
    : QObject(parent)
    , m_instanceId(newInstanceId())
{
    m_steady.start();
    m_clock = [this] { return m_steady.elapsed(); };
    setIntervals({});
    m_barTimer.setSingleShot(true);
    m_coverTimer.setSingleShot(true);
    connect(&m_statsTimer, &QTimer::timeout, this, [this] { readStatistics(); });
    connect(&m_detailsTimer, &QTimer::timeout, this, [this] { loadDetails(); });
    connect(&m_durationTimer, &QTimer::timeout, this, &ViewerController::tickDuration);
    connect(&m_barTimer, &QTimer::timeout, this, [this] {
        if (!m_controlBarShown)
            return;
        m_controlBarShown = false;
        emit controlBarShownChanged();
    });
    connect(&m_coverTimer, &QTimer::timeout, this, [this] {
        m_stoppedCover = true;
        emit stoppedChanged();
    });
    connect(ViewerBus::instance(), &ViewerBus::tabOpened, this,
            [this](const QString &vmId, const QString &instanceId) {
                if (!m_vmId.isEmpty() && vmId == m_vmId && instanceId != m_instanceId)
                    emit closeRequested();
            });
}

ViewerController::~ViewerController()
{
    // The window went away without telling: its session ends with it.
    if (m_session)
        windowClosing();
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
}

void ViewerController::setApiClient(ApiClient *api)
{
    m_api = api;
    if (m_session)
        m_session->setApiClient(api);
}

void ViewerController::setIntervals(Intervals intervals)
{
    m_statsTimer.setInterval(intervals.statistics);
    m_detailsTimer.setInterval(intervals.details);
    m_durationTimer.setInterval(intervals.duration);
    m_barTimer.setInterval(intervals.controlBarFade);
    m_coverTimer.setInterval(intervals.stoppedCover);
}

void ViewerController::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
    m_openedAtMs = m_clock();
}

ApiClient *ViewerController::api() const
{
    return m_api ? m_api.data() : ApiClient::instance();
}

// --- identity and the stage --------------------------------------------------------------------

QString ViewerController::windowTitle() const
{
    return QStringLiteral("Live — ") + m_vmName + QStringLiteral(" · VeltraTeam");
}

QString ViewerController::ticketState() const
{
    if (!m_session)
        return QStringLiteral("idle");
    switch (m_session->ticketState()) {
    case SessionController::TicketState::Idle:
        return QStringLiteral("idle");
    case SessionController::TicketState::Requesting:
        return QStringLiteral("requesting");
    case SessionController::TicketState::Authorized:
        return QStringLiteral("authorized");
    case SessionController::TicketState::Denied:
        return QStringLiteral("denied");
    }
    return QStringLiteral("idle");
}

QString ViewerController::mediaState() const
{
    switch (m_media) {
    case MediaState::Idle:
        return QStringLiteral("idle");
    case MediaState::Connecting:
        return QStringLiteral("connecting");
    case MediaState::Connected:
        return QStringLiteral("connected");
    case MediaState::Failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("idle");
}

QString ViewerController::stage() const
{
    const QString ticket = ticketState();
    if (ticket == u"denied")
        return QStringLiteral("denied");
    if (ticket != u"authorized")
        return QStringLiteral("requesting");
    if (m_media == MediaState::Connected)
        return QStringLiteral("video");
    if (m_media == MediaState::Failed)
        return QStringLiteral("failed");
    return QStringLiteral("negotiating");
}

bool ViewerController::authorized() const
{
    return m_session && m_session->ticketState() == SessionController::TicketState::Authorized &&
           m_session->ticket().has_value();
}

QString ViewerController::error() const
{
    return m_session ? m_session->error() : QString();
}

QString ViewerController::kindText() const
{
    return authorized() ? viewing::sessionKindText(*m_session->ticket()) : QString();
}

bool ViewerController::audioPermitted() const
{
    return authorized() && m_session->ticket()->audioPermitted;
}

bool ViewerController::remoteControlPermitted() const
{
    return authorized() && m_session->ticket()->remoteControlPermitted;
}

bool ViewerController::chatAvailable() const
{
    return authorized() && m_session->ticket()->twoWayChat;
}

bool ViewerController::callAvailable() const
{
    return authorized() && m_session->ticket()->microphonePermitted;
}

QString ViewerController::connectionText() const
{
    return authorized() ? QStringLiteral("Secure Connection") : QStringLiteral("Not connected");
}

QVariantMap ViewerController::appliedQuality() const
{
    return m_applied ? m_applied->toVariantMap() : QVariantMap();
}

QString ViewerController::fitText() const
{
    return m_fit ? QStringLiteral("Fit to Screen") : QStringLiteral("Native 1:1");
}

QVariantList ViewerController::displayMenu() const
{
    QVariantList menu;
    for (const QVariant &item : m_displays) {
        const QVariantMap display = item.toMap();
        const QString id = display.value(QStringLiteral("id")).toString();
        menu.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("text"), viewing::displayMenuText(display)},
                                {QStringLiteral("chosen"), id == m_chosenDisplayId}});
    }
    return menu;
}

QString ViewerController::displayButtonText() const
{
    for (const QVariant &item : m_displays) {
        const QVariantMap display = item.toMap();
        if (!m_chosenDisplayId.isEmpty() &&
            display.value(QStringLiteral("id")).toString() == m_chosenDisplayId)
            return display.value(QStringLiteral("friendlyName")).toString();
    }
    return QStringLiteral("All Displays");
}

QString ViewerController::sourceResolution() const
{
    return viewing::sourceResolutionText(m_sourceResolution, m_displays, m_chosenDisplayId);
}

QString ViewerController::warningLine() const
{
    return viewing::warningLine(connected(), m_captureState, m_stats.frozen());
}

bool ViewerController::controlEnabled() const
{
    return remoteControlPermitted() && connected() && m_inputOpen;
}

QString ViewerController::controlText() const
{
    return m_controlActive ? QStringLiteral("Release Control") : QStringLiteral("Take Control");
}

QString ViewerController::controlHint() const
{
    if (!connected())
        return QStringLiteral("Waiting for the stream to connect");
    if (!m_inputOpen) {
        return QStringLiteral("The control channel has not opened for this session, so keyboard "
                              "and mouse cannot reach this machine. Reconnect the stream; if it "
                              "persists the agent did not accept the control channel.");
    }
    return m_controlActive
               ? QStringLiteral("Release control — stop sending keyboard and mouse to this machine")
               : QStringLiteral("Take control — send keyboard and mouse to this machine");
}

QString ViewerController::talkText() const
{
    if (m_openingMic)
        return QStringLiteral("Opening mic…");
    return m_talking ? QStringLiteral("Talking…") : QStringLiteral("Talk");
}

QString ViewerController::talkHint() const
{
    if (m_openingMic)
        return QStringLiteral("Opening your microphone…");
    return m_talking ? QStringLiteral("Stop talking — releases your microphone")
                     : QStringLiteral("Talk — opens your microphone for as long as you are "
                                      "speaking to this machine");
}

QString ViewerController::chatButtonLabel() const
{
    return m_unread > 0 ? QStringLiteral("Open chat (%1 unread)").arg(m_unread)
                        : QStringLiteral("Open chat");
}

bool ViewerController::canSendChat() const
{
    return connected() && !m_chatDraft.trimmed().isEmpty();
}

// --- start ---------------------------------------------------------------------------------

void ViewerController::start(const QString &vmId, const QString &vmName, const QString &employee)
{
    if (m_session || vmId.isEmpty())
        return;
    m_vmId = vmId;
    m_vmName = vmName.isEmpty() ? QStringLiteral("this VM") : vmName;
    m_employee = employee;
    emit identityChanged();

    m_session = new SessionController(vmId, this);
    if (m_api)
        m_session->setApiClient(m_api);
    connect(m_session, &SessionController::ticketStateChanged, this, [this] { onTicket(false); });
    connect(m_session, &SessionController::ticketChanged, this, [this] { onTicket(true); });

    // The newest viewer of a workstation wins: the older ones close.
    emit ViewerBus::instance()->tabOpened(m_vmId, m_instanceId);

    m_openedAtMs = m_clock();
    m_durationTimer.start();
    m_barTimer.start();
    requestTicket(false);
    loadDetails();
    m_detailsTimer.start();
}

void ViewerController::requestTicket(bool withDisplay)
{
    if (!m_session || m_closed)
        return;
    std::optional<QString> display;
    if (withDisplay && !m_chosenDisplayId.isEmpty())
        display = m_chosenDisplayId;
    std::optional<QString> quality;
    if (withDisplay)
        quality = m_quality;
    m_session->requestTicket(display, quality);
}

// --- the ticket and the link ------------------------------------------------------------------

void ViewerController::onTicket(bool ticketChanged)
{
    if (ticketChanged)
        ++m_ticketSerial;
    const bool isAuthorized = authorized();
    if (m_linkSerial != 0 && (m_linkSerial != m_ticketSerial || !isAuthorized)) {
        dismantleLink();
        clearSessionState();
    }
    if (isAuthorized && m_linkSerial != m_ticketSerial) {
        if (m_closed) {
            // A ticket that arrives after the window stopped is stopped at once.
            m_session->stopOnClose(m_closeReason);
        } else {
            const viewing::StreamTicket &ticket = *m_session->ticket();
            if (ticket.appliedQuality) {
                m_applied = ticket.appliedQuality;
                m_quality = ticket.appliedQuality->profile;
                emit qualityChanged();
            }
            setStopped(false);
            openLink();
        }
    }
    emit ticketStateChanged();
    emit controlChanged();
    emit stageChanged();
}

void ViewerController::openLink()
{
    const viewing::StreamTicket ticket = *m_session->ticket();
    ViewingLink::Options options;
    options.talk = ticket.audioPermitted;
    const LinkFactory factory = viewing::linkFactory();
    std::unique_ptr<ViewingLink> made = factory ? factory(ticket, options) : nullptr;
    m_linkSerial = m_ticketSerial;
    const quint64 generation = ++m_linkGeneration;
    if (!made) {
        setMedia(MediaState::Failed);
        return;
    }
    // The link is shared with its running operations, so that it outlives a coroutine that
    // still waits on it after the controller let go of it.
    m_link = std::shared_ptr<ViewingLink>(made.release(), [](ViewingLink *link) {
        link->close();
        link->deleteLater();
    });
    ViewingLink *link = m_link.get();
    const auto current = [this, link] { return m_link.get() == link; };
    connect(link, &ViewingLink::streamArrived, this, [this, current] {
        if (current())
            onStreamArrived();
    });
    connect(link, &ViewingLink::connectionLost, this, [this, current] {
        if (current())
            onConnectionLost();
    });
    connect(link, &ViewingLink::sessionEnded, this, [this, current] {
        if (current())
            onSessionEnded();
    });
    connect(link, &ViewingLink::rejoinFailed, this, [this, current] {
        if (current())
            onRejoinFailed();
    });
    connect(link, &ViewingLink::inputChannelOpenChanged, this, [this, current](bool open) {
        if (current())
            setInputOpen(open);
    });
    connect(link, &ViewingLink::chatMessage, this, [this, current](const QString &text) {
        if (current())
            onChatMessage(text);
    });
    connect(link, &ViewingLink::micCallAccepted, this, [this, current] {
        if (current())
            setCall(QStringLiteral("connected"), m_employeeMuted, {});
    });
    connect(link, &ViewingLink::micCallDeclined, this, [this, current] {
        if (current())
            setCall(QStringLiteral("idle"), false, QStringLiteral("Call declined."));
    });
    connect(link, &ViewingLink::micCallEnded, this, [this, current] {
        if (current())
            setCall(QStringLiteral("idle"), false, QStringLiteral("Call ended."));
    });
    connect(link, &ViewingLink::employeeMutedChanged, this, [this, current](bool muted) {
        if (current())
            setCall(m_callState, muted, m_callStatus);
    });
    link->setVideoSink(m_videoSink);
    setMedia(MediaState::Connecting);
    runOpen(m_link, generation);
}

QCoro::Task<> ViewerController::runOpen(std::shared_ptr<ViewingLink> link, quint64 generation)
{
    const QPointer<ViewerController> self(this);
    const auto givenUp = [self, generation] {
        return !self || self->m_linkGeneration != generation;
    };
    bool opened = false;
    bool failed = false;
    try {
        QCoro::Task<bool> opening = link->open(givenUp);
        opened = co_await std::move(opening);
    } catch (const UserError &) {
        failed = true;
    }
    if (!self || generation != m_linkGeneration)
        co_return;
    if (failed) {
        setMedia(MediaState::Failed);
        co_return;
    }
    if (!opened)
        co_return;
    m_talkAvailable = link->hasTalkSender();
    emit talkChanged();
    setInputOpen(link->inputChannelOpen());
}

void ViewerController::dismantleLink()
{
    ++m_linkGeneration;
    m_linkSerial = 0;
    if (m_link) {
        disconnect(m_link.get(), nullptr, this, nullptr);
        m_link->close();
        m_link.reset();
    }
}

void ViewerController::clearSessionState()
{
    // Talk, chat and the call belong to the link that is gone.
    ++m_talkAttempt;
    m_talkAvailable = false;
    m_talking = false;
    m_openingMic = false;
    m_micError.clear();
    emit talkChanged();
    m_chatMessages.clear();
    m_chatError.clear();
    m_unread = 0;
    emit chatChanged();
    setCall(QStringLiteral("idle"), false, {});
    m_autoplayBlocked = false;
    emit autoplayBlockedChanged();
    setInputOpen(false);
    setMedia(MediaState::Idle);
}

void ViewerController::setMedia(MediaState state)
{
    if (state == m_media)
        return;
    const bool wasConnected = m_media == MediaState::Connected;
    m_media = state;
    const bool isConnected = m_media == MediaState::Connected;
    if (wasConnected != isConnected) {
        // Every connected period starts its statistics afresh; leaving it forgets them.
        m_stats.reset();
        m_statsReading = false;
        if (isConnected) {
            m_statsTimer.start();
        } else {
            m_statsTimer.stop();
            if (m_talking || m_openingMic)
                stopTalkNow();
        }
        emit statisticsChanged();
    }
    emit mediaStateChanged();
    emit stageChanged();
    emit chatDraftChanged(); // sending depends on the connection
    updateControl();
    emitWarningIfChanged();
}

void ViewerController::setInputOpen(bool open)
{
    if (open == m_inputOpen)
        return;
    m_inputOpen = open;
    updateControl();
}

void ViewerController::updateControl()
{
    if (m_controlActive && !controlEnabled())
        m_controlActive = false;
    emit controlChanged();
}

void ViewerController::onStreamArrived()
{
    if (m_media == MediaState::Connected)
        return;
    setMedia(MediaState::Connected);
    if (m_restoring) {
        setRestoring(false);
        m_session->recordEvent(viewing::eventConnectionRestored);
    }
}

void ViewerController::onConnectionLost()
{
    // While still connecting the user keeps waiting: there is no negotiation time-out.
    if (m_media == MediaState::Connected)
        setMedia(MediaState::Failed);
}

void ViewerController::onRejoinFailed()
{
    setMedia(MediaState::Failed);
}

void ViewerController::onSessionEnded()
{
    // The service ended it: no stop is sent for this session.
    m_session->forgetSession();
    setStopped(true);
    if (m_link) {
        disconnect(m_link.get(), nullptr, this, nullptr);
        m_link->close();
        m_link.reset();
    }
    ++m_linkGeneration;
    ++m_talkAttempt;
    m_talkAvailable = false;
    m_talking = false;
    m_openingMic = false;
    emit talkChanged();
    setCall(QStringLiteral("idle"), false, {});
    setInputOpen(false);
    setMedia(MediaState::Idle);
}

void ViewerController::setStopped(bool stopped)
{
    if (stopped == m_stopped)
        return;
    m_stopped = stopped;
    emit stoppedChanged();
}

void ViewerController::setRestoring(bool restoring)
{
    if (restoring == m_restoring)
        return;
    m_restoring = restoring;
    emit restoringChanged();
}

void ViewerController::setVideoSink(QVideoSink *sink)
{
    if (sink == m_videoSink)
        return;
    m_videoSink = sink;
    if (m_link)
        m_link->setVideoSink(sink);
    emit videoSinkChanged();
}

void ViewerController::setAutoplayBlocked(bool blocked)
{
    if (blocked == m_autoplayBlocked)
        return;
    m_autoplayBlocked = blocked;
    emit autoplayBlockedChanged();
}

void ViewerController::unmute()
{
    if (m_link)
        m_link->setAudioMuted(false);
    setAutoplayBlocked(false);
}

// --- statistics, details, duration ---------------------------------------------------------

QCoro::Task<> ViewerController::readStatistics()
{
    if (!m_link || !connected() || m_statsReading)
        co_return;
    const QPointer<ViewerController> self(this);
    const std::shared_ptr<ViewingLink> link = m_link;
    m_statsReading = true;
    QCoro::Task<std::optional<viewing::LinkStatsReading>> reading = link->readStats();
    const std::optional<viewing::LinkStatsReading> result = co_await std::move(reading);
    if (!self || m_link != link || !connected())
        co_return; // a new connected period started its own reads
    m_statsReading = false;
    if (!result)
        co_return; // a failed read is skipped
    m_stats.update(*result, QDateTime::currentMSecsSinceEpoch());
    emit statisticsChanged();
    emitWarningIfChanged();
}

void ViewerController::emitWarningIfChanged()
{
    const QString line = warningLine();
    if (line == m_lastWarning)
        return;
    m_lastWarning = line;
    emit warningLineChanged();
}

QCoro::Task<> ViewerController::loadDetails()
{
    if (m_detailsLoading || m_closed || m_vmId.isEmpty())
        co_return;
    const QPointer<ViewerController> self(this);
    const QPointer<ApiClient> client(api());
    m_detailsLoading = true;
    QJsonArray records;
    bool ok = true;
    try {
        QCoro::Task<QJsonArray> reading =
            readAllPages([client](int page, int size) { return fetchVmPage(client, page, size); },
                         FleetModel::pageSize);
        records = co_await std::move(reading);
    } catch (const UserError &) {
        ok = false; // the last values stay
    }
    if (!self)
        co_return;
    m_detailsLoading = false;
    if (!ok || m_closed)
        co_return;
    for (const QJsonValue &value : std::as_const(records)) {
        const QJsonObject record = value.toObject();
        if (record.value(QLatin1String("id")).toString() != m_vmId)
            continue;
        m_displays = record.value(QLatin1String("displays")).toArray().toVariantList();
        m_sourceResolution = record.value(QLatin1String("sourceResolution")).toString();
        const QJsonValue capture = record.value(QLatin1String("captureState"));
        m_captureState =
            capture.isString() ? std::optional<QString>(capture.toString()) : std::nullopt;
        emit detailsChanged();
        emitWarningIfChanged();
        break;
    }
}

void ViewerController::tickDuration()
{
    if (!authorized())
        return;
    const qint64 seconds = (m_clock() - m_openedAtMs) / 1000;
    if (seconds == m_sessionSeconds)
        return;
    m_sessionSeconds = seconds;
    emit durationChanged();
}

// --- quality, fit, display, reconnect --------------------------------------------------------

void ViewerController::chooseQuality(const QString &mode)
{
    if (!m_session || m_closed || !viewing::qualityModes().contains(mode))
        return;
    runQualityChange(mode);
}

QCoro::Task<> ViewerController::runQualityChange(QString mode)
{
    const QPointer<ViewerController> self(this);
    const QString sessionId = m_session->currentSessionId();
    std::optional<viewing::AppliedQuality> applied;
    QString failure;
    try {
        QCoro::Task<viewing::AppliedQuality> change = m_session->changeQuality(mode);
        applied = co_await std::move(change);
    } catch (const UserError &error) {
        failure = error.message().isEmpty() ? QStringLiteral("Failed to change quality.")
                                            : error.message();
    }
    if (!self)
        co_return;
    if (applied) {
        // The answer of a session that was left meanwhile no longer applies.
        if (m_session->currentSessionId() != sessionId)
            co_return;
        m_applied = applied;
        m_quality = applied->profile;
        m_qualityError.clear();
    } else {
        m_qualityError = failure;
    }
    emit qualityChanged();
}

void ViewerController::toggleFit()
{
    m_fit = !m_fit;
    emit fitModeChanged();
}

void ViewerController::chooseDisplay(const QString &displayId)
{
    if (!m_session || m_closed)
        return;
    QVariantMap chosen;
    for (const QVariant &item : std::as_const(m_displays)) {
        const QVariantMap display = item.toMap();
        if (display.value(QStringLiteral("id")).toString() == displayId) {
            chosen = display;
            break;
        }
    }
    if (chosen.isEmpty())
        return;
    m_chosenDisplayId = displayId;
    emit detailsChanged();
    // Recorded on the session being left, whose id is still current.
    m_session->recordEvent(
        viewing::eventDisplayChanged,
        QJsonObject{{QStringLiteral("displayId"), displayId},
                    {QStringLiteral("displayIndex"),
                     QJsonValue::fromVariant(chosen.value(QStringLiteral("displayIndex")))},
                    {QStringLiteral("friendlyName"),
                     chosen.value(QStringLiteral("friendlyName")).toString()}});
    requestTicket(true);
}

void ViewerController::reconnect()
{
    if (!m_session || m_closed)
        return;
    m_session->recordEvent(
        viewing::eventConnectionLost,
        QJsonObject{{QStringLiteral("reason"), QStringLiteral("manual reconnect")}});
    setRestoring(true);
    requestTicket(true);
}

void ViewerController::retry()
{
    requestTicket(true);
}

// --- remote control ----------------------------------------------------------------------------

void ViewerController::toggleControl()
{
    if (m_controlActive) {
        releaseControl();
        return;
    }
    if (!controlEnabled())
        return;
    m_controlActive = true;
    emit controlChanged();
}

void ViewerController::releaseControl()
{
    if (!m_controlActive)
        return;
    m_controlActive = false;
    emit controlChanged();
}

void ViewerController::sendInput(const QString &json)
{
    // Sent only while the channel is open; otherwise dropped, not queued.
    if (m_controlActive && m_link && m_inputOpen)
        m_link->sendInput(json);
}

void ViewerController::pointerMoved(const QRectF &box, const QSizeF &videoSize,
                                    const QPointF &position)
{
    if (!m_controlActive)
        return;
    const QPointF at = viewing::pointerFraction(box, videoSize, m_fit, position);
    sendInput(viewing::moveMessage(at.x(), at.y()));
}

void ViewerController::pointerButton(bool down, const QRectF &box, const QSizeF &videoSize,
                                     const QPointF &position, int button)
{
    if (!m_controlActive)
        return;
    const QPointF at = viewing::pointerFraction(box, videoSize, m_fit, position);
    sendInput(viewing::buttonMessage(down, at.x(), at.y(), button));
}

void ViewerController::wheelTurned(const QPointF &angleDelta)
{
    // A notch is 120 eighths of a degree here and 100 pixels for the agent, which scrolls
    // down for a positive value where Qt's is positive upwards.
    constexpr double pixelsPerEighth = 100.0 / 120.0;
    if (m_controlActive)
        sendInput(viewing::wheelMessage(-angleDelta.x() * pixelsPerEighth,
                                        -angleDelta.y() * pixelsPerEighth));
}

bool ViewerController::keyPressed(int key, const QString &text)
{
    if (!m_controlActive)
        return false;
    if (key == Qt::Key_Escape) {
        releaseControl();
        return true;
    }
    const QString value = viewing::keyValue(key, text);
    if (!value.isEmpty())
        sendInput(viewing::keyMessage(true, value));
    return true;
}

bool ViewerController::keyReleased(int key, const QString &text)
{
    if (!m_controlActive)
        return false;
    if (key == Qt::Key_Escape)
        return true;
    const QString value = viewing::keyValue(key, text);
    if (!value.isEmpty())
        sendInput(viewing::keyMessage(false, value));
    return true;
}

void ViewerController::captureKeysOf(QWindow *window)
{
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
    m_keyWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool ViewerController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keyWindow && m_controlActive &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut of the window acts on a key meant for the remote machine.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            return keyPressed(key->key(), key->text());
        return keyReleased(key->key(), key->text());
    }
    return QObject::eventFilter(watched, event);
}

// --- talk ------------------------------------------------------------------------------------

void ViewerController::toggleTalk()
{
    if (m_talking || m_openingMic) {
        stopTalkNow();
        return;
    }
    if (!m_link || !connected() || !m_talkAvailable)
        return;
    const quint64 attempt = ++m_talkAttempt;
    m_openingMic = true;
    m_micError.clear();
    emit talkChanged();
    runTalk(attempt, m_link);
}

QCoro::Task<> ViewerController::runTalk(quint64 attempt, std::shared_ptr<ViewingLink> link)
{
    const QPointer<ViewerController> self(this);
    bool ok = true;
    try {
        QCoro::Task<> starting = link->startTalk();
        co_await std::move(starting);
    } catch (const UserError &) {
        ok = false;
    }
    // Only the latest attempt on the same sender counts.
    if (!self || attempt != m_talkAttempt || m_link != link)
        co_return;
    m_openingMic = false;
    if (ok)
        m_talking = true;
    else
        m_micError = micUnavailable;
    emit talkChanged();
}

void ViewerController::stopTalkNow()
{
    ++m_talkAttempt;
    if (m_link)
        m_link->stopTalk();
    m_talking = false;
    m_openingMic = false;
    emit talkChanged();
}

// --- chat ------------------------------------------------------------------------------------

void ViewerController::setChatDraft(const QString &draft)
{
    if (draft == m_chatDraft)
        return;
    m_chatDraft = draft;
    emit chatDraftChanged();
}

void ViewerController::setChatOpen(bool open)
{
    if (open == m_chatOpen)
        return;
    m_chatOpen = open;
    if (open)
        m_unread = 0;
    emit chatChanged();
}

void ViewerController::sendChat()
{
    const QString text = m_chatDraft.trimmed();
    if (text.isEmpty() || !m_link || !connected())
        return;
    // The field empties as soon as the text is handed over.
    setChatDraft({});
    runChat(text, m_link);
}

QCoro::Task<> ViewerController::runChat(QString text, std::shared_ptr<ViewingLink> link)
{
    const QPointer<ViewerController> self(this);
    QString failure;
    bool ok = true;
    try {
        QCoro::Task<> sending = link->sendChat(text);
        co_await std::move(sending);
    } catch (const UserError &error) {
        ok = false;
        failure = error.message().isEmpty() ? QStringLiteral("Message could not be sent.")
                                            : error.message();
    }
    if (!self || m_link != link)
        co_return;
    if (ok) {
        m_chatError.clear();
        appendChat(QStringLiteral("operator"), text);
    } else {
        m_chatError = failure;
        emit chatChanged();
    }
}

void ViewerController::onChatMessage(const QString &text)
{
    if (!m_chatOpen)
        ++m_unread;
    appendChat(QStringLiteral("employee"), text);
}

void ViewerController::appendChat(const QString &from, const QString &text)
{
    m_chatMessages.append(QVariantMap{{QStringLiteral("id"), newMessageId()},
                                      {QStringLiteral("from"), from},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("ts"), QDateTime::currentMSecsSinceEpoch()}});
    emit chatChanged();
}

// --- voice call ------------------------------------------------------------------------------

void ViewerController::setCall(const QString &state, bool muted, const QString &status)
{
    if (state == m_callState && muted == m_employeeMuted && status == m_callStatus)
        return;
    m_callState = state;
    m_employeeMuted = muted;
    m_callStatus = status;
    emit callChanged();
}

void ViewerController::startCall()
{
    if (!m_link || !connected() || m_callState != u"idle")
        return;
    runCall(m_link);
}

QCoro::Task<> ViewerController::runCall(std::shared_ptr<ViewingLink> link)
{
    const QPointer<ViewerController> self(this);
    QString failure;
    bool ok = true;
    try {
        QCoro::Task<> starting = link->startMicCall();
        co_await std::move(starting);
    } catch (const UserError &error) {
        ok = false;
        failure = error.message().contains(QLatin1String("microphone_not_permitted"))
                      ? QStringLiteral("Microphone call is not permitted for this session.")
                      : QStringLiteral("The call could not be started.");
    }
    if (!self || m_link != link)
        co_return;
    if (ok) {
        // An acceptance may already have arrived.
        if (m_callState == u"idle")
            setCall(QStringLiteral("ringing"), false, {});
    } else {
        setCall(QStringLiteral("idle"), false, failure);
    }
}

void ViewerController::hangUp()
{
    setCall(QStringLiteral("idle"), false, {});
    if (m_link)
        runHangUp(m_link);
}

QCoro::Task<> ViewerController::runHangUp(std::shared_ptr<ViewingLink> link)
{
    try {
        QCoro::Task<> ending = link->endMicCall();
        co_await std::move(ending);
    } catch (const UserError &) {
        // The call is over on this side whatever the service says.
    }
}

// --- window ----------------------------------------------------------------------------------

void ViewerController::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    emit fullScreenChanged();
}

void ViewerController::toggleFullScreen()
{
    const bool enter = !m_fullScreen;
    emit fullScreenRequested(enter);
    // Recorded after the toggle, whether the window followed or not.
    if (m_session)
        m_session->recordEvent(enter ? viewing::eventFullScreenEntered
                                     : viewing::eventFullScreenExited);
}

void ViewerController::toggleOverlay()
{
    m_overlayShown = !m_overlayShown;
    emit overlayShownChanged();
}

void ViewerController::pointerActivity()
{
    // Movement while the bar shows does not extend its time.
    if (m_controlBarShown)
        return;
    m_controlBarShown = true;
    emit controlBarShownChanged();
    m_barTimer.start();
}

void ViewerController::closeDown()
{
    m_closed = true;
    m_detailsTimer.stop();
    m_durationTimer.stop();
    m_statsTimer.stop();
    if (m_controlActive) {
        m_controlActive = false;
        emit controlChanged();
    }
    if (m_link) {
        dismantleLink();
        clearSessionState();
    }
}

void ViewerController::exitStream()
{
    if (!m_session || m_closed)
        return;
    m_closeReason = viewing::stopExplicit;
    setStopped(true);
    m_session->stop(viewing::stopExplicit);
    closeDown();
    emit closeRequested();
    // When the window stays open, the cover says what happened.
    m_coverTimer.start();
}

void ViewerController::windowClosing()
{
    if (!m_session || m_closed)
        return;
    m_closeReason = viewing::stopClosed;
    // Exit Stream or the service's SessionEnded stopped it already.
    if (!m_stopped) {
        setStopped(true);
        m_session->stopOnClose(viewing::stopClosed);
    }
    closeDown();
}

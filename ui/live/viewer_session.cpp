/*
 * Runs one viewing session for a viewer window. A SessionController fetches the stream ticket,
 * each new authorised ticket opens a ViewingLink, and the link's signals drive the media state,
 * from which stage() and the stage texts are derived. m_ticketSerial counts new tickets and
 * m_linkSerial records which one the current link belongs to. m_linkGeneration lets an open that
 * is still running after its link ended notice this and do nothing. Every link ends through
 * endLink(), which emits linkChanged() before the media returns to Idle. exit() and close() mark
 * the session closed, so no later ticket opens a link.
 */
#include "live/viewer_session.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "live/viewing/session_controller.h"
#include "live/viewing/viewing_api.h"

#include <QJsonObject>

ViewerSession::ViewerSession(QObject *parent)
    : QObject(parent)
{
    // The cover appears only once this delay has passed after exit() starts the timer; nothing
    // here sets it back to false.
    m_coverTimer.setSingleShot(true);
    m_coverTimer.setInterval(std::chrono::milliseconds(300));
    connect(&m_coverTimer, &QTimer::timeout, this, [this] {
        m_stoppedCover = true;
        emit stoppedChanged();
    });
    connect(&m_stats, &viewing::StatsSampler::changed, this, &ViewerSession::statisticsChanged);
}

ViewerSession::~ViewerSession()
{
    // The window went away without telling: its session ends with it.
    if (m_session)
        close();
}

void ViewerSession::setServices(Services *services)
{
    m_services = services;
}

void ViewerSession::setStatisticsInterval(std::chrono::milliseconds interval)
{
    m_stats.setInterval(interval);
}

void ViewerSession::setStoppedCoverDelay(std::chrono::milliseconds delay)
{
    m_coverTimer.setInterval(delay);
}

void ViewerSession::start(const QString &vmId)
{
    // A second start, or one with an empty id, is ignored, so the controller is created once per
    // object and owned by it as parent.
    if (m_session || vmId.isEmpty())
        return;
    m_session = new SessionController(vmId, m_services ? m_services->api() : nullptr, this);
    // A state change re-evaluates the link without counting a new ticket, while ticketChanged
    // counts one, and only a counted ticket makes onTicket open a new link.
    connect(m_session, &SessionController::ticketStateChanged, this, [this] { onTicket(false); });
    connect(m_session, &SessionController::ticketChanged, this, [this] { onTicket(true); });
    // The first request asks for no display and no quality; only renew() and reconnect() pass
    // them.
    requestTicket(false);
}

void ViewerSession::recordEvent(const QString &eventType, std::optional<QJsonObject> metadata)
{
    if (m_session)
        m_session->recordEvent(eventType, std::move(metadata));
}

// --- what the view shows ------------------------------------------------------------------------

ViewerSession::TicketState ViewerSession::ticketState() const
{
    if (!m_session)
        return TicketState::Idle;
    switch (m_session->ticketState()) {
    case SessionController::TicketState::Idle:
        return TicketState::Idle;
    case SessionController::TicketState::Requesting:
        return TicketState::Requesting;
    case SessionController::TicketState::Authorized:
        return TicketState::Authorized;
    case SessionController::TicketState::Denied:
        return TicketState::Denied;
    }
    // Reached only for a controller state the switch does not name.
    return TicketState::Idle;
}

ViewerSession::StageFace ViewerSession::stageFace(Stage stage, const QString &error)
{
    // Video yields an empty face with no spinner and no texts, since the picture is shown instead;
    // only Denied carries the refusal's error as its detail.
    switch (stage) {
    case Stage::Requesting:
        return {true, {}, QStringLiteral("Requesting stream authorization…"), {}, {}};
    case Stage::Denied:
        return {false, QStringLiteral("lock"), QStringLiteral("Not authorized"), error,
                QStringLiteral("Retry")};
    case Stage::Negotiating:
        return {true,
                {},
                QStringLiteral("Negotiating connection to agent…"),
                QStringLiteral("Waiting on the VM's agent to answer."),
                {}};
    case Stage::Failed:
        return {false,
                QStringLiteral("error_outline"),
                QStringLiteral("Connection failed"),
                {},
                QStringLiteral("Reconnect")};
    case Stage::Video:
        break;
    }
    return {};
}

ViewerSession::Stage ViewerSession::stage() const
{
    const TicketState ticket = ticketState();
    // The ticket decides first: Denied wins, and anything short of Authorized shows Requesting.
    // Only with an authorised ticket does the media choose; any state other than Connected or
    // Failed, such as Connecting, gives Negotiating.
    if (ticket == TicketState::Denied)
        return Stage::Denied;
    if (ticket != TicketState::Authorized)
        return Stage::Requesting;
    if (m_media == LiveMedia::State::Connected)
        return Stage::Video;
    if (m_media == LiveMedia::State::Failed)
        return Stage::Failed;
    return Stage::Negotiating;
}

bool ViewerSession::authorized() const
{
    // The Authorized state alone is not enough: the ticket must also be present, which the
    // permission getters below rely on before dereferencing it.
    return m_session && m_session->ticketState() == SessionController::TicketState::Authorized &&
           m_session->ticket().has_value();
}

QString ViewerSession::error() const
{
    return m_session ? m_session->error() : QString();
}

QString ViewerSession::kindText() const
{
    return authorized() ? viewing::sessionKindText(*m_session->ticket()) : QString();
}

bool ViewerSession::audioPermitted() const
{
    return authorized() && m_session->ticket()->audioPermitted;
}

bool ViewerSession::remoteControlPermitted() const
{
    return authorized() && m_session->ticket()->remoteControlPermitted;
}

bool ViewerSession::chatAvailable() const
{
    return authorized() && m_session->ticket()->twoWayChat;
}

bool ViewerSession::callAvailable() const
{
    return authorized() && m_session->ticket()->microphonePermitted;
}

QString ViewerSession::connectionText() const
{
    return authorized() ? QStringLiteral("Secure Connection") : QStringLiteral("Not connected");
}

QVariantMap ViewerSession::appliedQuality() const
{
    return m_applied ? m_applied->toVariantMap() : QVariantMap();
}

// --- the ticket and the link ------------------------------------------------------------------

void ViewerSession::requestTicket(bool withDisplay)
{
    // Nothing is requested before start() or once closed.
    if (!m_session || m_closed)
        return;
    std::optional<QString> display;
    // Without withDisplay, neither a display nor a quality is sent. With it, an empty display id
    // still sends none, while the quality shown is always sent.
    if (withDisplay && !m_displayId.isEmpty())
        display = m_displayId;
    std::optional<QString> quality;
    if (withDisplay)
        quality = m_quality;
    tasks::start(this, m_session->requestTicket(display, quality), lcViewing(), "request a ticket");
}

void ViewerSession::onTicket(bool ticketChanged)
{
    // Example: the first ticket arrives and the serial goes from 0 to 1. m_linkSerial is 0, so
    // nothing ends; since 0 differs from 1 a link opens and m_linkSerial becomes 1. A later
    // state-only change leaves the serial at 1, and the link stays unless authorisation was lost.
    if (ticketChanged)
        ++m_ticketSerial;
    const bool isAuthorized = authorized();
    // A current link ends when a newer ticket replaced the one it was opened for, or when the
    // ticket is no longer authorised.
    if (m_linkSerial != 0 && (m_linkSerial != m_ticketSerial || !isAuthorized))
        endLink(LinkEnd::Replaced);
    if (isAuthorized && m_linkSerial != m_ticketSerial) {
        if (m_closed) {
            // A ticket that arrives after the window stopped is stopped at once.
            m_session->stopOnClose(m_closeReason);
        } else {
            const viewing::StreamTicket &ticket = *m_session->ticket();
            // The ticket's applied quality, when present, becomes the mode shown before the link
            // opens.
            if (ticket.appliedQuality) {
                m_applied = ticket.appliedQuality;
                m_quality = ticket.appliedQuality->profile;
                emit qualityChanged();
            }
            // A new link for an open window clears a stopped flag left by the service ending the
            // previous session.
            setStopped(false);
            openLink();
        }
    }
    // Both signals go out on every call, whether or not anything changed.
    emit ticketStateChanged();
    emit stageChanged();
}

void ViewerSession::openLink()
{
    const viewing::StreamTicket ticket = *m_session->ticket();
    ViewingLink::Options options;
    options.talk = ticket.audioPermitted;
    std::unique_ptr<ViewingLink> made = viewing::makeLink(m_services, ticket, options);
    // The link serial is recorded even when making the link fails, so further state changes for
    // the same ticket do not try again; only a new ticket opens another link.
    m_linkSerial = m_ticketSerial;
    // Each link gets a new generation, which runOpen compares with m_linkGeneration to tell
    // whether its link is still current.
    const quint64 generation = ++m_linkGeneration;
    if (!made) {
        setMedia(LiveMedia::State::Failed);
        return;
    }
    // The link is shared with its running operations, so that it outlives a coroutine that
    // still waits on it after the session let go of it.
    m_link = std::shared_ptr<ViewingLink>(made.release(), [](ViewingLink *link) {
        // Whoever drops the last reference closes the link, and its deletion waits for the event
        // loop through deleteLater.
        link->close();
        link->deleteLater();
    });
    ViewingLink *link = m_link.get();
    connect(link, &ViewingLink::streamArrived, this, &ViewerSession::onStreamArrived);
    connect(link, &ViewingLink::connectionLost, this, [this] {
        // While still connecting the user keeps waiting: there is no negotiation time-out.
        if (m_media == LiveMedia::State::Connected)
            setMedia(LiveMedia::State::Failed);
    });
    // A failed rejoin fails the media in any state, unlike connectionLost.
    connect(link, &ViewingLink::rejoinFailed, this, [this] { setMedia(LiveMedia::State::Failed); });
    connect(link, &ViewingLink::sessionEnded, this, [this] {
        // The service ended it: no stop is sent for this session.
        m_session->forgetSession();
        setStopped(true);
        endLink(LinkEnd::ServiceEnded);
    });
    // The sink is handed over before the link opens; setVideoSink() keeps later changes in step.
    link->setVideoSink(m_videoSink);
    // Listeners see Replaced for a new link too, and tell it apart by link() being set.
    emit linkChanged(LinkEnd::Replaced);
    setMedia(LiveMedia::State::Connecting);
    tasks::start(this, runOpen(m_link, generation), lcViewing(), "open the link");
}

QCoro::Task<> ViewerSession::runOpen(std::shared_ptr<ViewingLink> link, quint64 generation)
{
    const QPointer<ViewerSession> self(this);
    // The check can run while the link opens, so opening can stop once the session is gone or a
    // newer link has begun.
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
    // After the await, this object may be gone or its link replaced, and then the result is
    // dropped. Example: generation 3 is still opening when endLink raises m_linkGeneration to 4,
    // so this returns without touching the media.
    if (!self || generation != m_linkGeneration)
        co_return;
    // A UserError fails the media; an open that returns false without throwing leaves the media at
    // Connecting and emits nothing.
    if (failed) {
        setMedia(LiveMedia::State::Failed);
        co_return;
    }
    if (opened)
        emit linkOpened();
}

void ViewerSession::endLink(LinkEnd why)
{
    // Raising the generation makes any runOpen still waiting on the old link drop its result, and
    // a zero link serial lets the next authorised ticket open a link.
    ++m_linkGeneration;
    m_linkSerial = 0;
    if (m_link) {
        // The old link is disconnected before it is closed, so no signal it emits from now on
        // reaches this object.
        disconnect(m_link.get(), nullptr, this, nullptr);
        m_link->close();
        m_link.reset();
    }
    // The parts drop what belonged to the link before the media state says it is gone.
    emit linkChanged(why);
    setMedia(LiveMedia::State::Idle);
}

void ViewerSession::setMedia(LiveMedia::State state)
{
    // Repeating the same state emits nothing and does not restart the statistics.
    if (state == m_media)
        return;
    const bool wasConnected = m_media == LiveMedia::State::Connected;
    m_media = state;
    const bool isConnected = m_media == LiveMedia::State::Connected;
    if (isConnected) {
        // Every connected period starts its statistics afresh…
        m_stats.start([link = m_link] { return link ? link->readStats() : viewing::noReading(); });
    } else if (wasConnected) {
        // …and leaving it forgets them.
        m_stats.stop();
    }
    emit mediaStateChanged();
    // stageChanged goes out only when the derived stage differs from m_lastStage, since many media
    // changes keep the same stage.
    const Stage now = stage();
    if (now != m_lastStage) {
        m_lastStage = now;
        emit stageChanged();
    }
}

void ViewerSession::onStreamArrived()
{
    // A stream arriving while already connected changes nothing, so a restore is recorded once.
    if (m_media == LiveMedia::State::Connected)
        return;
    setMedia(LiveMedia::State::Connected);
    // Only a manual reconnect sets m_restoring, so only it records a restored connection.
    if (m_restoring) {
        setRestoring(false);
        m_session->recordEvent(viewing::eventConnectionRestored);
    }
}

void ViewerSession::setStopped(bool stopped)
{
    if (stopped == m_stopped)
        return;
    m_stopped = stopped;
    emit stoppedChanged();
}

void ViewerSession::setRestoring(bool restoring)
{
    if (restoring == m_restoring)
        return;
    m_restoring = restoring;
    emit restoringChanged();
}

void ViewerSession::setVideoSink(QVideoSink *sink)
{
    if (sink == m_videoSink)
        return;
    m_videoSink = sink;
    // The current link receives the sink; a later link gets it in openLink().
    if (m_link)
        m_link->setVideoSink(sink);
    emit videoSinkChanged();
}

// --- quality, renewal, ending ------------------------------------------------------------------

void ViewerSession::chooseQuality(const QString &mode)
{
    // Modes outside qualityModes() are ignored, as are calls before start() or once closed.
    if (!m_session || m_closed || !viewing::qualityModes().contains(mode))
        return;
    tasks::start(this, runQualityChange(mode), lcViewing(), "change the quality");
}

QCoro::Task<> ViewerSession::runQualityChange(QString mode)
{
    const QPointer<ViewerSession> self(this);
    // The session id is captured before the await, so that afterwards it shows whether the answer
    // belongs to a session that has since been replaced.
    const QString sessionId = m_session->currentSessionId();
    std::optional<viewing::AppliedQuality> applied;
    QString failure;
    try {
        QCoro::Task<viewing::AppliedQuality> change = m_session->changeQuality(mode);
        applied = co_await std::move(change);
    } catch (const UserError &error) {
        // An empty error message falls back to a generic text.
        failure = error.message().isEmpty() ? QStringLiteral("Failed to change quality.")
                                            : error.message();
    }
    if (!self)
        co_return;
    // A failure is recorded even if the session changed meanwhile; only a success is checked
    // against the id.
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

void ViewerSession::renew()
{
    requestTicket(true);
}

void ViewerSession::reconnect()
{
    if (!m_session || m_closed)
        return;
    // The manual reconnect is logged as a lost connection, and onStreamArrived logs the restore
    // when the next stream comes.
    m_session->recordEvent(
        viewing::eventConnectionLost,
        QJsonObject{{QStringLiteral("reason"), QStringLiteral("manual reconnect")}});
    setRestoring(true);
    requestTicket(true);
}

void ViewerSession::exit()
{
    if (!m_session || m_closed)
        return;
    // The reason is kept so that a ticket arriving after this is stopped at once with it in
    // onTicket. The stop is sent before m_closed is set.
    m_closeReason = viewing::stopExplicit;
    setStopped(true);
    m_session->stop(viewing::stopExplicit);
    m_closed = true;
    // endLink runs only when there is a link, so exiting between links emits no linkChanged.
    if (m_link)
        endLink(LinkEnd::Closed);
    // When the window stays open, the cover says what happened.
    m_coverTimer.start();
}

void ViewerSession::close()
{
    if (!m_session || m_closed)
        return;
    m_closeReason = viewing::stopClosed;
    // Exit Stream or the service's SessionEnded stopped it already.
    if (!m_stopped) {
        setStopped(true);
        // A window that closes before anything stopped the session stops it here with the closed
        // reason.
        m_session->stopOnClose(viewing::stopClosed);
    }
    m_closed = true;
    if (m_link)
        endLink(LinkEnd::Closed);
}

/*
 * Drives a viewer window's talk button and voice call from the session's current link. ViewerTalk
 * opens the administrator's microphone through the link's awaited startTalk. It keeps an attempt
 * counter, so a link change, a stop or a newer toggle makes an older start's answer count for
 * nothing. ViewerCall follows the link's call signals (accepted, declined, ended, employee mute)
 * and folds them, with the results of startMicCall and endMicCall, into one state, mute flag and
 * status line. Each class reports its visible changes through a single changed() signal.
 */
#include "live/viewer_talk.h"

#include "core/errors.h"
#include "core/tasks.h"
#include "live/viewing/viewing_api.h"
#include "live/viewing/viewing_link.h"

namespace {

const QString micUnavailable =
    QStringLiteral("Microphone unavailable — allow access for this site, then try again.");

} // namespace

// --- talk ------------------------------------------------------------------------------------

ViewerTalk::ViewerTalk(ViewerSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    // Talk belongs to the link: a new one or none starts from nothing.
    connect(session, &ViewerSession::linkChanged, this, [this] {
        // Bumping the attempt makes a run() still awaiting startTalk drop its answer when it
        // returns.
        ++m_attempt;
        m_available = false;
        m_talking = false;
        m_openingMic = false;
        m_micError.clear();
        emit changed();
    });
    connect(session, &ViewerSession::linkOpened, this, [this] {
        // Availability is known only once the link has opened, and needs a talk sender on it.
        m_available = m_session->link() && m_session->link()->hasTalkSender();
        emit changed();
    });
    connect(session, &ViewerSession::mediaStateChanged, this, [this] {
        // The stream dropped while talking or while the mic was opening, so the microphone is
        // released; stopNow also voids any pending open.
        if (!m_session->connected() && (m_talking || m_openingMic))
            stopNow();
    });
}

QString ViewerTalk::text() const
{
    if (m_openingMic)
        return QStringLiteral("Opening mic…");
    return m_talking ? QStringLiteral("Talking…") : QStringLiteral("Talk");
}

QString ViewerTalk::hint() const
{
    if (m_openingMic)
        return QStringLiteral("Opening your microphone…");
    return m_talking ? QStringLiteral("Stop talking — releases your microphone")
                     : QStringLiteral("Talk — opens your microphone for as long as you are "
                                      "speaking to this machine");
}

void ViewerTalk::toggle()
{
    // A press while the mic is still opening cancels the open instead of waiting for it.
    if (m_talking || m_openingMic) {
        stopNow();
        return;
    }
    if (!m_session->link() || !m_session->connected() || !m_available)
        return;
    // run() compares this number with m_attempt after its await; any later toggle, stopNow or link
    // change increments m_attempt and voids the attempt.
    const quint64 attempt = ++m_attempt;
    m_openingMic = true;
    m_micError.clear();
    emit changed();
    // The link is passed as a shared_ptr, so the link that was called stays alive during the await
    // and can be compared with the session's link afterwards.
    tasks::start(this, run(attempt, m_session->link()), lcViewing(), "open the microphone");
}

QCoro::Task<> ViewerTalk::run(quint64 attempt, std::shared_ptr<ViewingLink> link)
{
    // Lets run() see that the object was destroyed during the await before it touches any member.
    const QPointer<ViewerTalk> self(this);
    bool ok = true;
    try {
        QCoro::Task<> starting = link->startTalk();
        co_await std::move(starting);
    } catch (const UserError &) {
        ok = false;
    }
    // Only the latest attempt on the same sender counts.
    if (!self || attempt != m_attempt || m_session->link() != link)
        co_return;
    m_openingMic = false;
    if (ok)
        m_talking = true;
    else
        m_micError = micUnavailable;
    emit changed();
}

void ViewerTalk::stopNow()
{
    // Voids a pending open; stopTalk is called even when the mic was only opening. m_micError is
    // left as it was.
    ++m_attempt;
    if (m_session->link())
        m_session->link()->stopTalk();
    m_talking = false;
    m_openingMic = false;
    emit changed();
}

// --- voice call ------------------------------------------------------------------------------

ViewerCall::ViewerCall(ViewerSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    // Every link change rewires the call to the new link and resets it to Idle.
    connect(session, &ViewerSession::linkChanged, this, &ViewerCall::onLinkChanged);
}

void ViewerCall::onLinkChanged()
{
    // Connections from the previous link are dropped, so its late call signals cannot change this
    // call.
    if (m_attached)
        disconnect(m_attached, nullptr, this, nullptr);
    m_attached = m_session->link().get();
    if (m_attached) {
        connect(m_attached, &ViewingLink::micCallAccepted, this,
                [this] { set(State::Connected, m_employeeMuted, {}); });
        connect(m_attached, &ViewingLink::micCallDeclined, this,
                [this] { set(State::Idle, false, QStringLiteral("Call declined.")); });
        connect(m_attached, &ViewingLink::micCallEnded, this,
                [this] { set(State::Idle, false, QStringLiteral("Call ended.")); });
        connect(m_attached, &ViewingLink::employeeMutedChanged, this,
                [this](bool muted) { set(m_state, muted, m_status); });
    }
    // The call belongs to the link that is gone.
    set(State::Idle, false, {});
}

void ViewerCall::set(State state, bool muted, const QString &status)
{
    // Emits only on a real difference; for example, set(Idle, false, {}) while already Idle with
    // an empty status emits nothing.
    if (state == m_state && muted == m_employeeMuted && status == m_status)
        return;
    m_state = state;
    m_employeeMuted = muted;
    m_status = status;
    emit changed();
}

void ViewerCall::start()
{
    // A call that is ringing or connected ignores start.
    if (!m_session->link() || !m_session->connected() || m_state != State::Idle)
        return;
    tasks::start(this, run(m_session->link()), lcViewing(), "start the call");
}

QCoro::Task<> ViewerCall::run(std::shared_ptr<ViewingLink> link)
{
    const QPointer<ViewerCall> self(this);
    QString failure;
    bool ok = true;
    try {
        QCoro::Task<> starting = link->startMicCall();
        co_await std::move(starting);
    } catch (const UserError &error) {
        ok = false;
        // The service's text is checked only for this marker and mapped to one of two fixed status
        // lines.
        failure = error.message().contains(QLatin1String("microphone_not_permitted"))
                      ? QStringLiteral("Microphone call is not permitted for this session.")
                      : QStringLiteral("The call could not be started.");
    }
    // Only the link is compared, with no attempt counter, so a start's result applies whenever the
    // link is unchanged.
    if (!self || m_session->link() != link)
        co_return;
    if (ok) {
        // An acceptance may already have arrived.
        if (m_state == State::Idle)
            set(State::Ringing, false, {});
    } else {
        set(State::Idle, false, failure);
    }
}

// The call is Idle on this side at once; the service's answer to the hang-up never changes the
// state.
void ViewerCall::hangUp()
{
    set(State::Idle, false, {});
    if (m_session->link())
        tasks::start(this, runHangUp(m_session->link()), lcViewing(), "end the call");
}

// Static and touching no member, so it can finish after the call object is gone.
QCoro::Task<> ViewerCall::runHangUp(std::shared_ptr<ViewingLink> link)
{
    try {
        QCoro::Task<> ending = link->endMicCall();
        co_await std::move(ending);
    } catch (const UserError &) {
        // The call is over on this side whatever the service says.
    }
}

/*
 * Counts ticket requests and stops under way through Work tokens. Each token adds one to the
 * process-wide instance's count when built and takes it away once when destroyed or move-assigned
 * over; a moved-from token takes nothing. When the count reaches zero, settled() is emitted from
 * the event loop. endAll() asks owners to end their sessions, then awaits settled() until nothing
 * is pending or its limit passes.
 */
#include "live/viewing/open_sessions.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace viewing {

OpenSessions::OpenSessions(QObject *parent)
    : QObject(parent)
{}

OpenSessions *OpenSessions::instance()
{
    // Created once with no parent and never deleted here, so it outlives every Work.
    static OpenSessions *sessions = new OpenSessions(nullptr);
    return sessions;
}

OpenSessions::Work::Work()
    : m_held(true)
{
    ++instance()->m_pending;
}

OpenSessions::Work::Work(Work &&other) noexcept
    : m_held(std::exchange(other.m_held, false))
{}

OpenSessions::Work &OpenSessions::Work::operator=(Work &&other) noexcept
{
    if (this != &other) {
        if (m_held)
            instance()->release();
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

OpenSessions::Work::~Work()
{
    if (m_held)
        instance()->release();
}

void OpenSessions::release()
{
    --m_pending;
    // While a check is queued, a further drop to zero queues no second timer.
    if (m_pending > 0 || m_checkQueued)
        return;
    // The owner of a ticket that has just arrived sends its stop right after, in the same turn
    // of the event loop: look again once that turn is over.
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        // Rechecked because a Work begun in the same turn, such as a stop, keeps the count above
        // zero.
        if (m_pending == 0)
            emit settled();
    });
}

QCoro::Task<> OpenSessions::endAll(std::chrono::milliseconds limit)
{
    const QPointer<OpenSessions> self(this);
    emit endAllRequested();
    // With nothing under way it returns right after asking the owners.
    if (m_pending == 0)
        co_return;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(limit);
    bool timedOut = false;
    const QMetaObject::Connection onTimeout =
        connect(&deadline, &QTimer::timeout, this, [this, &timedOut] {
            timedOut = true;
            emit settled();
        });
    while (self && m_pending > 0 && !timedOut)
        co_await qCoro(this, &OpenSessions::settled);
    disconnect(onTimeout);
}

} // namespace viewing

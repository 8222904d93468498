/*
 * Every run goes through run(), which sets m_inFlight; while it is set, timer ticks skip and
 * request() only sets m_again. When the call ends, run() clears the flag, emits finished() and
 * runs once more if a request came meanwhile.
 */
#include "core/poll_guard.h"

#include "core/core_log.h"
#include "core/tasks.h"

#include <QPointer>

#include <exception>

PollGuard::PollGuard(Call call, QObject *parent)
    : QObject(parent)
    , m_call(std::move(call))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { runIfIdle(); });
}

void PollGuard::start()
{
    m_timer.start();
    request();
}

void PollGuard::stop()
{
    m_timer.stop();
    m_again = false;
}

void PollGuard::request()
{
    if (m_inFlight)
        m_again = true;
    else
        tasks::start(this, run(), lcCore(), "poll");
}

bool PollGuard::runIfIdle()
{
    if (m_inFlight)
        return false;
    tasks::start(this, run(), lcCore(), "poll");
    return true;
}

QCoro::Task<> PollGuard::run()
{
    const QPointer<PollGuard> self(this);
    m_inFlight = true;
    m_again = false;
    ++m_runs;
    try {
        QCoro::Task<> call = m_call();
        co_await std::move(call);
    } catch (const std::exception &) {
        // The call reports its own failures; the next turn tries again.
    }
    // The owner may delete the guard while the call is awaited; then no member may be touched.
    if (!self)
        co_return;
    m_inFlight = false;
    emit finished();
    // A slot of finished() may already have started a run, since run() sets m_inFlight before its
    // first wait, so another starts only when none did.
    if (self && m_again && !m_inFlight)
        tasks::start(this, run(), lcCore(), "poll");
}

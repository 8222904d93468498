/*
 * Shares one process-wide timer among running MotionTickers: a ticker acquires the clock when it
 * starts and releases it when it stops or is destroyed, and the timer runs only while the user
 * count is above zero. Each timeout stores the elapsed milliseconds and emits ticked, which each
 * running ticker turns into a phase.
 */
#include "shell/design/motion_clock.h"

#include <algorithm>

MotionClock *MotionClock::instance()
{
    static MotionClock *const shared = new MotionClock; // lives as long as the process
    return shared;
}

MotionClock::MotionClock()
{
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000 / ticksPerSecond);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_now = m_clock.elapsed();
        emit ticked();
    });
}

void MotionClock::acquire()
{
    // Sampling the time before starting gives a ticker reading now() right after acquire a fresh
    // start time, not the one from when the clock last stopped.
    if (m_users++ == 0) {
        m_now = m_clock.elapsed();
        m_timer.start();
    }
}

void MotionClock::release()
{
    if (m_users > 0 && --m_users == 0)
        m_timer.stop();
}

MotionTicker::MotionTicker(QObject *parent)
    : QObject(parent)
{}

MotionTicker::~MotionTicker()
{
    if (m_running)
        MotionClock::instance()->release();
}

void MotionTicker::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    MotionClock *shared = MotionClock::instance();
    if (running) {
        shared->acquire();
        m_start = shared->now();
        m_tick = connect(shared, &MotionClock::ticked, this, &MotionTicker::tick);
    } else {
        disconnect(m_tick);
        shared->release();
        setPhase(0);
    }
    emit runningChanged();
}

void MotionTicker::setPeriod(int period)
{
    period = std::max(1, period);
    if (m_period == period)
        return;
    m_period = period;
    emit periodChanged();
}

void MotionTicker::tick()
{
    const qint64 elapsed = MotionClock::instance()->now() - m_start;
    // Example: period 1000 and 2500 ms since start gives 500 / 1000 = 0.5.
    setPhase(qreal(elapsed % m_period) / m_period);
}

void MotionTicker::setPhase(qreal phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

/*
 * Animates a displayed number toward a target set through setTo(). start() records the start time
 * and subscribes to the shared motion clock, each tick() evaluates valueAt() on the elapsed time,
 * and stop() unsubscribes. Every acquire on the clock is paired with one release, through stop()
 * or the destructor, and m_running guards both.
 */
#include "shell/design/count_up.h"

#include "shell/design/motion_clock.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

CountUp::CountUp(QObject *parent)
    : QObject(parent)
{}

CountUp::~CountUp()
{
    // Balances the acquire of a count that is still running when the object goes.
    if (m_running)
        MotionClock::instance()->release();
}

qreal CountUp::easeOutCubic(qreal progress)
{
    const qreal t = std::clamp<qreal>(progress, 0, 1);
    const qreal rest = 1 - t;
    return 1 - rest * rest * rest;
}

double CountUp::valueAt(double from, double to, qint64 elapsedMs, int durationMs)
{
    // Time at or past the end lands exactly on the target.
    if (durationMs <= 0 || elapsedMs >= durationMs)
        return to;
    // Negative elapsed time counts as 0. From 0 to 100 at 450 of 900 ms: t = 0.5, the curve gives
    // 0.875, and the value is 87.5.
    const qreal t = static_cast<qreal>(std::max<qint64>(elapsedMs, 0)) / durationMs;
    return from + (to - from) * easeOutCubic(t);
}

void CountUp::setTo(double to)
{
    // With the same target there is nothing to do when a count toward it runs or it is already
    // shown.
    if (m_to == to && (isRunning() || m_value == to))
        return;
    m_to = to;
    emit toChanged();
    stop();
    if (m_reducedMotion || m_duration <= 0 || m_value == to) {
        setValue(to);
        return;
    }
    // A new target given mid-count goes on from the value shown, not from the old start.
    m_from = m_value;
    start();
}

void CountUp::start()
{
    m_started.start();
    if (!m_running) {
        m_running = true;
        MotionClock::instance()->acquire();
        m_tick = connect(MotionClock::instance(), &MotionClock::ticked, this, &CountUp::tick);
        emit runningChanged();
    }
}

void CountUp::stop()
{
    if (!m_running)
        return;
    m_running = false;
    disconnect(m_tick);
    MotionClock::instance()->release();
    emit runningChanged();
}

void CountUp::tick()
{
    const qint64 elapsed = m_started.elapsed();
    if (elapsed >= m_duration) {
        stop();
        setValue(m_to);
        return;
    }
    setValue(valueAt(m_from, m_to, elapsed, m_duration));
}

QString CountUp::text() const
{
    const double shown = m_decimals > 0 ? m_value : std::round(m_value);
    return QLocale().toString(shown, 'f', std::max(0, m_decimals));
}

void CountUp::setDecimals(int decimals)
{
    if (m_decimals == decimals)
        return;
    m_decimals = decimals;
    emit decimalsChanged();
    // text depends on decimals, so its notify signal fires too.
    emit valueChanged();
}

void CountUp::setDuration(int duration)
{
    if (m_duration == duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void CountUp::setReducedMotion(bool reduced)
{
    if (m_reducedMotion == reduced)
        return;
    m_reducedMotion = reduced;
    emit reducedMotionChanged();
    if (reduced)
        jumpToEnd();
}

bool CountUp::isRunning() const
{
    return m_running;
}

void CountUp::setValue(double value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged();
}

void CountUp::jumpToEnd()
{
    stop();
    setValue(m_to);
}

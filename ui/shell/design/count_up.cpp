#include "count_up.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

CountUp::CountUp(QObject *parent)
    : QObject(parent)
{
    QEasingCurve curve;
    curve.setCustomType(&CountUp::easeOutCubic);
    m_animation.setEasingCurve(curve);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(m_duration);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &eased) {
        if (m_animation.state() == QAbstractAnimation::Running)
            setValue(m_from + (m_to - m_from) * eased.toDouble());
    });
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] { setValue(m_to); });
    connect(&m_animation, &QAbstractAnimation::stateChanged, this, &CountUp::runningChanged);
}

qreal CountUp::easeOutCubic(qreal progress)
{
    const qreal t = std::clamp<qreal>(progress, 0, 1);
    const qreal rest = 1 - t;
    return 1 - rest * rest * rest;
}

double CountUp::valueAt(double from, double to, qint64 elapsedMs, int durationMs)
{
    if (durationMs <= 0 || elapsedMs >= durationMs)
        return to;
    const qreal t = static_cast<qreal>(std::max<qint64>(elapsedMs, 0)) / durationMs;
    return from + (to - from) * easeOutCubic(t);
}

void CountUp::setTo(double to)
{
    if (m_to == to && (isRunning() || m_value == to))
        return;
    m_to = to;
    emit toChanged();
    m_animation.stop();
    if (m_reducedMotion || m_duration <= 0 || m_value == to) {
        setValue(to);
        return;
    }
    m_from = m_value;
    m_animation.setDuration(m_duration);
    m_animation.start();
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
    return m_animation.state() == QAbstractAnimation::Running;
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
    m_animation.stop();
    setValue(m_to);
}

/*
 * Turns durations given in seconds into short text for the three activity views. Non-finite and
 * non-positive inputs count as no time. sampleDuration and reportDuration share wholeSeconds,
 * which rounds to the nearest second, while analyticsDuration rounds straight to minutes.
 */
#include "activity/activity_format.h"

#include <cmath>

namespace activity {

namespace {

// Whole seconds of a service figure; a negative or unreadable one counts as none.
qint64 wholeSeconds(double seconds)
{
    // NaN, infinities, negatives and 0 all give 0. llround sends halves away from zero, so 59.5
    // gives 60.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::llround(seconds));
}

} // namespace

QString analyticsDuration(double seconds)
{
    const bool positive = std::isfinite(seconds) && seconds > 0;
    // Half a minute rounds down, so 30 seconds still read "<1m".
    const qint64 minutes = positive ? qint64(std::ceil(seconds / 60.0 - 0.5)) : 0;
    if (minutes == 0)
        return positive ? QStringLiteral("<1m") : QStringLiteral("0m");
    const qint64 hours = minutes / 60;
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60);
    return QStringLiteral("%1m").arg(minutes);
}

QString sampleDuration(double seconds)
{
    const qint64 total = wholeSeconds(seconds);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    // Seconds are dropped once there are hours: 3725 s reads "1h 2m".
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(total % 60);
    return QStringLiteral("%1s").arg(total);
}

QString reportDuration(double seconds)
{
    const qint64 total = wholeSeconds(seconds);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    if (hours > 0 && minutes > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("%1h").arg(hours);
    // Reached for totals under an hour, so 45 s reads "0m".
    return QStringLiteral("%1m").arg(minutes);
}

} // namespace activity

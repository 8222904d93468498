/*
 * Rounds to whole seconds and shows the two largest units: 3725.4 rounds to 3725, which reads "1h
 * 2m", dropping the seconds.
 */
#include "shell/design/short_duration.h"

#include <QtGlobal>

#include <cmath>

QString formatShortDuration(double seconds)
{
    const qint64 total = qMax<qint64>(0, std::llround(seconds));
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    if (h > 0)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    if (m > 0)
        return QStringLiteral("%1m %2s").arg(m).arg(s);
    return QStringLiteral("%1s").arg(s);
}

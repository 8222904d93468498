/*
 * Converts between QDateTime and ISO-8601 UTC text with milliseconds. Invalid times and empty or
 * unreadable text map to empty results.
 */
#include "core/sim_clock.h"

namespace sim {

QString isoUtc(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fromIsoUtc(const QString &text)
{
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

} // namespace sim

/*
 * Parses the service's ISO 8601 times into UTC, and writes them back as UTC text with
 * milliseconds.
 */
#include "core/service_times.h"

#include <QTimeZone>

namespace service_times {

QDateTime parseUtc(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // A time without a zone is read as local time; it is given the same fields in UTC, not
    // converted.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    return time.toUTC();
}

QDateTime parseUtc(const QJsonValue &value)
{
    return value.isString() ? parseUtc(value.toString()) : QDateTime();
}

QString utcText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

} // namespace service_times

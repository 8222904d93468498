#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

// Times as the service writes and reads them: ISO 8601 in UTC.
namespace service_times {

// A UTC time of the service (ISO 8601, with or without milliseconds; one without a zone is
// UTC); invalid when unreadable or not text.
QDateTime parseUtc(const QString &text);
QDateTime parseUtc(const QJsonValue &value);
// ISO 8601 in UTC with milliseconds and a Z ("2026-03-04T08:15:00.000Z").
QString utcText(const QDateTime &time);

} // namespace service_times

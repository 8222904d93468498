#pragma once

#include "core/sim_clock.h"

#include <QJsonValue>
#include <QSqlRecord>
#include <QVariant>

namespace sim {

// A text that may be absent, as JSON: null when absent.
inline QJsonValue jsonText(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

inline QJsonValue jsonTime(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(isoUtc(time)) : QJsonValue(QJsonValue::Null);
}

// A column read as text, null when the column is NULL.
inline QString columnText(const QSqlRecord &row, const char *name)
{
    const QVariant value = row.value(QLatin1String(name));
    return value.isNull() ? QString() : value.toString();
}

inline QDateTime columnTime(const QSqlRecord &row, const char *name)
{
    return fromIsoUtc(columnText(row, name));
}

} // namespace sim

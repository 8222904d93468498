#pragma once

#include <QDateTime>
#include <QString>

namespace sim {

// The service's notion of now. Tests move it forward instead of sleeping.
class SimClock
{
public:
    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs); }
    qint64 nowSeconds() const { return now().toSecsSinceEpoch(); }
    void advance(qint64 seconds) { m_offsetMs += seconds * 1000; }

private:
    qint64 m_offsetMs = 0;
};

// A UTC time as the service writes it in JSON and in the database ("2024-05-01T09:30:00.000Z").
QString isoUtc(const QDateTime &time);
// The reverse of isoUtc; an invalid time for an empty or unreadable text.
QDateTime fromIsoUtc(const QString &text);

} // namespace sim

#pragma once

#include "areas/fleet/fleet.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace sim {

class Database;

// End-of-day reports: one per workstation and UTC day, kept until regenerated. The narrative
// is written by a fixed template from the day's activity and breaks (`model` "template").
class DailyReports
{
public:
    explicit DailyReports(Database &db)
        : m_db(db)
    {}

    std::optional<QJsonObject> stored(const QString &vmId, const QDate &day);
    // Builds the report of the day from its activity and breaks, stores it (replacing the
    // previous one) and answers it.
    QJsonObject generate(const FleetMachine &machine, const QDate &day, const QDateTime &now);

    // "1h 5m", "1h", "5m", "0m" (whole seconds; hours and whole remaining minutes).
    static QString duration(qint64 seconds);

private:
    Database &m_db;
};

} // namespace sim

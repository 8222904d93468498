#pragma once

#include "areas/fleet/fleet.h"

#include <QDateTime>
#include <QJsonObject>

namespace sim {

class Database;

// Tracked time of the workstations' agents, sampled per hour and per category (productive,
// neutral, unproductive, unknown), as the agents report it.
class ActivityStore
{
public:
    explicit ActivityStore(Database &db)
        : m_db(db)
    {}

    struct Sample
    {
        QString vmId;
        QDateTime hourUtc; // start of the hour
        int productiveSeconds = 0;
        int neutralSeconds = 0;
        int unproductiveSeconds = 0;
        int unknownSeconds = 0;
    };
    void record(const Sample &sample);

    // The seconds of the samples whose hour starts in [from, to), over the scope's
    // workstations: totalSeconds and one figure per category.
    QJsonObject summary(const FleetScope &scope, const QDateTime &from, const QDateTime &to);

private:
    Database &m_db;
};

// Two weeks of working hours for every workstation of the demo seed. Deterministic.
void seedDemoActivity(Database &db, const QDateTime &now);

} // namespace sim

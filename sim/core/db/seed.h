#pragma once

#include "core/sim_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sim {

class Area;
class Database;
class SimClock;

// One account of the seed, as printed for testers.
struct SeedAccount
{
    QString kind; // what the account is there to show ("Super Administrator", "employee, …")
    QString displayName;
    QString email;
    QString password;
};

// What a seed put into the database: the demo sheet printed at start-up.
struct SeedReport
{
    SeedKind kind = SeedKind::Demo;
    bool seededNow = false; // false when the data file was seeded by an earlier run
    QList<SeedAccount> accounts;
    QString mfaEmail;
    QString totpSecret; // base32
    QString totpUri;
    QStringList recoveryCodes;
    QStringList ssoConnections;
    QStringList freeWorkstationCodes; // for trying self-registration
};

// What an area's seed works with; one transaction holds the seeds of all areas.
struct SeedContext
{
    Database &db;
    const SimConfig &config;
    QDateTime now;
    SeedKind kind() const { return config.seed; }
};

// Stable ids, so that tests and bookmarks can name seeded records across runs.
QString seedId(const QString &name);

// Fills a fresh database with the chosen seed, area by area in the order of `areas`. A database
// that was seeded before is left as it is; the report then describes the seed it was made with.
SeedReport seedDatabase(Database &db, const SimConfig &config, const SimClock &clock,
                        const std::vector<std::unique_ptr<Area>> &areas);

// The report as lines for the console.
QString describeSeed(const SeedReport &report);

} // namespace sim

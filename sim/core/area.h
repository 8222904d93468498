#pragma once

#include "core/db/migrations.h"
#include "core/db/seed.h"

#include <QList>
#include <QString>

namespace sim {

class Router;
struct SimContext;

// One area of the service (administrators, fleet, media, viewing…): its routes, the schema
// steps and seed data of its tables, its test hooks and whatever runs beside its routes
// (simulations, hub methods). Every area is listed once, in the table of areas
// (areas/areas.cpp); the server asks each in that order, so an area's seed can rely on the
// records of the areas before it.
class Area
{
public:
    virtual ~Area() = default;

    // Lower case; test hooks of the area live under /api/test-hooks/<name>/.
    virtual QString name() const = 0;

    // The schema steps that create or change this area's tables. Versions are numbered across
    // all areas (the data file records the last one applied); a step that has shipped is never
    // edited or split, since data files made with it exist.
    virtual QList<Migration> migrations() const { return {}; }

    // Fills the area's tables of a new database for the chosen seed.
    virtual void seed(SeedContext &) {}
    // Adds what the seed of `kind` holds to the sheet printed at start-up.
    virtual void describe(SeedKind, SeedReport &) const {}

    // The area's endpoints.
    virtual void installRoutes(Router &router, SimContext &ctx) = 0;
    // Endpoints that tests steer the area with, each under /api/test-hooks/<name>/; only
    // installed when the service runs with --test-hooks.
    virtual void installTestHooks(Router &, SimContext &) {}

    // Called once the hub exists (hub methods, agents, simulations), and before the server
    // goes, in the reverse order of the table.
    virtual void start(SimContext &) {}
    virtual void stop() {}

    // "/api/test-hooks/<name>/<rest>"
    QString testHookPath(const QString &rest) const
    {
        return QStringLiteral("/api/test-hooks/") + name() + QLatin1Char('/') + rest;
    }
};

} // namespace sim

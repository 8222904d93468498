/*
 * Seeds the workstations, adds a test hook that sets a workstation's status, and owns the
 * background fleet simulation between start and stop. changeMachineStatus is the shared path for
 * status changes: it stores the status, publishes it to the hub when one exists, and tells the
 * viewing agents when they exist.
 */
#include "areas/fleet/fleet_area.h"

#include "areas/fleet/fleet.h"
#include "areas/fleet/fleet_guards.h"
#include "areas/fleet/fleet_simulation.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/viewing/viewing_agents.h"
#include "core/db/database.h"
#include "core/http/api_failure.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/hub/monitor_hub.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"

namespace sim {

QList<WorkstationSeed> demoWorkstations()
{
    return {
        {QStringLiteral("VM-0041"), QStringLiteral("NW-ENG-01"), QStringLiteral("Jordan Rivera"),
         QStringLiteral("Engineering"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0042"), QStringLiteral("NW-DES-02"), QStringLiteral("Morgan Lee"),
         QStringLiteral("Design"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0043"), QStringLiteral("NW-QA-03"), QStringLiteral("Sam Patel"),
         QStringLiteral("QA"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0044"), QStringLiteral("NW-FIN-04"), QStringLiteral("Riley Chen"),
         QStringLiteral("Finance"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0045"), QStringLiteral("CL-OPS-01"), QStringLiteral("Taylor Brooks"),
         QStringLiteral("Operations"), QStringLiteral("contoso")},
    };
}

QJsonObject changeMachineStatus(SimContext &ctx, const FleetMachine &machine, const QString &status)
{
    // Only Online stamps a last-seen time. Every other status passes an invalid time, so setStatus
    // keeps the stored time and the published change carries no lastSeenUtc.
    const QDateTime seen = status == u"Online" ? ctx.clock.now() : QDateTime();
    FleetStore(ctx.db).setStatus(machine.id, status, seen);
    QJsonObject change{{QStringLiteral("id"), machine.id}, {QStringLiteral("status"), status}};
    if (seen.isValid())
        change.insert(QStringLiteral("lastSeenUtc"), isoUtc(seen));
    // The hub and the viewing agents are optional; without them the change is only stored and
    // returned.
    if (ctx.hub)
        ctx.hub->publishVmStatusChanged(machine.organizationId, change);
    if (ctx.viewing)
        ctx.viewing->machineStatusChanged(machine.id, status);
    return change;
}

FleetArea::FleetArea() = default;
FleetArea::~FleetArea() = default;

void FleetArea::seed(SeedContext &seed)
{
    Database &db = seed.db;
    const QDateTime now = seed.now;
    // The Fleet seed builds a sized fleet under a single seeded organisation and returns early.
    // Kinds other than Fleet and Demo seed nothing here.
    if (seed.kind() == SeedKind::Fleet) {
        seedSizedFleet(db, seedId(QStringLiteral("organization:fleet")), seed.config.fleetSize,
                       now);
        return;
    }
    if (seed.kind() != SeedKind::Demo)
        return;
    VirtualMachineStore machines(db);
    for (const WorkstationSeed &w : demoWorkstations()) {
        // Ids come from seedId over "vm:" plus the code and "organization:" plus the seed key, so
        // other seeds that use demoWorkstations get the same ids.
        machines.insert({seedId(QStringLiteral("vm:") + w.code), w.code, w.name, w.employeeName,
                         w.department, seedId(QStringLiteral("organization:") + w.organization),
                         now});
    }
    seedDemoFleet(db, now);
}

void FleetArea::installRoutes(Router &router, SimContext &ctx)
{
    installFleetApi(router, ctx);
}

void FleetArea::installTestHooks(Router &router, SimContext &ctx)
{
    // Sets a workstation's status as its agent would report it ({"status": "Offline"}),
    // publishes the change and, when it leaves Online, ends its viewing sessions.
    router.add(
        Router::Method::Post, testHookPath(QStringLiteral("vms/{id}/status")),
        Router::Access::Administrator, [&ctx](ApiRequest &r) {
            const QString status = jsonString(r.jsonBody(), QStringLiteral("status"));
            static const QStringList statuses = {
                QStringLiteral("Online"),         QStringLiteral("Connecting"),
                QStringLiteral("Reconnecting"),   QStringLiteral("AgentStopped"),
                QStringLiteral("UpdateRequired"), QStringLiteral("Error"),
                QStringLiteral("Offline")};
            // The status must match one of the seven names exactly, including case; otherwise the
            // answer is 400 with the valid names listed.
            if (!statuses.contains(status))
                throw ApiFailure(
                    ApiFailure::Status::BadRequest,
                    QStringLiteral("Give a status: %1.").arg(statuses.join(QStringLiteral(", "))),
                    QStringLiteral("invalid_request"));
            // machineInScope answers 404 for a workstation outside the caller's scope, before any
            // change is stored.
            return http::json(changeMachineStatus(ctx, machineInScope(ctx.db, r), status));
        });
}

void FleetArea::start(SimContext &ctx)
{
    // The simulation is always created, so simulation() can dereference it, but its start() is
    // called only when the configuration enables it.
    m_simulation = std::make_unique<FleetSimulation>(ctx, ctx.config.fleetPace);
    if (ctx.config.fleetSimulation)
        m_simulation->start();
}

void FleetArea::stop()
{
    // Destroys the simulation; simulation() dereferences this pointer, so it may be called only
    // between start and stop.
    m_simulation.reset();
}

} // namespace sim

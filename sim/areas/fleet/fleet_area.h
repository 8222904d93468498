#pragma once

#include "areas/fleet/fleet.h"
#include "core/area.h"

#include <memory>

namespace sim {

void installFleetApi(Router &router, SimContext &ctx);

// Sets a workstation's status as its agent would report it: stored (an Online machine is seen
// now), published to its organisation as VmStatusChanged, and, when it leaves Online, its
// viewing sessions end. Answers the published change.
QJsonObject changeMachineStatus(SimContext &ctx, const FleetMachine &machine,
                                const QString &status);

class FleetSimulation;

// One demo workstation as the seed makes it; the employees and media seeds use the same list.
struct WorkstationSeed
{
    QString code;
    QString name;
    QString employeeName;
    QString department;
    QString organization; // seed key of the organisation
};
QList<WorkstationSeed> demoWorkstations();

// The workstations and their live state: the fleet list, presence, breaks, violations,
// maintenance, and the simulated agents' heartbeats.
class FleetArea : public Area
{
public:
    FleetArea();
    ~FleetArea() override;

    QString name() const override { return QStringLiteral("fleet"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
    void start(SimContext &ctx) override;
    void stop() override;

    // Running when the configuration asks for it (SimConfig::fleetSimulation).
    FleetSimulation &simulation() { return *m_simulation; }

private:
    std::unique_ptr<FleetSimulation> m_simulation;
};

} // namespace sim

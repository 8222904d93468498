/*
 * Builds the list of service areas that the server walks through when seeding, installing routes
 * and starting them. The order of the pushes below is the order of those steps.
 */
#include "areas/areas.h"

#include "areas/activity/activity_area.h"
#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_area.h"
#include "areas/employees/employees_area.h"
#include "areas/fleet/fleet_area.h"
#include "areas/hub/hub_area.h"
#include "areas/machines/machines_area.h"
#include "areas/media/media_area.h"
#include "areas/organizations/organizations_area.h"
#include "areas/policies/policies_area.h"
#include "areas/releases/releases_area.h"
#include "areas/shell/shell_area.h"
#include "areas/viewing/viewing_area.h"

namespace sim {

std::vector<std::unique_ptr<Area>> makeAreas()
{
    // Each call creates fresh instances owned by the returned vector. An area that later areas
    // refer to must be pushed before them.
    std::vector<std::unique_ptr<Area>> areas;
    // Seed order: organisations and administrators first, then the workstations, then the
    // employees on them; the rest refer to those.
    areas.push_back(std::make_unique<AdministratorsArea>());
    areas.push_back(std::make_unique<OrganizationsArea>());
    areas.push_back(std::make_unique<FleetArea>());
    areas.push_back(std::make_unique<MachinesArea>());
    areas.push_back(std::make_unique<EmployeesArea>());
    areas.push_back(std::make_unique<ShellArea>());
    areas.push_back(std::make_unique<MediaArea>());
    areas.push_back(std::make_unique<AuditArea>());
    areas.push_back(std::make_unique<ViewingArea>());
    areas.push_back(std::make_unique<PoliciesArea>());
    areas.push_back(std::make_unique<ActivityArea>());
    areas.push_back(std::make_unique<HubArea>());
    areas.push_back(std::make_unique<ReleasesArea>());
    return areas;
}

} // namespace sim

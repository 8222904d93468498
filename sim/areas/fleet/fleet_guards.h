#pragma once

#include "areas/fleet/fleet.h"

namespace sim {

class ApiRequest;
class Database;

// The workstation with the id in the route parameter `param`, as the signed-in administrator's
// organisation sees it. Anything else — no such workstation, or one of another organisation —
// is 404 "Virtual machine not found." with the code "vm_not_found", so the answer never tells
// whether another organisation's workstation exists.
FleetMachine machineInScope(Database &db, const ApiRequest &request,
                            const QString &param = QStringLiteral("id"));

// The same for an id that did not come from the route (a session's workstation).
FleetMachine machineInScopeById(Database &db, const ApiRequest &request, const QString &vmId);

} // namespace sim

/*
 * Looks up a workstation for a request within the calling administrator's fleet scope. An unknown
 * id and an id outside the scope both answer 404 vm_not_found, so the two cases look the same to
 * the caller.
 */
#include "areas/fleet/fleet_guards.h"

#include "core/http/api_failure.h"
#include "core/http/api_request.h"

namespace sim {

FleetMachine machineInScopeById(Database &db, const ApiRequest &request, const QString &vmId)
{
    const auto machine =
        FleetStore(db).byId(FleetScope::of(request.requireAdmin().administrator), vmId);
    if (!machine)
        throw ApiFailure(ApiFailure::Status::NotFound, QStringLiteral("Virtual machine not found."),
                         QStringLiteral("vm_not_found"));
    return *machine;
}

FleetMachine machineInScope(Database &db, const ApiRequest &request, const QString &param)
{
    return machineInScopeById(db, request, request.param(param));
}

} // namespace sim

#pragma once

// Each area of the service registers its routes here.
namespace sim {

class Router;
struct SimContext;

void installAdminAuthApi(Router &router, SimContext &ctx);
void installAdministratorsApi(Router &router, SimContext &ctx);
void installSsoApi(Router &router, SimContext &ctx);
void installEmployeeAuthApi(Router &router, SimContext &ctx);
// Only when the service runs with test hooks.
void installTestHooksApi(Router &router, SimContext &ctx);
void installMediaArchiveApi(Router &router, SimContext &ctx);
// Capabilities, tab access, module status and security posture for the console shell.
void installShellApi(Router &router, SimContext &ctx);
void installAuditApi(Router &router, SimContext &ctx);
// The fleet list, presence, break summaries, violations and maintenance machines.
void installFleetApi(Router &router, SimContext &ctx);
// Tracked time of the fleet by category.
void installActivityApi(Router &router, SimContext &ctx);
// Live viewing sessions: stream tickets, stop, session events, quality, live viewers.
void installViewingApi(Router &router, SimContext &ctx);

} // namespace sim

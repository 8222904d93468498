#include "areas/activity/activity_area.h"

#include "areas/activity/activity.h"

namespace sim {

void ActivityArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoActivity(seed.db, seed.now);
}

void ActivityArea::installRoutes(Router &router, SimContext &ctx)
{
    installActivityApi(router, ctx);
}

} // namespace sim

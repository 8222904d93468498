// Tracked time of the fleet over a period, summed by category.

#include "areas/activity/activity_area.h"

#include "areas/activity/activity.h"
#include "core/http/paging.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_context.h"

#include <QUrlQuery>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

QHttpServerResponse summary(SimContext &ctx, ApiRequest &r)
{
    const QUrlQuery query = r.query();
    const QDateTime from = requiredQueryTime(query, QStringLiteral("fromUtc"));
    const QDateTime to = requiredQueryTime(query, QStringLiteral("toUtc"));
    if (to < from)
        throw ApiFailure(Status::BadRequest, QStringLiteral("toUtc must not be before fromUtc."));
    ActivityStore activity(ctx.db);
    const FleetScope scope{r.requireAdmin().administrator.organizationId};
    return http::json(activity.summary(scope, from, to));
}

} // namespace

void installActivityApi(Router &router, SimContext &ctx)
{
    router.add(Method::Get, QStringLiteral("/api/activity/summary"), Access::Administrator,
               [&ctx](ApiRequest &r) { return summary(ctx, r); });
}

} // namespace sim

// The fleet area: the paged workstation list, a workstation's presence, today's break
// summaries, open security violations and the machines in maintenance mode. A Super
// Administrator sees every workstation, an administrator of an organisation that
// organisation's, and one of no organisation only the workstations of none (FleetScope::of).

#include "areas/fleet/fleet_area.h"

#include "areas/fleet/fleet.h"
#include "areas/fleet/fleet_guards.h"
#include "core/http/paging.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

// Upper bound handed to pagingOf for the workstation list.
constexpr int maxPageSize = 200;

FleetScope scopeOf(const ApiRequest &r)
{
    return FleetScope::of(r.requireAdmin().administrator);
}

QHttpServerResponse listMachines(SimContext &ctx, ApiRequest &r)
{
    const QUrlQuery query = r.query();
    // 50 and maxPageSize go to pagingOf together with OversizedPage::Clamp; the page and pageSize
    // it returns are echoed back in the answer.
    const auto [page, pageSize] = pagingOf(query, 50, maxPageSize, OversizedPage::Clamp);
    FleetStore fleet(ctx.db);
    const FleetScope scope = scopeOf(r);
    QJsonArray items;
    for (const FleetMachine &m : fleet.page(scope, page, pageSize))
        items.append(m.toJson());
    // totalCount uses the same scope as the page, so it counts exactly the workstations that
    // paging can reach.
    return http::json(QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("totalCount"), fleet.count(scope)},
                                  {QStringLiteral("page"), page},
                                  {QStringLiteral("pageSize"), pageSize}});
}

QHttpServerResponse presence(SimContext &ctx, ApiRequest &r)
{
    // Answers 404 for a workstation outside the caller's scope. Any live viewer turns the state
    // into LiveMonitoringActive.
    const auto machine = machineInScope(ctx.db, r);
    return http::json(QJsonObject{{QStringLiteral("notificationState"),
                                   machine.liveViewers > 0 ? QStringLiteral("LiveMonitoringActive")
                                                           : QStringLiteral("MonitoringActive")},
                                  {QStringLiteral("activeViewerCount"), machine.liveViewers}});
}

QHttpServerResponse breakSummary(SimContext &ctx, ApiRequest &r)
{
    const QUrlQuery query = r.query();
    const QDateTime from = requiredQueryTime(query, QStringLiteral("fromUtc"));
    const QDateTime to = requiredQueryTime(query, QStringLiteral("toUtc"));
    // Only a reversed window is refused; fromUtc equal to toUtc is accepted. The summary takes
    // `now` from the simulation clock rather than the wall clock.
    if (to < from)
        throw ApiFailure(Status::BadRequest, QStringLiteral("toUtc must not be before fromUtc."));
    FleetStore fleet(ctx.db);
    return http::json(fleet.breakSummary(scopeOf(r), from, to, ctx.clock.now()));
}

QHttpServerResponse violations(SimContext &ctx, ApiRequest &r)
{
    // An absent or empty "cleared" lists every violation. Only the exact lowercase "true" or
    // "false" filter, and any other value answers 400.
    const QString cleared = r.query().queryItemValue(QStringLiteral("cleared"));
    std::optional<bool> filter;
    if (cleared == u"true")
        filter = true;
    else if (cleared == u"false")
        filter = false;
    else if (!cleared.isEmpty())
        throw ApiFailure(Status::BadRequest, QStringLiteral("cleared must be true or false."));
    FleetStore fleet(ctx.db);
    return http::json(fleet.violations(scopeOf(r), filter));
}

QHttpServerResponse maintenance(SimContext &ctx, ApiRequest &r)
{
    FleetStore fleet(ctx.db);
    return http::json(fleet.maintenance(scopeOf(r)));
}

} // namespace

void installFleetApi(Router &router, SimContext &ctx)
{
    // Each handler captures ctx by reference, so the SimContext must outlive the router.
    router.add(Method::Get, QStringLiteral("/api/vms"), Access::Administrator,
               [&ctx](ApiRequest &r) { return listMachines(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/vms/{id}/presence"), Access::Administrator,
               [&ctx](ApiRequest &r) { return presence(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/breaks/summary"), Access::Administrator,
               [&ctx](ApiRequest &r) { return breakSummary(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/security-violations"), Access::Administrator,
               [&ctx](ApiRequest &r) { return violations(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/monitoring-policies/maintenance"),
               Access::Administrator, [&ctx](ApiRequest &r) { return maintenance(ctx, r); });
}

} // namespace sim

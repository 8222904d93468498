// The audit trail: a filtered, paged list of events, newest first.

#include "areas/audit/audit_area.h"

#include "areas/audit/audit_events.h"
#include "core/http/paging.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>

namespace sim {

namespace {

using Status = http::Status;

constexpr int maxPageSize = 200;

// A query key's value; null when absent or empty, so that an empty filter filters nothing.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    return value.isEmpty() ? QString() : value;
}

QDateTime timeValue(const QUrlQuery &query, const QString &key)
{
    const QString text = queryValue(query, key);
    if (text.isNull())
        return {};
    const QDateTime time = fromIsoUtc(text);
    if (!time.isValid())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("%1 must be an ISO-8601 time, e.g. "
                                        "2024-05-01T09:30:00Z.")
                             .arg(key),
                         QStringLiteral("validation_failed"));
    return time;
}

QHttpServerResponse listEvents(SimContext &ctx, ApiRequest &request)
{
    const QUrlQuery query = request.query();
    AuditQuery q;
    q.virtualMachineId = queryValue(query, QStringLiteral("virtualMachineId"));
    q.actorId = queryValue(query, QStringLiteral("actorId"));
    q.eventType = queryValue(query, QStringLiteral("eventType"));
    q.search = queryValue(query, QStringLiteral("search"));
    q.fromUtc = timeValue(query, QStringLiteral("fromUtc"));
    q.toUtc = timeValue(query, QStringLiteral("toUtc"));
    const Paging paging = pagingOf(query, 25, maxPageSize);
    q.page = paging.page;
    q.pageSize = paging.pageSize;
    // Administrators of an organisation see its events; those tied to none see every event.
    q.organizationId = request.requireAdmin().administrator.organizationId;

    const AuditPage page = AuditEventStore(ctx.db).query(q);
    QJsonArray items;
    for (const AuditEvent &event : page.items)
        items.append(event.toJson());
    return http::json(QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("totalCount"), page.totalCount}});
}

} // namespace

void installAuditApi(Router &router, SimContext &ctx)
{
    router.add(Router::Method::Get, QStringLiteral("/api/audit-events"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) { return listEvents(ctx, r); });
}

} // namespace sim

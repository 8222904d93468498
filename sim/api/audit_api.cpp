// The audit trail: a filtered, paged list of events, newest first.

#include "api.h"

#include "http/responses.h"
#include "http/router.h"
#include "model/audit_events.h"
#include "sim_clock.h"
#include "sim_context.h"

#include <QJsonArray>

#include <limits>

namespace sim {

namespace {

using Status = http::Status;

// A larger pageSize is rejected with 400, not clamped.
constexpr int maxPageSize = 200;

// A query key's value; null when absent or empty, so that an empty filter filters nothing.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    // A value that is only whitespace trims to empty and so counts as absent.
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    return value.isEmpty() ? QString() : value;
}

int pagingNumber(const QUrlQuery &query, const QString &key, int fallback, int max,
                 const QString &problem)
{
    const QString text = queryValue(query, key);
    // An absent value takes the fallback without any range check, e.g. no page gives 1 and no
    // pageSize gives 25.
    if (text.isNull())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails on text that is not a number or does not fit an int; e.g. pageSize=0, 201 or
    // "ten" each give 400 validation_failed with the caller's message.
    if (!ok || value < 1 || value > max)
        throw ApiFailure(Status::BadRequest, problem, QStringLiteral("validation_failed"));
    return value;
}

QDateTime timeValue(const QUrlQuery &query, const QString &key)
{
    const QString text = queryValue(query, key);
    if (text.isNull())
        return {};
    // Unparseable text is a 400 that names the key; an absent key returns an invalid QDateTime
    // instead.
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
    // Capping page at INT_MAX / 1000 (2147483) keeps (page - 1) times any pageSize up to 200
    // within int range.
    q.page = pagingNumber(query, QStringLiteral("page"), 1, std::numeric_limits<int>::max() / 1000,
                          QStringLiteral("page must be a whole number from 1."));
    q.pageSize = pagingNumber(query, QStringLiteral("pageSize"), 25, maxPageSize,
                              QStringLiteral("pageSize must be 1 to %1.").arg(maxPageSize));
    // Administrators of an organisation see its events; those tied to none see every event.
    q.organizationId = request.requireAdmin().administrator.organizationId;

    // The store applies every filter and the paging; the response holds the page's events under
    // items and the store's totalCount unchanged.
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
    // ctx is captured by reference, so it must outlive the router and its handlers.
    router.add(Router::Method::Get, QStringLiteral("/api/audit-events"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) { return listEvents(ctx, r); });
}

} // namespace sim

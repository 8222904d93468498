/*
 * Records an audit event for an API request, taking the time from the service clock and the source
 * address from the request; no workstation is set.
 */
#include "areas/audit/audit_trail.h"

#include "areas/audit/audit_events.h"
#include "core/http/api_request.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

namespace sim {

void recordAudit(SimContext &ctx, const ApiRequest &request, const QString &eventType,
                 const QString &actorId, const QString &result, const QString &metadata)
{
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = eventType;
    event.actorId = actorId;
    event.sourceAddress = request.sourceAddress();
    event.result = result;
    event.metadata = metadata;
    AuditEventStore(ctx.db).insert(event);
}

} // namespace sim

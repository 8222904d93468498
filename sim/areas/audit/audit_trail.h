#pragma once

#include <QString>

namespace sim {

class ApiRequest;
struct SimContext;

// Adds an event to the audit trail, stamped with the service's clock and the caller's address.
void recordAudit(SimContext &ctx, const ApiRequest &request, const QString &eventType,
                 const QString &actorId, const QString &result, const QString &metadata = {});

} // namespace sim

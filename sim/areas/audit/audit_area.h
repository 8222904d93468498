#pragma once

#include "core/area.h"

namespace sim {

void installAuditApi(Router &router, SimContext &ctx);
void installAuditTestHooks(Router &router, SimContext &ctx, const QString &eventsPath,
                           const QString &slowPath);

// The audit trail: events recorded as things happen, the paged event list, a seeded history.
class AuditArea : public Area
{
public:
    QString name() const override { return QStringLiteral("audit"); }
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
};

} // namespace sim

#pragma once

#include "core/area.h"

namespace sim {

void installPoliciesApi(Router &router, SimContext &ctx);

// Monitoring policies (a global one per organisation and workstations' own ones, which decide
// what live views may do and which machines are in maintenance mode) and the service's
// settings with their per-workstation overrides.
class PoliciesArea : public Area
{
public:
    QString name() const override { return QStringLiteral("policies"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim

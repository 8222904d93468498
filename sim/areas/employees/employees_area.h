#pragma once

#include "core/area.h"

namespace sim {

void installEmployeeAuthApi(Router &router, SimContext &ctx);

// Employee accounts: sign-in, registration, password resets and the own record.
class EmployeesArea : public Area
{
public:
    QString name() const override { return QStringLiteral("employees"); }
    void seed(SeedContext &seed) override;
    void describe(SeedKind kind, SeedReport &report) const override;
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim

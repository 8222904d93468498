#pragma once

#include "core/area.h"

namespace sim {

void installMachinesApi(Router &router, SimContext &ctx);

// Machine management: registering and deleting workstations, forcing one offline, its agent's
// enrolment tokens and uninstall password, and its device certificates.
class MachinesArea : public Area
{
public:
    QString name() const override { return QStringLiteral("machines"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim

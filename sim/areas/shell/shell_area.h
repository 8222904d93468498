#pragma once

#include "core/area.h"

namespace sim {

void installShellApi(Router &router, SimContext &ctx);

// What the console's frame reads: capabilities, tab access, module status, security posture; the
// service settings and security controls behind them.
class ShellArea : public Area
{
public:
    QString name() const override { return QStringLiteral("shell"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
};

} // namespace sim

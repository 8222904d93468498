#pragma once

#include "core/area.h"

namespace sim {

void installActivityApi(Router &router, SimContext &ctx);

// Tracked time of the agents by category.
class ActivityArea : public Area
{
public:
    QString name() const override { return QStringLiteral("activity"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim

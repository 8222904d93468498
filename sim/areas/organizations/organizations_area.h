#pragma once

#include "core/area.h"

namespace sim {

// Organisations (tenants): the list with its counts, creating and renaming them, whether their
// administrators must use a second factor, and which organisation each workstation is in. The
// organisations of the seeds are made by the administrators area, before its accounts.
class OrganizationsArea : public Area
{
public:
    QString name() const override { return QStringLiteral("organizations"); }
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim

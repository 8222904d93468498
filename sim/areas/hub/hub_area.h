#pragma once

#include "core/area.h"

namespace sim {

// The monitor hub's own test hooks (publish an event, a burst of status changes, drop every
// connection) and its test method Ping, and the hub's audience rule: an event of an organisation
// reaches the administrators who see that organisation's workstations (FleetScope::of), read
// from the account as it stands when the event goes out. The hub itself is part of the core:
// every area publishes through it.
class HubArea : public Area
{
public:
    QString name() const override { return QStringLiteral("hub"); }
    void installRoutes(Router &, SimContext &) override {}
    void installTestHooks(Router &router, SimContext &ctx) override;
    void start(SimContext &ctx) override;
};

} // namespace sim

#pragma once

#include "areas/viewing/agent_media.h"
#include "core/area.h"

#include <memory>

namespace sim {

void installViewingApi(Router &router, SimContext &ctx);

class ViewingAgents;

// Live viewing: stream tickets, sessions and their events, and the workstation side of each
// session (the simulated agents, their hub methods and media).
class ViewingArea : public Area
{
public:
    ViewingArea();
    ~ViewingArea() override;

    QString name() const override { return QStringLiteral("viewing"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
    void start(SimContext &ctx) override;
    void stop() override;

    // Exists once the area started.
    ViewingAgents &agents() { return *m_agents; }
    // How the simulated agents make the media of a viewing session (WebRTC in the program,
    // fakes in tests). Without one, the hub refuses offers. May be set before or after start.
    void setMediaFactory(AgentMediaFactory factory);

private:
    std::unique_ptr<ViewingAgents> m_agents;
    AgentMediaFactory m_factory;
    SimContext *m_ctx = nullptr;
};

} // namespace sim

#pragma once

#include "areas/viewing/agent_media.h"
#include "core/area.h"
#include "core/db/seed.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

class QHttpServer;

namespace sim {

class Database;
class JwtCodec;
class MonitorHub;
class Outbox;
class RateLimiter;
class Router;
class SessionService;
class FleetSimulation;
class ViewingAgents;
struct SimContext;

// The stand-in service: its database, its routes and its HTTP listener on loopback.
class SimServer : public QObject
{
    Q_OBJECT

public:
    // Opens (or creates) the database, brings its schema up to date and seeds it when new.
    // Throws DbError when the data file cannot be used.
    explicit SimServer(SimConfig config, QObject *parent = nullptr);
    ~SimServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Answers the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;

    const SeedReport &seedReport() const { return m_seedReport; }
    const SimConfig &config() const { return m_config; }
    SimClock &clock() { return m_clock; }
    Database &database() { return *m_db; }
    Outbox &outbox() { return *m_outbox; }
    // Areas add their routes here.
    Router &router() { return *m_router; }
    SimContext &context() { return *m_context; }
    MonitorHub &hub() { return *m_hub; }
    // The simulated agents' heartbeats; running when the configuration asks for them.
    FleetSimulation &fleetSimulation();
    // The workstation side of live viewing sessions.
    ViewingAgents &viewingAgents();
    // The area of type A (MediaArea, FleetArea…) in the table of areas.
    template<class A> A &area()
    {
        for (const auto &a : m_areas) {
            if (auto *found = dynamic_cast<A *>(a.get()))
                return *found;
        }
        Q_UNREACHABLE();
    }
    // Every endpoint, one "METHOD /path" a line in the order the areas added them.
    QStringList routeTable() const;
    // How the simulated agents make the media of a viewing session (WebRTC in the program,
    // fakes in tests). Without one, the hub refuses offers.
    void setAgentMediaFactory(AgentMediaFactory factory);

private:
    SimConfig m_config;
    SimClock m_clock;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<JwtCodec> m_jwt;
    std::unique_ptr<SessionService> m_sessions;
    std::unique_ptr<RateLimiter> m_adminSignIns;
    std::unique_ptr<RateLimiter> m_employeeSignIns;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<SimContext> m_context;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QHttpServer> m_http;
    std::unique_ptr<MonitorHub> m_hub;
    std::vector<std::unique_ptr<Area>> m_areas;
    SeedReport m_seedReport;
};

} // namespace sim

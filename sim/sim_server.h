#pragma once

#include "agent/agent_media.h"
#include "db/seed.h"
#include "sim_clock.h"
#include "sim_config.h"

#include <QObject>
#include <QUrl>

#include <memory>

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
    FleetSimulation &fleetSimulation() { return *m_fleetSimulation; }
    // The workstation side of live viewing sessions.
    ViewingAgents &viewingAgents() { return *m_viewing; }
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
    std::unique_ptr<ViewingAgents> m_viewing;
    SeedReport m_seedReport;
    std::unique_ptr<FleetSimulation> m_fleetSimulation;
};

} // namespace sim

/*
 * Assembles the simulated service in dependency order and owns every part of it. The constructor
 * opens, migrates and seeds the database, then builds the JWT codec, the sessions, two sign-in
 * rate limiters and the outbox, and gathers references to them in one SimContext that every API
 * area's routes share. Once the routes are installed, the monitor hub and the viewing agents are
 * built and their pointers are written into that context. Any request that QHttpServer itself does
 * not route goes to the Router. The destructor takes the parts down in a fixed order, and listen()
 * records the bound port in the context for handlers to read.
 */
#include "sim_server.h"

#include "agent/viewing_agents.h"
#include "api/api.h"
#include "auth/crypto.h"
#include "auth/jwt.h"
#include "auth/rate_limiter.h"
#include "auth/sessions.h"
#include "db/database.h"
#include "db/migrations.h"
#include "fleet_simulation.h"
#include "http/router.h"
#include "hub/monitor_hub.h"
#include "outbox.h"
#include "sim_context.h"
#include "sim_log.h"

#include <QHttpServer>
#include <QHttpServerResponse>

namespace sim {

SimServer::SimServer(SimConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    // With no configured secret, each run signs its tokens with 32 fresh random bytes.
    if (m_config.jwtSecret.isEmpty())
        m_config.jwtSecret = crypto::randomBytes(32);

    m_db = std::make_unique<Database>(m_config.dataFile);
    // The schema must be current before seeding writes rows into it.
    migrate(*m_db);
    m_seedReport = seedDatabase(*m_db, m_config, m_clock);

    m_jwt = std::make_unique<JwtCodec>(m_config.jwtSecret);
    m_sessions = std::make_unique<SessionService>(*m_db, m_clock, m_config, *m_jwt);
    // The admin and employee sign-ins get separate limiters with the same limits, so failures on
    // one side never lock out the other.
    m_adminSignIns =
        std::make_unique<RateLimiter>(m_config.maxFailedSignIns, m_config.signInWindowSeconds);
    m_employeeSignIns =
        std::make_unique<RateLimiter>(m_config.maxFailedSignIns, m_config.signInWindowSeconds);
    m_outbox = std::make_unique<Outbox>(*m_db, m_clock);
    // Aggregate initialisation in SimContext's field order. Hub, viewing and port start empty and
    // are filled in below and by listen(). The references point at objects this server owns, so
    // the context must not outlive it.
    m_context.reset(new SimContext{m_config,
                                   m_clock,
                                   *m_db,
                                   *m_sessions,
                                   *m_adminSignIns,
                                   *m_employeeSignIns,
                                   *m_outbox,
                                   nullptr,
                                   nullptr,
                                   0,
                                   {},
                                   {}});
    m_router = std::make_unique<Router>(*m_sessions);

    installAdminAuthApi(*m_router, *m_context);
    installAdministratorsApi(*m_router, *m_context);
    installSsoApi(*m_router, *m_context);
    installEmployeeAuthApi(*m_router, *m_context);
    // The test-only routes exist only when the configuration asks for them.
    if (m_config.testHooks)
        installTestHooksApi(*m_router, *m_context);
    installMediaArchiveApi(*m_router, *m_context);
    installShellApi(*m_router, *m_context);
    installAuditApi(*m_router, *m_context);
    installFleetApi(*m_router, *m_context);
    installActivityApi(*m_router, *m_context);
    installViewingApi(*m_router, *m_context);

    m_http = std::make_unique<QHttpServer>();
    m_hub = std::make_unique<MonitorHub>(*m_sessions);
    // The hub pointer is set before ViewingAgents is built from the context.
    m_context->hub = m_hub.get();
    m_hub->install(*m_http, *m_router);
    m_viewing = std::make_unique<ViewingAgents>(*m_context, *m_hub);
    m_context->viewing = m_viewing.get();
    if (m_config.testHooks) {
        // A test-only hub method that answers with its first argument.
        m_hub->addMethod(
            QStringLiteral("Ping"), 1,
            [](const HubCaller &, const QJsonArray &arguments) { return arguments.first(); });
    }
    m_http->setMissingHandler(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            // Every request no other QHttpServer route took ends up here. Its response is marked
            // no-store and logged with method, path and status.
            QHttpServerResponse response = m_router->dispatch(request);
            response.addHeader("Cache-Control", "no-store");
            qCInfo(lcSimHttp).noquote() << methodName(request.method()) << request.url().path()
                                        << "->" << static_cast<int>(response.statusCode());
            response.write(std::move(responder));
        });
    // The simulation is always built, so fleetSimulation() is usable, but it only runs when
    // configured.
    m_fleetSimulation = std::make_unique<FleetSimulation>(*m_context, m_config.fleetPace);
    if (m_config.fleetSimulation)
        m_fleetSimulation->start();
}

SimServer::~SimServer()
{
    // The simulation and the viewing agents use the context, so they go first. The viewing pointer
    // is cleared before its object is freed.
    m_fleetSimulation.reset();
    m_context->viewing = nullptr;
    m_viewing.reset();
    // The hub's sockets go before the server that handed them over.
    m_hub.reset();
}

void SimServer::setAgentMediaFactory(AgentMediaFactory factory)
{
    m_viewing->setMediaFactory(std::move(factory));
}

quint16 SimServer::listen(quint16 port)
{
    // Bound to loopback only. On failure the 0 answer is stored as well, so port() reads 0.
    const quint16 bound = m_http->listen(QHostAddress::LocalHost, port);
    m_context->port = bound;
    return bound;
}

quint16 SimServer::port() const
{
    return m_context->port;
}

QUrl SimServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

} // namespace sim

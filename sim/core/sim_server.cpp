#include "core/sim_server.h"

#include "areas/areas.h"
#include "areas/fleet/fleet_area.h"
#include "areas/media/media_area.h"
#include "areas/policies/settings_store.h"
#include "areas/viewing/viewing_area.h"
#include "core/auth/crypto.h"
#include "core/auth/jwt.h"
#include "core/auth/rate_limiter.h"
#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/db/migrations.h"
#include "core/http/router.h"
#include "core/hub/monitor_hub.h"
#include "core/outbox.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QHttpServer>
#include <QHttpServerResponse>

namespace sim {

SimServer::SimServer(SimConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_areas(makeAreas())
{
    // An empty secret gets 32 random bytes, so tokens signed in one run do not verify in the next
    // unless a secret is configured.
    if (m_config.jwtSecret.isEmpty())
        m_config.jwtSecret = crypto::randomBytes(32);

    m_db = std::make_unique<Database>(m_config.dataFile);
    // Each area contributes its own schema steps; they are gathered into one list and passed
    // through orderedSteps before migrate applies them.
    QList<Migration> steps;
    for (const auto &area : m_areas)
        steps += area->migrations();
    migrate(*m_db, orderedSteps(steps));
    // Seeding runs after migration because it writes into the tables the steps create.
    m_seedReport = seedDatabase(*m_db, m_config, m_clock, m_areas);

    m_jwt = std::make_unique<JwtCodec>(m_config.jwtSecret);
    m_sessions = std::make_unique<SessionService>(*m_db, m_clock, m_config, *m_jwt);
    m_adminSignIns =
        std::make_unique<RateLimiter>(m_config.maxFailedSignIns, m_config.signInWindowSeconds);
    m_employeeSignIns =
        std::make_unique<RateLimiter>(m_config.maxFailedSignIns, m_config.signInWindowSeconds);
    m_outbox = std::make_unique<Outbox>(*m_db, m_clock);
    // hub and port start empty. The hub is filled in below and the port in listen(), so handlers
    // reading them earlier see null and 0.
    m_context.reset(new SimContext{m_config, m_clock, *m_db, *m_sessions, *m_adminSignIns,
                                   *m_employeeSignIns, *m_outbox, nullptr, nullptr, 0});
    m_router = std::make_unique<Router>(*m_sessions);

    // The router is told which area is adding routes before each area installs them; test hooks
    // are installed only when the configuration enables them.
    for (const auto &area : m_areas) {
        m_router->setArea(area->name());
        area->installRoutes(*m_router, *m_context);
        if (m_config.testHooks)
            area->installTestHooks(*m_router, *m_context);
    }

    m_http = std::make_unique<QHttpServer>();
    // Routes the hub adds are filed under the name hub.
    m_router->setArea(QStringLiteral("hub"));
    m_hub = std::make_unique<MonitorHub>(*m_sessions);
    m_context->hub = m_hub.get();
    m_hub->install(*m_http, *m_router);
    // Requests that no route registered directly on QHttpServer matches fall through to the
    // router, which does its own dispatching.
    m_http->setMissingHandler(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            m_router->handle(request, std::move(responder));
        });
    // A workstation's own Media.RetentionHours setting replaces its organisation's retention
    // period in the media sweep.
    area<MediaArea>().vmRetentionHours = [db = m_db.get()](const QString &vmId) {
        std::optional<qint64> hours;
        if (const std::optional<QString> value =
                SettingsStore(*db).vmValue(vmId, QStringLiteral("Media.RetentionHours"))) {
            bool ok = false;
            const qint64 n = value->toLongLong(&ok);
            if (ok && n > 0)
                hours = n;
        }
        return hours;
    };
    // Areas start only after every route, the hub and the retention hook are in place.
    for (const auto &area : m_areas)
        area->start(*m_context);
}

SimServer::~SimServer()
{
    // Areas stop in the reverse of the order they were started in.
    for (auto it = m_areas.rbegin(); it != m_areas.rend(); ++it)
        (*it)->stop();
    // The hub's sockets go before the server that handed them over.
    m_hub.reset();
}

FleetSimulation &SimServer::fleetSimulation()
{
    // Forwards to the area; area<> reaches Q_UNREACHABLE if the table holds no area of that type.
    return area<FleetArea>().simulation();
}

ViewingAgents &SimServer::viewingAgents()
{
    return area<ViewingArea>().agents();
}

void SimServer::setAgentMediaFactory(AgentMediaFactory factory)
{
    area<ViewingArea>().setMediaFactory(std::move(factory));
}

QStringList SimServer::routeTable() const
{
    return m_router->routeTable();
}

quint16 SimServer::listen(quint16 port)
{
    // Binds to loopback only. The answer, including 0 on failure, is stored in the context, so
    // port(), baseUrl() and SimContext::origin all reflect it.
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

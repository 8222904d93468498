/*
 * Wires the viewing area into the simulator. The public API comes from installViewingApi, and
 * administrator-only test hooks act on live sessions through the ViewingAgents object. start and
 * stop decide how long that object lives: start builds it on the context's hub, hands it any media
 * factory set earlier and publishes it as ctx.viewing. stop clears ctx.viewing before destroying
 * it. The hooks read ctx.viewing on each request, so before start or after stop they answer Not
 * Found, or zero for the media count.
 */
#include "areas/viewing/viewing_area.h"

#include "areas/viewing/viewing_agents.h"
#include "core/http/api_failure.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/hub/monitor_hub.h"
#include "core/sim_context.h"

namespace sim {

// Defaulted here rather than in the header because the unique_ptr member holds ViewingAgents,
// which the header only forward-declares, and its deleter needs the complete type.
ViewingArea::ViewingArea() = default;
ViewingArea::~ViewingArea() = default;

void ViewingArea::installRoutes(Router &router, SimContext &ctx)
{
    installViewingApi(router, ctx);
}

void ViewingArea::installTestHooks(Router &router, SimContext &ctx)
{
    // Viewing sessions, seen from the workstation's side.
    const auto viewingSession = [&ctx](ApiRequest &r) {
        // Every session hook calls this first. It throws Not Found unless the area is started and
        // the agents know the id, so the ctx.viewing dereferences after it only run with a live
        // agents object.
        const QString id = r.param(QStringLiteral("id"));
        if (!ctx.viewing || !ctx.viewing->inspect(id))
            throw ApiFailure(ApiFailure::Status::NotFound,
                             QStringLiteral("Viewing session not found."));
        return id;
    };
    // The session's state with the input messages and chat lines the agent received.
    router.add(Router::Method::Get, testHookPath(QStringLiteral("sessions/{id}")),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // viewingSession runs first as the argument and has already thrown unless
                   // inspect gave a value for this id.
                   return http::json(*ctx.viewing->inspect(viewingSession(r)));
               });
    // Ends the session as the service would on its own; the console gets SessionEnded.
    router.add(Router::Method::Post, testHookPath(QStringLiteral("sessions/{id}/disconnect")),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // A false result is still answered with 200 and the flag, so a hook on a
                   // session that had already ended reports ended false instead of failing.
                   const bool ended = ctx.viewing->endSession(
                       viewingSession(r), QStringLiteral("TestDisconnect"), true);
                   return http::json(QJsonObject{{QStringLiteral("ended"), ended}});
               });
    // The employee declines the next call of the session.
    router.add(Router::Method::Post,
               testHookPath(QStringLiteral("sessions/{id}/call/decline-next")),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // A false result from the agents becomes 409 Conflict, because the session was
                   // found but can no longer take a call.
                   if (!ctx.viewing->declineNextCall(viewingSession(r)))
                       throw ApiFailure(ApiFailure::Status::Conflict,
                                        QStringLiteral("The viewing session has ended."));
                   return http::noContent();
               });
    // The employee mutes or unmutes the connected call; answers the new flag.
    router.add(Router::Method::Post, testHookPath(QStringLiteral("sessions/{id}/call/toggle-mute")),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // An empty optional means there was no connected call and becomes 409;
                   // otherwise the value is the mute state after toggling.
                   const auto muted = ctx.viewing->toggleEmployeeMute(viewingSession(r));
                   if (!muted)
                       throw ApiFailure(ApiFailure::Status::Conflict,
                                        QStringLiteral("No call is connected."));
                   return http::json(QJsonObject{{QStringLiteral("muted"), *muted}});
               });
    // The employee hangs up.
    router.add(Router::Method::Post, testHookPath(QStringLiteral("sessions/{id}/call/end")),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // A false result means nothing was ringing or connected, reported as 409 rather
                   // than as success.
                   if (!ctx.viewing->employeeEndsCall(viewingSession(r)))
                       throw ApiFailure(ApiFailure::Status::Conflict,
                                        QStringLiteral("No call is ringing or connected."));
                   return http::noContent();
               });
    // How many agent medias are open now.
    router.add(Router::Method::Get, testHookPath(QStringLiteral("agent-media")),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   // This hook skips viewingSession, so it checks ctx.viewing itself and answers 0
                   // while the area is stopped.
                   return http::json(QJsonObject{
                       {QStringLiteral("alive"), ctx.viewing ? ctx.viewing->mediaAlive() : 0}});
               });
}

void ViewingArea::start(SimContext &ctx)
{
    // Kept so stop can clear the pointer it publishes in the context.
    m_ctx = &ctx;
    m_agents = std::make_unique<ViewingAgents>(ctx, *ctx.hub);
    // A factory set before start is only stored, so it is handed to the agents now.
    if (m_factory)
        m_agents->setMediaFactory(m_factory);
    // Published only after the factory is applied, so a request that reaches the agents finds them
    // complete.
    ctx.viewing = m_agents.get();
}

void ViewingArea::stop()
{
    // m_ctx is null when stop comes without a start. The context's pointer is cleared before the
    // agents are destroyed, so no route sees a freed object.
    if (m_ctx)
        m_ctx->viewing = nullptr;
    m_agents.reset();
}

void ViewingArea::setMediaFactory(AgentMediaFactory factory)
{
    // The copy kept here serves a later start. It is taken before the parameter is moved into
    // running agents, which keeps both in step.
    m_factory = factory;
    if (m_agents)
        m_agents->setMediaFactory(std::move(factory));
}

} // namespace sim

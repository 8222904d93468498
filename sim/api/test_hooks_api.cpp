// Test hooks: what an out-of-process test needs to steer the service. Installed only when the
// service runs with --test-hooks; never part of a demo.

#include "api.h"

#include "agent/viewing_agents.h"

#include "http/api_failure.h"
#include "http/responses.h"
#include "http/router.h"
#include "hub/monitor_hub.h"
#include "model/fleet.h"
#include "model/service_settings.h"
#include "model/viewing_sessions.h"
#include "sim_clock.h"
#include "sim_context.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace sim {

void installTestHooksApi(Router &router, SimContext &ctx)
{
    // Publishes a hub event to the caller's organisation: {"target": …, "arguments": […]}.
    router.add(Router::Method::Post, QStringLiteral("/api/test-hooks/hub/publish"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   // An empty target or arguments that are not a JSON array give a 400 before
                   // anything is published.
                   const QJsonObject body = r.jsonBody();
                   const QString target = jsonString(body, QStringLiteral("target"));
                   const QJsonValue arguments = body.value(QStringLiteral("arguments"));
                   if (target.isEmpty() || !arguments.isArray())
                       throw ApiFailure(ApiFailure::Status::BadRequest,
                                        QStringLiteral("Give a target and a list of arguments."),
                                        QStringLiteral("invalid_request"));
                   // The event goes only to the caller's organisation; delivered is the number
                   // that publish returns.
                   const int reached = ctx.hub->publish(
                       r.requireAdmin().administrator.organizationId, target, arguments.toArray());
                   return http::json(QJsonObject{{QStringLiteral("delivered"), reached}});
               });

    // Publishes `count` status changes at `ratePerSecond` to the caller's organisation, going
    // round the caller's workstations, each change with a last-seen time of its own (so that
    // every one changes what the console shows). Answers at once; the changes follow.
    router.add(
        Router::Method::Post, QStringLiteral("/api/test-hooks/hub/status-burst"),
        Router::Access::Administrator, [&ctx](ApiRequest &r) {
            const QJsonObject body = r.jsonBody();
            // Missing or non-numeric fields read as 0 and fail the check below; writing !(rate >
            // 0) rejects a NaN rate as well as zero and negatives.
            const int count = body.value(QStringLiteral("count")).toInt();
            const double rate = body.value(QStringLiteral("ratePerSecond")).toDouble();
            if (count <= 0 || count > 1000000 || !(rate > 0))
                throw ApiFailure(ApiFailure::Status::BadRequest,
                                 QStringLiteral("Give a count (up to 1000000) and a rate per "
                                                "second."),
                                 QStringLiteral("invalid_request"));
            const QString organizationId = r.requireAdmin().administrator.organizationId;
            QStringList ids;
            // Only the caller's organisation's workstations are cycled; with none there is nothing
            // to change, so the request fails with 400.
            for (const FleetMachine &m : FleetStore(ctx.db).all({organizationId}))
                ids << m.id;
            if (ids.isEmpty())
                throw ApiFailure(ApiFailure::Status::BadRequest,
                                 QStringLiteral("There are no workstations to change."),
                                 QStringLiteral("invalid_request"));

            // The status moves on once per full pass over the workstations (see the example at the
            // publish call).
            static const QStringList statuses = {
                QStringLiteral("Reconnecting"), QStringLiteral("Online"), QStringLiteral("Offline"),
                QStringLiteral("Error")};
            // The timer is a child of the hub, not of the request, so the burst keeps running
            // after the response is sent. The 1 ms interval only sets how often it checks; the
            // pace comes from elapsed time.
            auto *timer = new QTimer(ctx.hub);
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(1);
            // clock and sent live in shared pointers because the lambda captures by value, and
            // each tick must see the count the previous tick left.
            auto clock = std::make_shared<QElapsedTimer>();
            auto sent = std::make_shared<int>(0);
            const QDateTime base = ctx.clock.now();
            MonitorHub *hub = ctx.hub;
            QObject::connect(timer, &QTimer::timeout, timer, [=] {
                // due is how many changes should be out by now, plus one so the first tick sends
                // one at once; e.g. at 500 per second and 10 ms elapsed, 10e6 * 500 / 1e9 = 5, so
                // due is 6. It never exceeds count.
                const qint64 due =
                    std::min<qint64>(count, qint64(double(clock->nsecsElapsed()) * rate / 1e9) + 1);
                // Catch-up loop: when ticks arrive late, every overdue change goes out in one
                // tick, so the overall rate holds.
                for (; *sent < due; ++*sent) {
                    const int i = *sent;
                    hub->publishVmStatusChanged(
                        organizationId,
                        {{QStringLiteral("id"), ids.at(i % ids.size())},
                         {QStringLiteral("status"),
                          statuses.at((i / ids.size()) % statuses.size())},
                         {QStringLiteral("lastSeenUtc"), isoUtc(base.addMSecs(i))}});
                }
                // The timer is running its own timeout slot here, so it is stopped and then
                // deleted later rather than at once.
                if (*sent >= count) {
                    timer->stop();
                    timer->deleteLater();
                }
            });
            // The clock starts right before the timer, so the first tick sees almost no elapsed
            // time and sends one change.
            clock->start();
            timer->start();
            // The answer comes at once with the planned count and the number of workstations being
            // cycled; the changes follow on the event loop.
            return http::json(QJsonObject{{QStringLiteral("scheduled"), count},
                                          {QStringLiteral("workstations"), int(ids.size())}});
        });

    // Drops every hub connection without a close message, as a failing network would.
    router.add(Router::Method::Post, QStringLiteral("/api/test-hooks/hub/drop"),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   // dropped is the number of connections that dropAll reports.
                   return http::json(QJsonObject{{QStringLiteral("dropped"), ctx.hub->dropAll()}});
               });

    // Sets a workstation's status as its agent would report it ({"status": "Offline"}),
    // publishes the change and, when it leaves Online, ends its viewing sessions.
    router.add(
        Router::Method::Post, QStringLiteral("/api/test-hooks/vms/{id}/status"),
        Router::Access::Administrator, [&ctx](ApiRequest &r) {
            const QString status = jsonString(r.jsonBody(), QStringLiteral("status"));
            static const QStringList statuses = {
                QStringLiteral("Online"),         QStringLiteral("Connecting"),
                QStringLiteral("Reconnecting"),   QStringLiteral("AgentStopped"),
                QStringLiteral("UpdateRequired"), QStringLiteral("Error"),
                QStringLiteral("Offline")};
            // The match is exact and case-sensitive; the error message lists all seven accepted
            // values.
            if (!statuses.contains(status))
                throw ApiFailure(
                    ApiFailure::Status::BadRequest,
                    QStringLiteral("Give a status: %1.").arg(statuses.join(QStringLiteral(", "))),
                    QStringLiteral("invalid_request"));
            FleetStore fleet(ctx.db);
            const QString organizationId = r.requireAdmin().administrator.organizationId;
            // The lookup is scoped to the caller's organisation, so another organisation's id gets
            // the same 404 as an unknown one.
            const auto machine = fleet.byId({organizationId}, r.param(QStringLiteral("id")));
            if (!machine)
                throw ApiFailure(ApiFailure::Status::NotFound,
                                 QStringLiteral("Virtual machine not found."));
            // Only Online stamps a last-seen time; any other status passes an invalid time to
            // setStatus, and the published change then has no lastSeenUtc.
            const QDateTime seen = status == u"Online" ? ctx.clock.now() : QDateTime();
            fleet.setStatus(machine->id, status, seen);
            QJsonObject change{{QStringLiteral("id"), machine->id},
                               {QStringLiteral("status"), status}};
            if (seen.isValid())
                change.insert(QStringLiteral("lastSeenUtc"), isoUtc(seen));
            // The change goes to the organisation stored on the machine record.
            ctx.hub->publishVmStatusChanged(machine->organizationId, change);
            // With no viewing component the status is stored and published, but no session is
            // told.
            if (ctx.viewing)
                ctx.viewing->machineStatusChanged(machine->id, status);
            return http::json(change);
        });

    // Viewing sessions, seen from the workstation's side.
    const auto viewingSession = [&ctx](ApiRequest &r) {
        // This check is shared by the session routes: a missing viewing component or an id that
        // inspect does not know gives 404, and otherwise the id is returned for the handler.
        const QString id = r.param(QStringLiteral("id"));
        if (!ctx.viewing || !ctx.viewing->inspect(id))
            throw ApiFailure(ApiFailure::Status::NotFound,
                             QStringLiteral("Viewing session not found."));
        return id;
    };
    // The session's state with the input messages and chat lines the agent received.
    router.add(Router::Method::Get, QStringLiteral("/api/test-hooks/viewing-sessions/{id}"),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // inspect runs twice, once in the check and once here to build the answer.
                   return http::json(*ctx.viewing->inspect(viewingSession(r)));
               });
    // Ends the session as the service would on its own; the console gets SessionEnded.
    router.add(
        Router::Method::Post, QStringLiteral("/api/test-hooks/viewing-sessions/{id}/disconnect"),
        Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
            // ended is what endSession reports; TestDisconnect is the reason passed with it.
            const bool ended =
                ctx.viewing->endSession(viewingSession(r), QStringLiteral("TestDisconnect"), true);
            return http::json(QJsonObject{{QStringLiteral("ended"), ended}});
        });
    // The employee declines the next call of the session.
    router.add(Router::Method::Post,
               QStringLiteral("/api/test-hooks/viewing-sessions/{id}/call/decline-next"),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // A false result from declineNextCall is answered with 409, not 404, because
                   // the session was found.
                   if (!ctx.viewing->declineNextCall(viewingSession(r)))
                       throw ApiFailure(ApiFailure::Status::Conflict,
                                        QStringLiteral("The viewing session has ended."));
                   return http::noContent();
               });
    // The employee mutes or unmutes the connected call; answers the new flag.
    router.add(Router::Method::Post,
               QStringLiteral("/api/test-hooks/viewing-sessions/{id}/call/toggle-mute"),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   // An empty result means no call is connected and gives 409; otherwise its value
                   // is the employee's new mute flag.
                   const auto muted = ctx.viewing->toggleEmployeeMute(viewingSession(r));
                   if (!muted)
                       throw ApiFailure(ApiFailure::Status::Conflict,
                                        QStringLiteral("No call is connected."));
                   return http::json(QJsonObject{{QStringLiteral("muted"), *muted}});
               });
    // The employee hangs up.
    router.add(Router::Method::Post,
               QStringLiteral("/api/test-hooks/viewing-sessions/{id}/call/end"),
               Router::Access::Administrator, [&ctx, viewingSession](ApiRequest &r) {
                   if (!ctx.viewing->employeeEndsCall(viewingSession(r)))
                       throw ApiFailure(ApiFailure::Status::Conflict,
                                        QStringLiteral("No call is ringing or connected."));
                   return http::noContent();
               });
    // How many agent medias are open now.
    router.add(Router::Method::Get, QStringLiteral("/api/test-hooks/agent-media"),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   // Without a viewing component the count is 0, not an error.
                   return http::json(QJsonObject{
                       {QStringLiteral("alive"), ctx.viewing ? ctx.viewing->mediaAlive() : 0}});
               });

    // Switches the DNS-filtering module on or off: {"enabled": true|false}.
    router.add(Router::Method::Post, QStringLiteral("/api/test-hooks/veltradns/status"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   const QJsonValue enabled = r.jsonBody().value(QStringLiteral("enabled"));
                   // Only a JSON boolean is accepted; 1, "true" or a missing field give 400.
                   if (!enabled.isBool())
                       throw ApiFailure(ApiFailure::Status::BadRequest,
                                        QStringLiteral("Give enabled: true or false."),
                                        QStringLiteral("invalid_request"));
                   // The flag is written through the service settings store, and the answer echoes
                   // the value that was stored.
                   ServiceSettingsStore(ctx.db).setFlag(settings::veltraDnsEnabled,
                                                        enabled.toBool());
                   return http::json(QJsonObject{{QStringLiteral("enabled"), enabled.toBool()}});
               });
}

} // namespace sim

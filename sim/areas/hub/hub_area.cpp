/*
 * Connects this area to the shared monitor hub. start installs the rule that decides which
 * connected administrators receive an organisation's event, and adds a Ping method when test hooks
 * are on. installTestHooks adds three administrator-only routes: publish one event, schedule a
 * timed burst of status changes, or drop every connection. The burst route answers at once and
 * leaves a timer, parented to the hub, to publish the changes later. The burst's progress lives in
 * shared pointers captured by that timer's handler.
 */
#include "areas/hub/hub_area.h"

#include "areas/administrators/administrators.h"
#include "areas/fleet/fleet.h"
#include "core/db/database.h"
#include "core/http/api_failure.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/hub/monitor_hub.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace sim {

void HubArea::installTestHooks(Router &router, SimContext &ctx)
{
    // Publishes a hub event to the caller's organisation: {"target": …, "arguments": […]}.
    router.add(Router::Method::Post, testHookPath(QStringLiteral("publish")),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   const QJsonObject body = r.jsonBody();
                   const QString target = jsonString(body, QStringLiteral("target"));
                   const QJsonValue arguments = body.value(QStringLiteral("arguments"));
                   // The target must be non-empty and the arguments a JSON array; otherwise the
                   // request is refused before anything is published.
                   if (target.isEmpty() || !arguments.isArray())
                       throw ApiFailure(ApiFailure::Status::BadRequest,
                                        QStringLiteral("Give a target and a list of arguments."),
                                        QStringLiteral("invalid_request"));
                   // The count that hub->publish returns is sent back as delivered.
                   const int reached = ctx.hub->publish(
                       r.requireAdmin().administrator.organizationId, target, arguments.toArray());
                   return http::json(QJsonObject{{QStringLiteral("delivered"), reached}});
               });

    // Publishes `count` status changes at `ratePerSecond` to the caller's organisation, going
    // round the caller's workstations, each change with a last-seen time of its own (so that
    // every one changes what the console shows). Answers at once; the changes follow.
    router.add(
        Router::Method::Post, testHookPath(QStringLiteral("status-burst")),
        Router::Access::Administrator, [&ctx](ApiRequest &r) {
            const QJsonObject body = r.jsonBody();
            const int count = body.value(QStringLiteral("count")).toInt();
            const double rate = body.value(QStringLiteral("ratePerSecond")).toDouble();
            // A missing or non-numeric count or rate reads as 0 and is refused here; the upper
            // bound keeps one burst to at most a million changes.
            if (count <= 0 || count > 1000000 || !(rate > 0))
                throw ApiFailure(ApiFailure::Status::BadRequest,
                                 QStringLiteral("Give a count (up to 1000000) and a rate per "
                                                "second."),
                                 QStringLiteral("invalid_request"));
            const QString organizationId = r.requireAdmin().administrator.organizationId;
            // Machines come from the caller's fleet scope, so the burst only touches workstations
            // the caller can see.
            QStringList ids;
            for (const FleetMachine &m :
                 FleetStore(ctx.db).all(FleetScope::of(r.requireAdmin().administrator)))
                ids << m.id;
            if (ids.isEmpty())
                throw ApiFailure(ApiFailure::Status::BadRequest,
                                 QStringLiteral("There are no workstations to change."),
                                 QStringLiteral("invalid_request"));

            // Statuses advance in this order once per full round of the workstations.
            static const QStringList statuses = {
                QStringLiteral("Reconnecting"), QStringLiteral("Online"), QStringLiteral("Offline"),
                QStringLiteral("Error")};
            // Parented to the hub so that it outlives this request; it deletes itself once every
            // change has gone out.
            auto *timer = new QTimer(ctx.hub);
            timer->setTimerType(Qt::PreciseTimer);
            // The 1 ms precise tick only paces the checks. The number of changes due comes from
            // elapsed time, so a late tick catches up instead of lowering the rate.
            timer->setInterval(1);
            auto clock = std::make_shared<QElapsedTimer>();
            // The handler copies its captures and is not mutable, so the count sent and the clock
            // sit behind shared pointers that every tick updates.
            auto sent = std::make_shared<int>(0);
            const QDateTime base = ctx.clock.now();
            MonitorHub *hub = ctx.hub;
            QObject::connect(timer, &QTimer::timeout, timer, [=] {
                // The changes due by now, with the first due at time zero. At 1000 per second and
                // 2.5 ms elapsed, 2.5e6 × 1000 / 1e9 = 2.5 truncates to 2, plus 1 gives 3; the
                // result is capped at count.
                const qint64 due =
                    std::min<qint64>(count, qint64(double(clock->nsecsElapsed()) * rate / 1e9) + 1);
                for (; *sent < due; ++*sent) {
                    // With 3 workstations, change 4 goes to ids[1] with status index (4 / 3) % 4 =
                    // 1, "Online". Its last-seen time is base plus 4 ms, so no two changes carry
                    // the same time.
                    const int i = *sent;
                    hub->publishVmStatusChanged(
                        organizationId,
                        {{QStringLiteral("id"), ids.at(i % ids.size())},
                         {QStringLiteral("status"),
                          statuses.at((i / ids.size()) % statuses.size())},
                         {QStringLiteral("lastSeenUtc"), isoUtc(base.addMSecs(i))}});
                }
                // After the last change the timer stops and is deleted later through the event
                // loop, not inside its own handler.
                if (*sent >= count) {
                    timer->stop();
                    timer->deleteLater();
                }
            });
            // The clock starts just before the timer, so elapsed time counts from scheduling. The
            // answer reports the planned count and the workstation count, not what has been sent.
            clock->start();
            timer->start();
            return http::json(QJsonObject{{QStringLiteral("scheduled"), count},
                                          {QStringLiteral("workstations"), int(ids.size())}});
        });

    // Drops every hub connection without a close message, as a failing network would.
    router.add(Router::Method::Post, testHookPath(QStringLiteral("drop")),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   return http::json(QJsonObject{{QStringLiteral("dropped"), ctx.hub->dropAll()}});
               });
}

void HubArea::start(SimContext &ctx)
{
    // Decided per event from the administrator as stored now, so that a placement in another
    // organisation (or a disabled account) takes effect on open connections at once.
    Database &db = ctx.db;
    // The callback queries the administrators table on every call. A missing row, or any status
    // other than Active, refuses delivery.
    ctx.hub->setAudience([&db](const HubCaller &caller, const QString &organizationId) {
        const auto row = db.one(QStringLiteral("SELECT role, status, organization_id FROM "
                                               "administrators WHERE id = ?"),
                                {caller.administratorId});
        if (!row || columnText(*row, "status") != u"Active")
            return false;
        // Only role and organisation are copied into an otherwise empty Administrator, and
        // FleetScope::of is given just that.
        Administrator administrator;
        administrator.role = columnText(*row, "role");
        administrator.organizationId = columnText(*row, "organization_id");
        return FleetScope::of(administrator).sees(organizationId);
    });
    if (ctx.config.testHooks) {
        // Ping hands back its first argument and is added only when the configuration turns test
        // hooks on.
        ctx.hub->addMethod(
            QStringLiteral("Ping"), 1,
            [](const HubCaller &, const QJsonArray &arguments) { return arguments.first(); });
    }
}

} // namespace sim

// Test hooks: what an out-of-process test needs to steer the service. Installed only when the
// service runs with --test-hooks; never part of a demo.

#include "api.h"

#include "http/api_failure.h"
#include "http/responses.h"
#include "http/router.h"
#include "hub/monitor_hub.h"
#include "model/service_settings.h"
#include "sim_context.h"

#include <QJsonArray>

namespace sim {

void installTestHooksApi(Router &router, SimContext &ctx)
{
    // Publishes a hub event to the caller's organisation: {"target": …, "arguments": […]}.
    router.add(Router::Method::Post, QStringLiteral("/api/test-hooks/hub/publish"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   const QJsonObject body = r.jsonBody();
                   const QString target = jsonString(body, QStringLiteral("target"));
                   const QJsonValue arguments = body.value(QStringLiteral("arguments"));
                   if (target.isEmpty() || !arguments.isArray())
                       throw ApiFailure(ApiFailure::Status::BadRequest,
                                        QStringLiteral("Give a target and a list of arguments."),
                                        QStringLiteral("invalid_request"));
                   const int reached = ctx.hub->publish(
                       r.requireAdmin().administrator.organizationId, target, arguments.toArray());
                   return http::json(QJsonObject{{QStringLiteral("delivered"), reached}});
               });

    // Drops every hub connection without a close message, as a failing network would.
    router.add(Router::Method::Post, QStringLiteral("/api/test-hooks/hub/drop"),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   return http::json(QJsonObject{{QStringLiteral("dropped"), ctx.hub->dropAll()}});
               });

    // Switches the DNS-filtering module on or off: {"enabled": true|false}.
    router.add(Router::Method::Post, QStringLiteral("/api/test-hooks/veltradns/status"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   const QJsonValue enabled = r.jsonBody().value(QStringLiteral("enabled"));
                   if (!enabled.isBool())
                       throw ApiFailure(ApiFailure::Status::BadRequest,
                                        QStringLiteral("Give enabled: true or false."),
                                        QStringLiteral("invalid_request"));
                   ServiceSettingsStore(ctx.db).setFlag(settings::veltraDnsEnabled,
                                                        enabled.toBool());
                   return http::json(QJsonObject{{QStringLiteral("enabled"), enabled.toBool()}});
               });
}

} // namespace sim

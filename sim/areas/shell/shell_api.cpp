// What the console shell loads at sign-in beside the own record: the administrator's
// capabilities and tab access, whether the DNS-filtering module is on, and the security posture.

#include "areas/shell/shell_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/shell/service_settings.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_context.h"

#include <QJsonArray>

namespace sim {

void installShellApi(Router &router, SimContext &ctx)
{
    router.add(Router::Method::Get, QStringLiteral("/api/administrators/me/capabilities"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   const QStringList keys =
                       AdminAccessStore(ctx.db).capabilities(r.requireAdmin().administrator.id);
                   return http::json(QJsonObject{
                       {QStringLiteral("capabilities"), QJsonArray::fromStringList(keys)}});
               });

    router.add(Router::Method::Get, QStringLiteral("/api/tab-permissions/me"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   AdminAccessStore store(ctx.db);
                   return http::json(AdminAccessStore::toJson(
                       store.tabPermissions(r.requireAdmin().administrator.id)));
               });

    router.add(Router::Method::Get, QStringLiteral("/api/veltradns/status"),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   const bool enabled =
                       ServiceSettingsStore(ctx.db).flag(settings::veltraDnsEnabled);
                   return http::json(QJsonObject{{QStringLiteral("enabled"), enabled}});
               });

    router.add(Router::Method::Get, QStringLiteral("/api/security/posture"),
               Router::Access::Administrator, [&ctx](ApiRequest &) {
                   const SecurityPosture posture = SecurityControlStore(ctx.db).posture();
                   return http::json(
                       QJsonObject{{QStringLiteral("enforcedCount"), posture.enforcedCount},
                                   {QStringLiteral("totalCount"), posture.totalCount}});
               });
}

} // namespace sim

// The administrators area: the signed-in administrator's own record.

#include "api.h"

#include "http/responses.h"
#include "http/router.h"
#include "sim_context.h"

namespace sim {

void installAdministratorsApi(Router &router, SimContext &)
{
    router.add(
        Router::Method::Get, QStringLiteral("/api/administrators/me"),
        Router::Access::Administrator,
        [](ApiRequest &r) { return http::json(r.requireAdmin().administrator.toJson()); },
        Router::AllowedBeforePasswordChange);
}

} // namespace sim

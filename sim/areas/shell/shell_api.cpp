// What the console shell loads at sign-in beside the own record: the administrator's
// capabilities and tab access, whether the DNS-filtering module is on, and the security posture.
// Super Administrators also read and replace other administrators' capabilities (data
// permissions) here.

#include "areas/shell/shell_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/shell/service_settings.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>

namespace sim {

namespace {

using Status = http::Status;

const QString superAdministratorsHoldEverything =
    QStringLiteral("Super Administrators hold every data permission.");

// The administrator of the route whose capabilities the caller may see: the caller, or for a
// Super Administrator anyone of the caller's organisation (anyone for one tied to none).
Administrator capabilityTarget(SimContext &ctx, const ApiRequest &r, bool changing)
{
    const Administrator &self = r.requireAdmin().administrator;
    const QString id = r.param(QStringLiteral("id"));
    const bool super = self.role == roles::superAdministrator;
    if (!super && (changing || id != self.id))
        throw ApiFailure(Status::Forbidden,
                         changing ? QStringLiteral("Only Super Administrators can change data "
                                                   "permissions.")
                                  : QStringLiteral("Only Super Administrators can read another "
                                                   "administrator's data permissions."),
                         QStringLiteral("forbidden"));
    const auto target = AdministratorStore(ctx.db).byId(id);
    if (!target || (!self.organizationId.isNull() && target->organizationId != self.organizationId))
        throw ApiFailure(Status::NotFound, QStringLiteral("Administrator not found."),
                         QStringLiteral("administrator_not_found"));
    return *target;
}

QHttpServerResponse capabilitiesAnswer(const QStringList &keys)
{
    return http::json(
        QJsonObject{{QStringLiteral("capabilities"), QJsonArray::fromStringList(keys)}});
}

// A Super Administrator holds every capability by the role, whatever is stored.
QHttpServerResponse readCapabilities(SimContext &ctx, ApiRequest &r)
{
    const Administrator target = capabilityTarget(ctx, r, false);
    if (target.role == roles::superAdministrator)
        return capabilitiesAnswer(access::capabilityKeys());
    return capabilitiesAnswer(AdminAccessStore(ctx.db).capabilities(target.id));
}

// {"capabilities": [key, …]} replaces the set; answers the stored set.
QHttpServerResponse replaceCapabilities(SimContext &ctx, ApiRequest &r)
{
    const Administrator target = capabilityTarget(ctx, r, true);
    const QJsonValue list = r.jsonBody().value(QStringLiteral("capabilities"));
    if (!list.isArray())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("capabilities must be a list of data permission keys."),
                         QStringLiteral("validation_failed"));
    QStringList keys;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isString() || !access::capabilityKeys().contains(v.toString()))
            throw ApiFailure(
                Status::BadRequest,
                QStringLiteral("Unknown data permission: %1.")
                    .arg(v.isString() ? v.toString() : QStringLiteral("a value that is not a key")),
                QStringLiteral("validation_failed"));
        if (!keys.contains(v.toString()))
            keys.append(v.toString());
    }
    if (target.role == roles::superAdministrator)
        throw ApiFailure(Status::BadRequest, superAdministratorsHoldEverything,
                         QStringLiteral("super_administrator_target"));

    AdminAccessStore store(ctx.db);
    const QStringList before = store.capabilities(target.id);
    store.setCapabilities(target.id, keys);
    const QStringList after = store.capabilities(target.id);
    QStringList added;
    QStringList removed;
    for (const QString &key : after) {
        if (!before.contains(key))
            added.append(key);
    }
    for (const QString &key : before) {
        if (!after.contains(key))
            removed.append(key);
    }
    if (!added.isEmpty() || !removed.isEmpty()) {
        const Administrator &self = r.requireAdmin().administrator;
        AuditEvent event;
        event.utcTimestamp = ctx.clock.now();
        event.eventType = QStringLiteral("AdministratorCapabilitiesChanged");
        event.actorId = self.id;
        event.sourceAddress = r.sourceAddress();
        event.result = audit::success;
        event.metadata =
            QStringLiteral("Data permissions of %1 (%2): added %3; removed %4")
                .arg(target.displayName, target.email,
                     added.isEmpty() ? QStringLiteral("none") : added.join(QStringLiteral(", ")),
                     removed.isEmpty() ? QStringLiteral("none")
                                       : removed.join(QStringLiteral(", ")));
        AuditEventStore(ctx.db).insert(event);
    }
    return capabilitiesAnswer(after);
}

} // namespace

void installShellApi(Router &router, SimContext &ctx)
{
    // The sidebar's two reads are served to an administrator who must still set up a second
    // factor, so that the console can lay out its menu and show why the pages stay shut.
    router.add(
        Router::Method::Get, QStringLiteral("/api/administrators/me/capabilities"),
        Router::Access::Administrator,
        [&ctx](ApiRequest &r) {
            const QStringList keys =
                AdminAccessStore(ctx.db).capabilities(r.requireAdmin().administrator.id);
            return http::json(
                QJsonObject{{QStringLiteral("capabilities"), QJsonArray::fromStringList(keys)}});
        },
        Router::AllowedBeforeMfaEnrollment);
    // After …/me/capabilities, which it would otherwise shadow.
    router.add(Router::Method::Get, QStringLiteral("/api/administrators/{id}/capabilities"),
               Router::Access::Administrator,
               [&ctx](ApiRequest &r) { return readCapabilities(ctx, r); });
    router.add(Router::Method::Put, QStringLiteral("/api/administrators/{id}/capabilities"),
               Router::Access::Administrator,
               [&ctx](ApiRequest &r) { return replaceCapabilities(ctx, r); });

    router.add(
        Router::Method::Get, QStringLiteral("/api/tab-permissions/me"),
        Router::Access::Administrator,
        [&ctx](ApiRequest &r) {
            // All ten tabs: a tab without a record answers the role's level.
            const Administrator &self = r.requireAdmin().administrator;
            return http::json(AdminAccessStore::toJson(
                AdminAccessStore(ctx.db).effectiveTabPermissions(self.id, self.role)));
        },
        Router::AllowedBeforeMfaEnrollment);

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

// Organisations: every administrator reads the ones they belong to (a Super Administrator all
// of them); only Super Administrators create, rename, require a second factor and place
// workstations. Organisations are never deleted.

#include "areas/organizations/organizations_area.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/audit/audit_trail.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/organizations/organizations.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QJsonArray>
#include <QUuid>

namespace sim {

namespace {

using Status = http::Status;

// Event type of every audit record this file writes, whatever the change.
const QString configurationChanged = QStringLiteral("ConfigurationChanged");
// Limit on the trimmed name, counted in QString units (UTF-16 code units), so 100 is accepted and
// 101 refused.
constexpr qsizetype maxNameLength = 100;

// Refuses with 403 anyone but a Super Administrator. Each writing handler calls it first, so a
// lesser administrator is refused before the body is read or any organisation is looked up, and
// learns nothing about which names or ids exist.
const Administrator &superAdministrator(const ApiRequest &request)
{
    const Administrator &self = request.requireAdmin().administrator;
    if (self.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators can manage organisations."),
                         QStringLiteral("forbidden"));
    return self;
}

// Turns a missing id into a 404 so callers can use the result directly; the organisation is
// returned by value, as read at the time of the call.
Organization existing(OrganizationStore &store, const QString &id)
{
    auto organization = store.byId(id);
    if (!organization)
        throw ApiFailure(Status::NotFound, QStringLiteral("Organisation not found."),
                         QStringLiteral("organization_not_found"));
    return *organization;
}

// The trimmed name of a body {"name": "…"}, unique ignoring letter case.
QString checkedName(OrganizationStore &store, const QJsonObject &body, const QString &exceptId = {})
{
    // Trimming comes first, so " Acme " is stored as "Acme" and a name of only spaces counts as
    // empty and is refused.
    const QString name = jsonString(body, QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        throw ApiFailure(Status::BadRequest, QStringLiteral("Organisation name is required."),
                         QStringLiteral("validation_failed"));
    if (name.size() > maxNameLength)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Organisation name is too long (at most %1 characters).")
                             .arg(maxNameLength),
                         QStringLiteral("validation_failed"));
    // Passing the organisation's own id lets a rename keep its name or change only its letter
    // case: renaming "acme" to "ACME" finds no other match and passes.
    if (store.byName(name, exceptId))
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("An organisation with this name already exists."),
                         QStringLiteral("organization_name_taken"));
    return name;
}

// Writes one success record through ctx.db before the caller's commit, so the change and its
// record are committed together. vmId stays empty for organisation-level changes and carries the
// workstation for placements.
void audit(SimContext &ctx, const ApiRequest &request, const QString &what,
           const QString &vmId = {})
{
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = configurationChanged;
    event.actorId = request.requireAdmin().administrator.id;
    event.vmId = vmId;
    event.sourceAddress = request.sourceAddress();
    event.result = audit::success;
    event.metadata = what;
    AuditEventStore(ctx.db).insert(event);
}

QHttpServerResponse list(SimContext &ctx, ApiRequest &request)
{
    const Administrator &self = request.requireAdmin().administrator;
    QJsonArray answer;
    // The filter runs in memory over every organisation: a Super Administrator gets them all,
    // anyone else only the one whose id equals their organizationId.
    for (const Organization &o : OrganizationStore(ctx.db).all()) {
        if (self.role == roles::superAdministrator || o.id == self.organizationId)
            answer.append(o.toJson());
    }
    return http::json(answer);
}

QHttpServerResponse create(SimContext &ctx, ApiRequest &request)
{
    superAdministrator(request);
    OrganizationStore store(ctx.db);
    // The transaction opens before the name check, so the uniqueness lookup and the insert run
    // inside it; a throw in between leaves it uncommitted.
    Transaction tx(ctx.db);
    const QString name = checkedName(store, request.jsonBody());
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.insert(id, name, ctx.clock.now());
    audit(ctx, request, QStringLiteral("Organisation created: %1").arg(name));
    tx.commit();
    qCInfo(lcSim).noquote() << "organisation created:" << name;
    // Read back after the commit so the 201 answer carries the counts the store works out.
    return http::json(existing(store, id).toJson(), Status::Created);
}

QHttpServerResponse rename(SimContext &ctx, ApiRequest &request)
{
    superAdministrator(request);
    OrganizationStore store(ctx.db);
    Transaction tx(ctx.db);
    const Organization before = existing(store, request.param(QStringLiteral("id")));
    const QString name = checkedName(store, request.jsonBody(), before.id);
    // The comparison is case-sensitive: a case-only rename is stored and audited, while resending
    // the same name writes nothing, records nothing and still answers with the organisation.
    if (name != before.name) {
        store.rename(before.id, name);
        audit(ctx, request,
              QStringLiteral("Organisation renamed: %1 -> %2").arg(before.name, name));
    }
    tx.commit();
    return http::json(existing(store, before.id).toJson());
}

QHttpServerResponse setRequireMfa(SimContext &ctx, ApiRequest &request)
{
    superAdministrator(request);
    // A missing key gives an undefined value, which fails isBool, so the flag must be sent as true
    // or false; this check runs before any database access.
    const QJsonValue value = request.jsonBody().value(QStringLiteral("requireMfa"));
    if (!value.isBool())
        throw ApiFailure(Status::BadRequest, QStringLiteral("requireMfa must be true or false."),
                         QStringLiteral("validation_failed"));
    OrganizationStore store(ctx.db);
    Transaction tx(ctx.db);
    const Organization organization = existing(store, request.param(QStringLiteral("id")));
    // Setting the flag it already has writes no audit record but still answers 204.
    if (organization.requireMfa != value.toBool()) {
        store.setRequireMfa(organization.id, value.toBool());
        audit(ctx, request,
              QStringLiteral("Organisation %1: two-factor authentication %2")
                  .arg(organization.name,
                       value.toBool() ? QStringLiteral("required") : QStringLiteral("optional")));
    }
    tx.commit();
    return http::noContent();
}

// {"organizationId": id | null}: the workstation moves to that organisation, or to none.
QHttpServerResponse placeWorkstation(SimContext &ctx, ApiRequest &request)
{
    superAdministrator(request);
    const QJsonObject body = request.jsonBody();
    const QJsonValue value = body.value(QStringLiteral("organizationId"));
    // A missing key is undefined, neither null nor a string, so it is refused: taking a
    // workstation out of its organisation needs an explicit null.
    if (!value.isNull() && !value.isString())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Give organizationId: an organisation's id, or null for "
                                        "none."),
                         QStringLiteral("validation_failed"));
    const auto vm = VirtualMachineStore(ctx.db).byId(request.param(QStringLiteral("vmId")));
    if (!vm)
        throw ApiFailure(Status::NotFound, QStringLiteral("Virtual machine not found."),
                         QStringLiteral("vm_not_found"));
    OrganizationStore store(ctx.db);
    // toString on null gives an empty string, so null and "" both mean no organisation and leave
    // target empty.
    const QString organizationId = value.toString();
    std::optional<Organization> target;
    // An unknown organisation id is a 404 before anything is written.
    if (!organizationId.isEmpty())
        target = existing(store, organizationId);

    Transaction tx(ctx.db);
    // QString treats null and empty as equal, so a workstation in no organisation sent to none, or
    // one sent to its current organisation, changes nothing and gets no audit record.
    if (vm->organizationId != organizationId) {
        // An invalid QVariant binds SQL NULL, so a workstation with no organisation holds NULL
        // rather than "" in organization_id; policyOrganizationOf maps that NULL back to "".
        ctx.db.exec(QStringLiteral("UPDATE virtual_machines SET organization_id = ? WHERE id = ?"),
                    {target ? QVariant(target->id) : QVariant(), vm->id});
        audit(ctx, request,
              target ? QStringLiteral("Workstation %1 placed in %2").arg(vm->name, target->name)
                     : QStringLiteral("Workstation %1 taken out of its organisation").arg(vm->name),
              vm->id);
        qCInfo(lcSim).noquote() << "workstation" << vm->name << "placed in"
                                << (target ? target->name : QStringLiteral("no organisation"));
    }
    tx.commit();
    return http::noContent();
}

} // namespace

// Every route admits any administrator; the narrower role checks happen inside the handlers. The
// lambdas hold ctx by reference, so it must outlive the router.
void OrganizationsArea::installRoutes(Router &router, SimContext &ctx)
{
    using Method = Router::Method;
    constexpr auto access = Router::Access::Administrator;
    router.add(Method::Get, QStringLiteral("/api/organizations"), access,
               [&ctx](ApiRequest &r) { return list(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/organizations"), access,
               [&ctx](ApiRequest &r) { return create(ctx, r); });
    // Before "/api/organizations/{id}/…", so that the word is never read as an id.
    router.add(Method::Put, QStringLiteral("/api/organizations/virtual-machines/{vmId}"), access,
               [&ctx](ApiRequest &r) { return placeWorkstation(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/organizations/{id}"), access,
               [&ctx](ApiRequest &r) { return rename(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/organizations/{id}/require-mfa"), access,
               [&ctx](ApiRequest &r) { return setRequireMfa(ctx, r); });
}

} // namespace sim

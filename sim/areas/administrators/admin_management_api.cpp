// Managing administrator accounts, for Super Administrators: add an account with a temporary
// password, reset a password, disable (which ends every session of the account at once) and
// re-enable, tab levels, workstation and department grants, and the placement in an
// organisation. Also the rule that refuses writes where the caller's tab level is read-only.

#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_trail.h"

#include "areas/administrators/admin_access.h"
#include "areas/administrators/administrators.h"
#include "areas/administrators/workstation_grants.h"
#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet.h"
#include "core/auth/passwords.h"
#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/hub/monitor_hub.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QHash>
#include <QJsonArray>
#include <QUuid>

namespace sim {

namespace {

using Status = http::Status;
using Access = Router::Access;
using Method = Router::Method;

// Applies to both temporary and reset passwords. It is compared with QString::size, which counts
// UTF-16 units.
constexpr int minimumPasswordLength = 8;

// Event types of the audit trail.
const QString administratorCreated = QStringLiteral("AdministratorCreated");
// Event types used with audited below; the sign-in events come from the audit namespace instead.
const QString administratorDisabled = QStringLiteral("AdministratorDisabled");
const QString administratorEnabled = QStringLiteral("AdministratorEnabled");
const QString administratorPasswordReset = QStringLiteral("AdministratorPasswordReset");
const QString configurationChanged = QStringLiteral("ConfigurationChanged");

// Fixed messages reused by the conflict and refusal answers below.
const QString emailTaken =
    QStringLiteral("An administrator with this e-mail address already exists.");
const QString cannotDisableSelf = QStringLiteral("You cannot disable your own account.");
const QString lastSuperAdministrator =
    QStringLiteral("At least one active Super Administrator must remain.");
const QString superAdministratorFullAccess =
    QStringLiteral("Super Administrators always have full access.");
const QString superAdministratorNotScoped =
    QStringLiteral("Super Administrators are not scoped to an organisation.");
// Sent to the account's hub connections when disableAdministrator closes them.
const QString accountDisabledOnHub = QStringLiteral("Your account has been disabled.");

// Every input error in this file uses this: 400 with the code validation_failed.
ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// 409 with a route-specific code, for requests that clash with the current state of the accounts.
ApiFailure conflict(const QString &message, const QString &code)
{
    return ApiFailure(Status::Conflict, message, code);
}

// Throws 403 "forbidden" with the route's own message for any other role. Returns the caller, whom
// disableAdministrator compares with the target.
const Administrator &requireSuperAdministrator(const ApiRequest &r, const QString &message)
{
    const Administrator &self = r.requireAdmin().administrator;
    if (self.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden, message, QStringLiteral("forbidden"));
    return self;
}

// The {id} path parameter picks the target. An unknown id gives 404 before any other check on the
// target.
Administrator targetOf(SimContext &ctx, const ApiRequest &r)
{
    const auto target = AdministratorStore(ctx.db).byId(r.param(QStringLiteral("id")));
    if (!target)
        throw ApiFailure(Status::NotFound, QStringLiteral("Administrator not found."),
                         QStringLiteral("administrator_not_found"));
    return *target;
}

// "Blake Rivera (blake.rivera@northwind.example)", for the audit trail.
QString nameOf(const Administrator &a)
{
    return QStringLiteral("%1 (%2)").arg(a.displayName, a.email);
}

// Any role other than the two named ones is labelled "Administrator".
QString roleLabel(const QString &role)
{
    if (role == roles::superAdministrator)
        return QStringLiteral("Super Administrator");
    if (role == roles::readOnlyMonitor)
        return QStringLiteral("Read-Only Monitor");
    return QStringLiteral("Administrator");
}

// The caller is always recorded as the actor, with a success outcome.
void audited(SimContext &ctx, const ApiRequest &r, const QString &type, const QString &details)
{
    recordAudit(ctx, r, type, r.requireAdmin().administrator.id, audit::success, details);
}

// The role of a new account: 0, 1 or 2 as the console sends it, or the role's name.
QString roleOf(const QJsonValue &value)
{
    // The list's order is the numbering, so 0, 1 and 2 map by index.
    static const QStringList byNumber = {roles::superAdministrator, roles::administrator,
                                         roles::readOnlyMonitor};
    if (value.isDouble()) {
        const double n = value.toDouble();
        // Only exact whole numbers are accepted; 1.5 or 3 falls through to the refusal. A string
        // must equal one of the role names exactly.
        if (n == 0 || n == 1 || n == 2)
            return byNumber.at(int(n));
    } else if (value.isString() && byNumber.contains(value.toString())) {
        return value.toString();
    }
    throw invalid(QStringLiteral("Choose a role: 0 (Super Administrator), 1 (Administrator) or "
                                 "2 (Read-Only Monitor)."));
}

QString passwordOf(const QJsonObject &body, const QString &key)
{
    // The password is not trimmed, so leading and trailing spaces count toward the length.
    const QString password = jsonString(body, key);
    if (password.size() < minimumPasswordLength)
        throw invalid(QStringLiteral("The password must be at least %1 characters long.")
                          .arg(minimumPasswordLength));
    return password;
}

// {email, displayName, role, temporaryPassword}: a new account that must choose its own
// password at its first sign-in. The temporary password is never logged.
QHttpServerResponse createAdministrator(SimContext &ctx, ApiRequest &r)
{
    // The caller's role is checked before the body is read, so a non-super caller gets 403 even
    // with an invalid body.
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can add "
                                                "administrators."));
    const QJsonObject body = r.jsonBody();
    const QString displayName = jsonString(body, QStringLiteral("displayName")).trimmed();
    const QString email = jsonString(body, QStringLiteral("email")).trimmed();
    if (displayName.isEmpty())
        throw invalid(QStringLiteral("Full name is required."));
    // The only format check is that the address contains "@".
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        throw invalid(QStringLiteral("A valid e-mail address is required."));
    const QString role = roleOf(body.value(QStringLiteral("role")));
    const QString password = passwordOf(body, QStringLiteral("temporaryPassword"));

    AdministratorStore store(ctx.db);
    // The column compares without regard to letter case.
    if (store.byEmail(email))
        throw conflict(emailTaken, QStringLiteral("email_taken"));

    Administrator a;
    // A fresh UUID without braces becomes the account id.
    a.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.email = email;
    a.displayName = displayName;
    a.role = role;
    a.status = QStringLiteral("Active");
    a.passwordHash = passwords::hash(password, ctx.config.passwordIterations);
    // Forces the new account to choose its own password at its first sign-in.
    a.passwordChangeRequired = true;
    a.createdUtc = ctx.clock.now();
    // The insert and its audit record are committed together, after all validation and the
    // duplicate-email check.
    Transaction tx(ctx.db);
    store.insert(a);
    audited(ctx, r, administratorCreated,
            QStringLiteral("Added %1 as %2").arg(nameOf(a), roleLabel(role)));
    tx.commit();
    qCInfo(lcSim).noquote() << "administrator added:" << a.email << "as" << role;
    // The account is read back from the store, so the 201 body shows what was actually saved.
    return http::json(store.byId(a.id)->toJson(), Status::Created);
}

// {newPassword}: the account must choose its own password at its next sign-in.
QHttpServerResponse resetPassword(SimContext &ctx, ApiRequest &r)
{
    // A reset neither ends the target's sessions nor changes its status.
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can reset "
                                                "passwords."));
    const Administrator target = targetOf(ctx, r);
    const QString password = passwordOf(r.jsonBody(), QStringLiteral("newPassword"));
    Transaction tx(ctx.db);
    // True makes the account choose its own password at its next sign-in.
    AdministratorStore(ctx.db).setPassword(
        target.id, passwords::hash(password, ctx.config.passwordIterations), true);
    audited(ctx, r, administratorPasswordReset,
            QStringLiteral("Reset the password of %1").arg(nameOf(target)));
    tx.commit();
    qCInfo(lcSim).noquote() << "password reset for administrator:" << target.email;
    return http::json(QJsonObject());
}

// Disabling ends every session of the account at once: its access tokens and renewal stop
// working and its hub connections are closed. Other administrators carry on.
QHttpServerResponse disableAdministrator(SimContext &ctx, ApiRequest &r)
{
    // Checks run in order: caller's role, target exists, already disabled, locked, last Super
    // Administrator, own account.
    const Administrator &self = requireSuperAdministrator(
        r, QStringLiteral("Only Super Administrators can disable administrators."));
    const Administrator target = targetOf(ctx, r);
    AdministratorStore store(ctx.db);
    // An already disabled target answers success with no write and no audit event, so repeating
    // the request changes nothing.
    if (target.status == QLatin1String("Disabled"))
        return http::json(QJsonObject()); // nothing more to end
    if (target.status == QLatin1String("Locked"))
        throw conflict(QStringLiteral("This account is locked. A locked account cannot be "
                                      "disabled or re-enabled here."),
                       QStringLiteral("account_locked"));
    // Checked before the own account, so that the last one is told why.
    if (target.role == roles::superAdministrator && target.isActive() &&
        store.activeSuperAdministratorCount() <= 1)
        throw conflict(lastSuperAdministrator, QStringLiteral("last_super_administrator"));
    if (target.id == self.id)
        throw conflict(cannotDisableSelf, QStringLiteral("cannot_disable_self"));

    // The status change, the session revocation and the audit record are committed as one.
    Transaction tx(ctx.db);
    store.setStatus(target.id, QStringLiteral("Disabled"));
    ctx.sessions.revokeAdminSessions(target.id);
    audited(ctx, r, administratorDisabled,
            QStringLiteral("Disabled %1; every session of the account ended").arg(nameOf(target)));
    tx.commit();
    // Hub connections are closed only after the commit. Without a hub, nothing is closed and the
    // count is 0.
    const int closed = ctx.hub ? ctx.hub->closeAdministrator(target.id, accountDisabledOnHub) : 0;
    qCInfo(lcSim).noquote() << "administrator disabled:" << target.email << "(" << closed
                            << "hub connections closed)";
    return http::json(QJsonObject());
}

QHttpServerResponse reactivateAdministrator(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can re-enable "
                                                "administrators."));
    const Administrator target = targetOf(ctx, r);
    // Locked and Active accounts get 409 not_disabled, with the lowercased status in the message.
    if (target.status != QLatin1String("Disabled"))
        throw conflict(QStringLiteral("Only a disabled administrator can be re-enabled; this "
                                      "account is %1.")
                           .arg(target.status.toLower()),
                       QStringLiteral("not_disabled"));
    Transaction tx(ctx.db);
    // Only the status changes. Sessions ended by the disable stay ended.
    AdministratorStore(ctx.db).setStatus(target.id, QStringLiteral("Active"));
    audited(ctx, r, administratorEnabled, QStringLiteral("Re-enabled %1").arg(nameOf(target)));
    tx.commit();
    qCInfo(lcSim).noquote() << "administrator re-enabled:" << target.email;
    return http::json(QJsonObject());
}

QHttpServerResponse readTabLevels(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can read another "
                                                "administrator's access."));
    const Administrator target = targetOf(ctx, r);
    // Returns the effective level on every tab, the stored record or else the role's default, for
    // the target's role, not the caller's.
    return http::json(AdminAccessStore::toJson(
        AdminAccessStore(ctx.db).effectiveTabPermissions(target.id, target.role)));
}

// {tab, level}
QHttpServerResponse setTabLevel(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can change access "
                                                "levels."));
    const Administrator target = targetOf(ctx, r);
    const QJsonObject body = r.jsonBody();
    const QString tab = jsonString(body, QStringLiteral("tab"));
    const QString level = jsonString(body, QStringLiteral("level"));
    // Tab and level are validated before the target's role. A bad body for a Super Administrator
    // target gets 400 validation_failed, not super_administrator_target.
    if (!access::tabKeys().contains(tab))
        throw invalid(QStringLiteral("Unknown tab: give one of %1.")
                          .arg(access::tabKeys().join(QStringLiteral(", "))));
    if (!access::levels().contains(level))
        throw invalid(QStringLiteral("Unknown access level: give None, ReadOnly or ReadWrite."));
    if (target.role == roles::superAdministrator)
        throw ApiFailure(Status::BadRequest, superAdministratorFullAccess,
                         QStringLiteral("super_administrator_target"));

    AdminAccessStore store(ctx.db);
    // The level before the change is read through the same stored-or-role rule, so the audit
    // record shows what applied until now.
    const QString before = store.effectiveLevel(target.id, target.role, tab);
    Transaction tx(ctx.db);
    // The record is stored even when the level does not change. A stored record makes
    // refuseReadOnlyWrites enforce that tab. For example, storing ReadOnly on Analytics for a
    // Read-Only Monitor writes no audit record but now refuses Analytics writes with
    // tab_read_only.
    store.setTabLevel(target.id, tab, level);
    if (before != level)
        audited(ctx, r, configurationChanged,
                QStringLiteral("Tab access of %1: %2 %3 → %4")
                    .arg(nameOf(target), access::tabLabel(tab), before, level));
    tx.commit();
    return http::json(QJsonObject());
}

QHttpServerResponse listGrants(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can read workstation "
                                                "permissions."));
    const Administrator target = targetOf(ctx, r);
    QJsonArray list;
    // Returns every grant the store lists for the target; which grants it includes is up to
    // ofAdministrator.
    for (const WorkstationGrant &g : WorkstationGrantStore(ctx.db).ofAdministrator(target.id))
        list.append(g.toJson());
    return http::json(list);
}

bool flagOf(const QJsonObject &body, const QString &key, bool absent)
{
    const QJsonValue value = body.value(key);
    // A missing or null value takes the given default. Any non-boolean, such as the string "true",
    // is refused.
    if (value.isUndefined() || value.isNull())
        return absent;
    if (!value.isBool())
        throw invalid(QStringLiteral("%1 must be true or false.").arg(key));
    return value.toBool();
}

// "View · Export logs" for the audit trail.
QString rightsOf(const WorkstationGrant &g)
{
    // Example: canView true and canExportLogs true gives "View · Export logs"; both false gives
    // "no rights".
    QStringList rights;
    if (g.canView)
        rights << QStringLiteral("View");
    if (g.canExportLogs)
        rights << QStringLiteral("Export logs");
    return rights.isEmpty() ? QStringLiteral("no rights") : rights.join(QStringLiteral(" · "));
}

// {virtualMachineId, department, canView, canExportLogs, validToUtc}: exactly one target.
QHttpServerResponse addGrant(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can grant workstation "
                                                "access."));
    const Administrator target = targetOf(ctx, r);
    const QJsonObject body = r.jsonBody();
    WorkstationGrant g;
    g.virtualMachineId = jsonString(body, QStringLiteral("virtualMachineId")).trimmed();
    g.department = jsonString(body, QStringLiteral("department")).trimmed();
    // Comparing the two emptiness checks refuses both cases at once: both empty, or both given.
    if (g.virtualMachineId.isEmpty() == g.department.isEmpty())
        throw invalid(QStringLiteral("Give either a virtualMachineId or a department, not both."));
    if (!g.department.isEmpty() && !departments().contains(g.department))
        throw invalid(QStringLiteral("Unknown department: give one of %1.")
                          .arg(departments().join(QStringLiteral(", "))));
    // canView defaults to true and canExportLogs to false when left out.
    g.canView = flagOf(body, QStringLiteral("canView"), true);
    g.canExportLogs = flagOf(body, QStringLiteral("canExportLogs"), false);

    const QDateTime now = ctx.clock.now();
    const QJsonValue validTo = body.value(QStringLiteral("validToUtc"));
    if (!validTo.isUndefined() && !validTo.isNull()) {
        // A non-string value becomes an invalid QDateTime and is refused in the next line, along
        // with unparsable and non-future times.
        g.validToUtc = validTo.isString() ? fromIsoUtc(validTo.toString()) : QDateTime();
        if (!g.validToUtc.isValid() || g.validToUtc <= now)
            throw invalid(QStringLiteral("validToUtc must be null or an ISO-8601 time in the "
                                         "future, e.g. 2030-05-01T09:30:00Z."));
    }

    QString subject;
    if (!g.virtualMachineId.isEmpty()) {
        // The machine must exist. Its stored id replaces the one from the body.
        const auto machine = FleetStore(ctx.db).byId({}, g.virtualMachineId);
        if (!machine)
            throw ApiFailure(Status::NotFound, QStringLiteral("Virtual machine not found."),
                             QStringLiteral("vm_not_found"));
        g.virtualMachineId = machine->id;
        // The grant keeps exactly one target: a workstation grant has no department, and a
        // department grant has no workstation id.
        g.department.clear();
        subject = QStringLiteral("workstation %1").arg(machine->name);
    } else {
        g.virtualMachineId.clear();
        subject = QStringLiteral("the department %1").arg(g.department);
    }
    g.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    g.administratorId = target.id;
    g.createdUtc = now;

    WorkstationGrantStore store(ctx.db);
    // The insert and its audit record are committed together. The audit text ends with " until
    // <time>" only when validToUtc was given.
    Transaction tx(ctx.db);
    store.insert(g);
    audited(ctx, r, configurationChanged,
            QStringLiteral("Granted %1 access to %2: %3%4")
                .arg(nameOf(target), subject, rightsOf(g),
                     g.validToUtc.isValid() ? QStringLiteral(" until ") + isoUtc(g.validToUtc)
                                            : QString()));
    tx.commit();
    // The grant is read back from the store for the 201 body.
    return http::json(store.byId(g.id)->toJson(), Status::Created);
}

// Revoking twice is harmless: the second answers the same and changes nothing.
QHttpServerResponse revokeGrant(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can revoke workstation "
                                                "access."));
    WorkstationGrantStore store(ctx.db);
    // A grant is found by its own id, with no check of which administrator holds it.
    const auto grant = store.byId(r.param(QStringLiteral("permissionId")));
    if (!grant)
        throw ApiFailure(Status::NotFound, QStringLiteral("Permission not found."),
                         QStringLiteral("permission_not_found"));
    Transaction tx(ctx.db);
    // An audit record is written only when revoke reports a change. The transaction is committed
    // either way, and the answer is 204 in both cases.
    if (store.revoke(grant->id, ctx.clock.now())) {
        const auto holder = AdministratorStore(ctx.db).byId(grant->administratorId);
        // The audit text names a workstation by its id, because the machine is not looked up here.
        const QString subject = grant->department.isEmpty()
                                    ? QStringLiteral("workstation %1").arg(grant->virtualMachineId)
                                    : QStringLiteral("the department %1").arg(grant->department);
        audited(ctx, r, configurationChanged,
                QStringLiteral("Revoked the access of %1 to %2")
                    .arg(holder ? nameOf(*holder) : grant->administratorId, subject));
    }
    tx.commit();
    return http::noContent();
}

// {organizationId | null}: places the administrator in an organisation or takes them out.
QHttpServerResponse placeAdministrator(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r, QStringLiteral("Only Super Administrators can place "
                                                "administrators in organisations."));
    const Administrator target = targetOf(ctx, r);
    const QJsonObject body = r.jsonBody();
    const QJsonValue value = body.value(QStringLiteral("organizationId"));
    // The key must be present as a string or as null. A missing key is undefined, so it is refused
    // along with numbers and objects.
    if (!value.isNull() && !value.isString())
        throw invalid(QStringLiteral("Give organizationId: the id of an organisation, or null."));
    const QString organizationId = value.isString() ? value.toString() : QString();
    QString organizationName;
    // The organisation is looked up before the target's role is checked, so an unknown id gives
    // 404 even when the target is a Super Administrator.
    if (!organizationId.isNull()) {
        const auto row = ctx.db.one(QStringLiteral("SELECT name FROM organizations WHERE id = ?"),
                                    {organizationId});
        if (!row)
            throw ApiFailure(Status::NotFound, QStringLiteral("Organisation not found."),
                             QStringLiteral("organization_not_found"));
        organizationName = columnText(*row, "name");
    }
    if (target.role == roles::superAdministrator)
        throw ApiFailure(Status::BadRequest, superAdministratorNotScoped,
                         QStringLiteral("super_administrator_target"));

    // Placing an administrator where they already are writes nothing and records no event, but
    // still answers 204.
    if (target.organizationId != organizationId) {
        Transaction tx(ctx.db);
        AdministratorStore(ctx.db).setOrganization(target.id, organizationId);
        audited(ctx, r, configurationChanged,
                organizationId.isNull()
                    ? QStringLiteral("Took %1 out of every organisation").arg(nameOf(target))
                    : QStringLiteral("Placed %1 in the organisation %2")
                          .arg(nameOf(target), organizationName));
        tx.commit();
    }
    return http::noContent();
}

// The own record; canExportLogs also when a grant in force carries it.
QHttpServerResponse ownRecord(SimContext &ctx, ApiRequest &r)
{
    // A copy of the caller's record. The widened canExportLogs only affects this answer and is
    // never stored.
    Administrator self = r.requireAdmin().administrator;
    // A grant in force at the current clock time also counts, matching mayExportAuditTrail.
    self.canExportLogs = self.canExportLogs ||
                         WorkstationGrantStore(ctx.db).exportGrantInForce(self.id, ctx.clock.now());
    return http::json(self.toJson());
}

// A write on a route of a tab whose stored level for the caller is ReadOnly or None is refused.
// A tab without a stored record follows the role, whose limits the routes check themselves
// (Read-Only Monitors change nothing, some actions are for Super Administrators only), so
// their refusals and codes stay as they were. Super Administrators have every tab.
void refuseReadOnlyWrites(SimContext &ctx, const ApiRequest &r, Method method)
{
    // Reads are never checked here, and neither are Super Administrators in the next step.
    if (method == Method::Get || method == Method::Head || method == Method::Options)
        return;
    const Administrator &self = r.requireAdmin().administrator;
    if (self.role == roles::superAdministrator)
        return;
    const QStringList tabs = access::tabsOfWrite(r.path());
    // Paths that belong to no tab, such as sign-in, the own record or screenshots, pass without a
    // lookup.
    if (tabs.isEmpty())
        return;
    QHash<QString, QString> stored;
    // Only stored records count, not role defaults, so the route's own checks still give their
    // usual refusals to accounts with no record.
    for (const TabPermission &p : AdminAccessStore(ctx.db).tabPermissions(self.id))
        stored.insert(p.tab, p.level);
    QString named = tabs.first(); // the refusal names a tab the caller can see, when one is
    for (const QString &tab : tabs) {
        const auto level = stored.constFind(tab);
        // The write goes through if any of its tabs has no record or has ReadWrite. It is refused
        // only when every tab has a stored ReadOnly or None. For example, POST /api/vms goes
        // through with VirtualMachines stored as ReadOnly and no record for Employees.
        if (level == stored.constEnd() || *level == QLatin1String("ReadWrite"))
            return;
        if (*level != QLatin1String("None") && named == tabs.first())
            named = tab;
    }
    throw ApiFailure(Status::Forbidden,
                     QStringLiteral("Your access to %1 is read-only.").arg(access::tabLabel(named)),
                     QStringLiteral("tab_read_only"));
}

} // namespace

bool mayExportAuditTrail(SimContext &ctx, const Administrator &administrator)
{
    // Export is allowed for a Super Administrator, for an account with the canExportLogs flag, or
    // for one holding a grant that carries it and is in force now.
    return administrator.role == roles::superAdministrator || administrator.canExportLogs ||
           WorkstationGrantStore(ctx.db).exportGrantInForce(administrator.id, ctx.clock.now());
}

void installAdminManagementApi(Router &router, SimContext &ctx)
{
    // The router calls this check with each administrator request and its method. It is installed
    // before the routes are added.
    router.setAdminCheck(
        [&ctx](const ApiRequest &r, Method method) { refuseReadOnlyWrites(ctx, r, method); });

    // AllowedWhileGated keeps the own record readable in the same way as change-password, and
    // tabsOfWrite gives this path no tab.
    router.add(
        Method::Get, QStringLiteral("/api/administrators/me"), Access::Administrator,
        [&ctx](ApiRequest &r) { return ownRecord(ctx, r); }, Router::AllowedWhileGated);
    // Every route here is open to any administrator at the router level. Each handler enforces the
    // Super Administrator rule itself.
    router.add(Method::Post, QStringLiteral("/api/administrators"), Access::Administrator,
               [&ctx](ApiRequest &r) { return createAdministrator(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/administrators/{id}/reset-password"),
               Access::Administrator, [&ctx](ApiRequest &r) { return resetPassword(ctx, r); });
    // DELETE does not remove the account. It disables it, and reactivate can re-enable it.
    router.add(Method::Delete, QStringLiteral("/api/administrators/{id}"), Access::Administrator,
               [&ctx](ApiRequest &r) { return disableAdministrator(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/administrators/{id}/reactivate"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return reactivateAdministrator(ctx, r); });

    router.add(Method::Get, QStringLiteral("/api/tab-permissions/administrator/{id}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return readTabLevels(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/tab-permissions/administrator/{id}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return setTabLevel(ctx, r); });

    router.add(Method::Get, QStringLiteral("/api/administrators/{id}/permissions"),
               Access::Administrator, [&ctx](ApiRequest &r) { return listGrants(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/administrators/{id}/permissions"),
               Access::Administrator, [&ctx](ApiRequest &r) { return addGrant(ctx, r); });
    // The grant is chosen by its own id, so no administrator id appears in this path.
    router.add(Method::Delete, QStringLiteral("/api/administrators/permissions/{permissionId}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return revokeGrant(ctx, r); });

    // Like the other routes here, this write falls under the Administrators tab in
    // refuseReadOnlyWrites.
    router.add(Method::Put, QStringLiteral("/api/organizations/administrators/{id}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return placeAdministrator(ctx, r); });
}

} // namespace sim

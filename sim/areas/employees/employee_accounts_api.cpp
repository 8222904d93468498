// Employee accounts from the administrators' side: the list, creating an account with a
// one-time temporary password, a new temporary password, approving or rejecting a
// self-registration, disabling, a reset link by e-mail, and deletion.
//
// Super Administrators see and manage every account and alone create and delete them;
// Administrators see and manage the accounts whose workstation their organisation sees (the
// fleet's scope); Read-Only Monitors are refused. Whatever changes a credential or ends the
// account's use (a new temporary password, rejection, disabling) ends the employee's open
// sessions at once. Temporary passwords are answered once and never logged.

#include "areas/employees/employees_area.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/employees/employees.h"
#include "areas/fleet/fleet.h"
#include "areas/fleet/fleet_guards.h"
#include "core/auth/passwords.h"
#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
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

// The audit trail has no event types of its own for employee accounts; their changes are
// recorded as configuration changes of the workstation the account belongs to.
const QString configurationChanged = QStringLiteral("ConfigurationChanged");

// A validation error answers 400 with the code validation_failed.
ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// An action not allowed in the account's current status answers 409 with the code invalid_status.
ApiFailure wrongState(const QString &message)
{
    return ApiFailure(Status::Conflict, message, QStringLiteral("invalid_status"));
}

// The workstations the caller sees; Read-Only Monitors manage no accounts.
FleetScope managerScope(const ApiRequest &r)
{
    // Only the Read-Only Monitor role is refused here; any other role gets the scope that
    // FleetScope::of builds for it.
    const Administrator &self = r.requireAdmin().administrator;
    if (self.role == roles::readOnlyMonitor)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Read-Only Monitors cannot manage employee accounts."),
                         QStringLiteral("forbidden"));
    return FleetScope::of(self);
}

void requireSuperAdministrator(const ApiRequest &r, const QString &message)
{
    // Only the role is compared. Each caller passes its own message, so the 403 names the action
    // refused.
    if (r.requireAdmin().administrator.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden, message, QStringLiteral("forbidden"));
}

// Organisation of each workstation (empty for none).
QHash<QString, QString> workstationOrganizations(Database &db)
{
    // The map is built once per request, so list can test every account against it without a query
    // per account.
    QHash<QString, QString> organizations;
    for (const QSqlRecord &row :
         db.all(QStringLiteral("SELECT id, organization_id FROM virtual_machines")))
        organizations.insert(columnText(row, "id"), columnText(row, "organization_id"));
    return organizations;
}

// An account without a workstation is seen only by those who see everything.
bool sees(const FleetScope &scope, const QHash<QString, QString> &organizations,
          const Employee &employee)
{
    // A scope that sees everything takes the account even when it has no workstation, or one
    // missing from the map.
    if (scope.everything())
        return true;
    const auto organization = organizations.constFind(employee.virtualMachineId);
    // An account whose workstation id is not in the map, including one with none, is hidden from a
    // limited scope. A workstation with no organisation maps to an empty text, which scope.sees
    // then judges.
    return organization != organizations.constEnd() && scope.sees(*organization);
}

// The account named by the route, when the caller may manage it; 404 otherwise, so that the
// answer never tells whether another organisation's account exists.
Employee accountOf(SimContext &ctx, const ApiRequest &r)
{
    // The role check runs before the lookup, so a Read-Only Monitor gets 403 even for an id that
    // does not exist.
    const FleetScope scope = managerScope(r);
    auto employee = EmployeeStore(ctx.db).byId(r.param(QStringLiteral("id")));
    // A missing account and one outside the scope give the same 404.
    if (!employee || !sees(scope, workstationOrganizations(ctx.db), *employee))
        throw ApiFailure(Status::NotFound, QStringLiteral("Employee account not found."),
                         QStringLiteral("employee_not_found"));
    return *employee;
}

// "Jordan Rivera (jordan.rivera@northwind.example)"
QString nameOf(const Employee &e)
{
    return QStringLiteral("%1 (%2)").arg(e.displayName, e.email);
}

// Every change here is recorded as a successful ConfigurationChanged event. Its actor is the
// signed-in administrator and its workstation is the account's, so filtering the trail by
// workstation also finds these changes.
void audited(SimContext &ctx, const ApiRequest &r, const Employee &employee, const QString &details)
{
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = configurationChanged;
    event.actorId = r.requireAdmin().administrator.id;
    event.vmId = employee.virtualMachineId;
    event.sourceAddress = r.sourceAddress();
    event.result = audit::success;
    event.metadata = details;
    AuditEventStore(ctx.db).insert(event);
}

// Rereads the account after the change so the answer shows its stored state; the caller must pass
// the id of an existing account.
QHttpServerResponse accountAnswer(SimContext &ctx, const QString &id)
{
    return http::json(EmployeeStore(ctx.db).byId(id)->toAccountJson());
}

// Pairs the stored account with the clear temporary password, which appears only in this answer.
// create passes 201; a regenerated password keeps 200.
QHttpServerResponse withTemporaryPassword(SimContext &ctx, const QString &id,
                                          const QString &password, Status status = Status::Ok)
{
    return http::json(
        QJsonObject{{QStringLiteral("employee"), EmployeeStore(ctx.db).byId(id)->toAccountJson()},
                    {QStringLiteral("temporaryPassword"), password}},
        status);
}

QHttpServerResponse list(SimContext &ctx, ApiRequest &r)
{
    // The scope and the workstation map are built once, and every account is then filtered in
    // memory.
    const FleetScope scope = managerScope(r);
    const QHash<QString, QString> organizations = workstationOrganizations(ctx.db);
    QJsonArray accounts;
    for (const Employee &employee : EmployeeStore(ctx.db).all()) {
        if (sees(scope, organizations, employee))
            accounts.append(employee.toAccountJson());
    }
    return http::json(accounts);
}

// {email, displayName, virtualMachineId, jobTitle?} → 201 {employee, temporaryPassword}: an
// active account that must choose its own password at its first sign-in.
QHttpServerResponse create(SimContext &ctx, ApiRequest &r)
{
    // This is checked before the body is read, so anyone else gets 403 whatever they sent.
    requireSuperAdministrator(
        r, QStringLiteral("Only Super Administrators can add employee accounts."));
    const QJsonObject body = r.jsonBody();
    // Every field is trimmed, so a value of only spaces counts as missing.
    const QString displayName = jsonString(body, QStringLiteral("displayName")).trimmed();
    const QString email = jsonString(body, QStringLiteral("email")).trimmed();
    const QString vmId = jsonString(body, QStringLiteral("virtualMachineId")).trimmed();
    const QString jobTitle = jsonString(body, QStringLiteral("jobTitle")).trimmed();
    if (displayName.isEmpty())
        throw invalid(QStringLiteral("Full name is required."));
    if (email.isEmpty())
        throw invalid(QStringLiteral("Email is required."));
    if (!plausibleEmail(email))
        throw invalid(QStringLiteral("Enter a valid email address."));
    if (vmId.isEmpty())
        throw invalid(QStringLiteral("Choose the machine the account is for."));
    // The machine must exist and lie in the caller's scope; machineInScopeById decides the answer
    // otherwise.
    const FleetMachine machine = machineInScopeById(ctx.db, r, vmId);

    EmployeeStore store(ctx.db);
    // The account found by e-mail decides the outcome. A disabled one gives 409
    // email_taken_disabled, an active or pending one gives 409 email_taken, and a rejected one is
    // replaced below.
    const auto existing = store.byEmail(email);
    if (existing && existing->status == employee_status::disabled)
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("An employee account with this e-mail address exists but "
                                        "is disabled. Delete it first, then create the account "
                                        "again."),
                         QStringLiteral("email_taken_disabled"));
    // A rejected registration gives way to the account made by an administrator.
    if (existing && existing->status != employee_status::rejected)
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("An employee account with this e-mail address already "
                                        "exists."),
                         QStringLiteral("email_taken"));
    // Only one account is allowed per machine. This is checked after the e-mail, so a taken
    // address is reported first.
    if (store.workstationTaken(machine.id))
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("This machine already has an employee account."),
                         QStringLiteral("workstation_taken"));

    // The clear password lives only in this local and in the answer; the account stores only its
    // hash.
    const QString password = passwords::temporary();
    Employee employee;
    employee.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    employee.email = email;
    employee.displayName = displayName;
    // An empty job title is stored as a null text.
    employee.jobTitle = jobTitle.isEmpty() ? QString() : jobTitle;
    employee.status = employee_status::active;
    employee.mustChangePassword = true;
    employee.passwordHash = passwords::hash(password, ctx.config.passwordIterations);
    employee.virtualMachineId = machine.id;
    employee.createdUtc = ctx.clock.now();

    // Replacing the old row, inserting the account and writing the audit event are all committed
    // by the single commit call below.
    Transaction tx(ctx.db);
    QString details = QStringLiteral("Employee account created for %1 on %2 (%3), with a "
                                     "temporary password")
                          .arg(nameOf(employee), machine.name, machine.vmCode);
    // Removing the rejected registration before the insert leaves a single account for this e-mail
    // address.
    if (existing) {
        store.remove(existing->id);
        details += QStringLiteral("; it replaces a rejected registration");
    }
    store.insert(employee);
    audited(ctx, r, employee, details);
    tx.commit();
    // The log names the account and the machine but never the temporary password.
    qCInfo(lcSim).noquote() << "employee account created:" << employee.email << "on"
                            << machine.vmCode;
    return withTemporaryPassword(ctx, employee.id, password, Status::Created);
}

QHttpServerResponse generatePassword(SimContext &ctx, ApiRequest &r)
{
    // Scope and existence are checked before status, so an account out of scope answers 404, not
    // 409.
    const Employee employee = accountOf(ctx, r);
    if (employee.status != employee_status::active)
        throw wrongState(QStringLiteral("Only an active account can get a new temporary "
                                        "password."));
    const QString password = passwords::temporary();
    Transaction tx(ctx.db);
    EmployeeStore(ctx.db).setPassword(
        employee.id, passwords::hash(password, ctx.config.passwordIterations), true);
    // Open sessions end, so the employee must sign in again with the new temporary password.
    ctx.sessions.revokeEmployeeSessions(employee.id);
    audited(ctx, r, employee,
            QStringLiteral("New temporary password generated for %1; their open sessions were "
                           "ended")
                .arg(nameOf(employee)));
    tx.commit();
    qCInfo(lcSim).noquote() << "employee temporary password generated:" << employee.email;
    return withTemporaryPassword(ctx, employee.id, password);
}

QHttpServerResponse approve(SimContext &ctx, ApiRequest &r)
{
    const Employee employee = accountOf(ctx, r);
    // Only a pendingApproval account moves to active here; approving an active or rejected account
    // answers 409.
    if (employee.status != employee_status::pendingApproval)
        throw wrongState(QStringLiteral("Only an account awaiting approval can be approved."));
    Transaction tx(ctx.db);
    EmployeeStore(ctx.db).setStatus(employee.id, employee_status::active);
    audited(ctx, r, employee,
            QStringLiteral("Employee account approved: %1").arg(nameOf(employee)));
    tx.commit();
    qCInfo(lcSim).noquote() << "employee account approved:" << employee.email;
    return accountAnswer(ctx, employee.id);
}

// Rejecting and disabling end the account's use: its sessions and unused reset links go too.
QHttpServerResponse endUse(SimContext &ctx, ApiRequest &r, const QString &status)
{
    // Rejecting is allowed only from pendingApproval; disabling is allowed from active or
    // pendingApproval. For example, disabling a rejected account or rejecting an active one
    // answers 409.
    const Employee employee = accountOf(ctx, r);
    const bool rejecting = status == employee_status::rejected;
    if (rejecting && employee.status != employee_status::pendingApproval)
        throw wrongState(QStringLiteral("Only an account awaiting approval can be rejected."));
    if (!rejecting && employee.status != employee_status::active &&
        employee.status != employee_status::pendingApproval)
        throw wrongState(QStringLiteral("Only an active or pending account can be disabled."));
    Transaction tx(ctx.db);
    EmployeeStore store(ctx.db);
    // The status is set first, then reset tokens are voided as of now and sessions are ended, all
    // before the one commit.
    store.setStatus(employee.id, status);
    store.voidResetTokens(employee.id, ctx.clock.now());
    ctx.sessions.revokeEmployeeSessions(employee.id);
    audited(ctx, r, employee,
            rejecting ? QStringLiteral("Employee registration rejected: %1").arg(nameOf(employee))
                      : QStringLiteral("Employee account disabled: %1; their open sessions were "
                                       "ended")
                            .arg(nameOf(employee)));
    tx.commit();
    qCInfo(lcSim).noquote() << (rejecting ? "employee registration rejected:"
                                          : "employee account disabled:")
                            << employee.email;
    // Answers with the account as stored, showing its new status.
    return accountAnswer(ctx, employee.id);
}

QHttpServerResponse mailReset(SimContext &ctx, ApiRequest &r)
{
    const Employee employee = accountOf(ctx, r);
    // A reset link goes only to active accounts; pending, rejected or disabled ones answer 409.
    if (employee.status != employee_status::active)
        throw wrongState(QStringLiteral("Only an active account can be sent a reset link."));
    Transaction tx(ctx.db);
    // Sending the link and writing the audit event share one transaction, so the event is
    // committed only when mailResetLink returns without throwing.
    mailResetLink(ctx, employee);
    audited(ctx, r, employee,
            QStringLiteral("Password reset link e-mailed to %1").arg(nameOf(employee)));
    tx.commit();
    return accountAnswer(ctx, employee.id);
}

QHttpServerResponse deleteAccount(SimContext &ctx, ApiRequest &r)
{
    // This is checked before accountOf, so anyone who is not a Super Administrator gets 403 even
    // when the account is missing or out of their scope.
    requireSuperAdministrator(
        r, QStringLiteral("Only Super Administrators can delete employee accounts."));
    const Employee employee = accountOf(ctx, r);
    Transaction tx(ctx.db);
    // remove returns how many of the account's messages went with it, and the audit text reports
    // that number.
    const int messages = EmployeeStore(ctx.db).remove(employee.id);
    audited(ctx, r, employee,
            QStringLiteral("Employee account deleted: %1, with its conversation (%2 %3); the "
                           "machine and its monitoring data are kept")
                .arg(nameOf(employee))
                .arg(messages)
                .arg(messages == 1 ? QStringLiteral("message") : QStringLiteral("messages")));
    tx.commit();
    qCInfo(lcSim).noquote() << "employee account deleted:" << employee.email;
    // The answer is 204 with no body, since the account no longer exists to be shown.
    return http::noContent();
}

} // namespace

// The router admits administrators to every route; the finer role rules live in the handlers. The
// lambdas hold ctx by reference, so ctx must outlive the router.
void installEmployeeAccountsApi(Router &router, SimContext &ctx)
{
    router.add(Method::Get, QStringLiteral("/api/employee-accounts"), Access::Administrator,
               [&ctx](ApiRequest &r) { return list(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/employee-accounts"), Access::Administrator,
               [&ctx](ApiRequest &r) { return create(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/employee-accounts/{id}/generate-password"),
               Access::Administrator, [&ctx](ApiRequest &r) { return generatePassword(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/employee-accounts/{id}/approve"),
               Access::Administrator, [&ctx](ApiRequest &r) { return approve(ctx, r); });
    // Reject and disable share endUse; the status passed in selects which checks and which audit
    // text apply.
    router.add(Method::Post, QStringLiteral("/api/employee-accounts/{id}/reject"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return endUse(ctx, r, employee_status::rejected); });
    router.add(Method::Post, QStringLiteral("/api/employee-accounts/{id}/disable"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return endUse(ctx, r, employee_status::disabled); });
    router.add(Method::Post, QStringLiteral("/api/employee-accounts/{id}/reset-password"),
               Access::Administrator, [&ctx](ApiRequest &r) { return mailReset(ctx, r); });
    router.add(Method::Delete, QStringLiteral("/api/employee-accounts/{id}"), Access::Administrator,
               [&ctx](ApiRequest &r) { return deleteAccount(ctx, r); });
}

} // namespace sim

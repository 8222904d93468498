// Employee accounts from the employee's side: sign-in, sign-out, self-registration, password
// reset by e-mailed link, the own record, the first-login password change and the count of
// unread replies in the own conversation.

#include "areas/employees/employees_area.h"

#include "areas/employees/employees.h"
#include "areas/fleet/virtual_machines.h"
#include "core/auth/crypto.h"
#include "core/auth/passwords.h"
#include "core/auth/rate_limiter.h"
#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/outbox.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QUrlQuery>
#include <QUuid>

namespace sim {

namespace {

using Status = http::Status;
using Access = Router::Access;
using Method = Router::Method;

// Returns, rather than throws, the one failure used both for an unknown address and for a wrong
// password, so the answer never tells which of the two was wrong; callers throw it.
ApiFailure invalidCredentials()
{
    return ApiFailure(Status::Unauthorized, QStringLiteral("Invalid email or password."),
                      QStringLiteral("invalid_credentials"));
}

// Throws a 403 for any status other than active and returns normally only for active accounts.
// Pending and rejected get their own codes; disabled and any other status fall through to
// account_disabled.
void refuseUnlessActive(const Employee &employee)
{
    if (employee.status == employee_status::pendingApproval)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Your registration is waiting for an administrator's "
                                        "approval."),
                         QStringLiteral("account_pending_approval"));
    if (employee.status == employee_status::rejected)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Your registration was declined. Contact your "
                                        "administrator."),
                         QStringLiteral("account_rejected"));
    if (employee.status != employee_status::active)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("This account has been disabled. Contact your "
                                        "administrator."),
                         QStringLiteral("account_disabled"));
}

// Signs an employee in and answers with an access token, its expiry and the own record. The rate
// limit is checked before any lookup and the password before the status, so the status-specific
// refusals only reach someone who gave the right password. A successful sign-in clears the failure
// count.
QHttpServerResponse login(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QString email = jsonString(body, QStringLiteral("email")).trimmed();
    const QString password = jsonString(body, QStringLiteral("password"));
    if (email.isEmpty() || password.isEmpty())
        throw ApiFailure(Status::BadRequest, QStringLiteral("Enter your email and password."),
                         QStringLiteral("validation_failed"));

    // The limiter is keyed by the lower-cased address, so "A@x" and "a@x" share one counter.
    const QString limitKey = email.toLower();
    // A zero answer lets the attempt through; any other value both refuses the attempt and becomes
    // the seconds in the Retry-After header.
    if (const int wait = ctx.employeeSignIns.retryAfter(limitKey, ctx.clock.nowSeconds()))
        throw ApiFailure(Status::TooManyRequests,
                         QStringLiteral("Too many attempts. Please wait a minute and try again."),
                         QStringLiteral("too_many_attempts"))
            .withHeader("Retry-After", QByteArray::number(wait));

    EmployeeStore store(ctx.db);
    auto employee = store.byEmail(email);
    if (!employee)
        throw invalidCredentials();
    // Only a wrong password for an existing account is recorded as a failure for the limiter.
    if (!passwords::verify(password, employee->passwordHash)) {
        ctx.employeeSignIns.recordFailure(limitKey, ctx.clock.nowSeconds());
        throw invalidCredentials();
    }
    // Runs after the password check; if it throws, the failure count is not cleared and no session
    // is opened.
    refuseUnlessActive(*employee);

    ctx.employeeSignIns.reset(limitKey);
    // The same clock reading goes into the in-memory record and the stored row.
    employee->lastLoginUtc = ctx.clock.now();
    store.recordSignIn(employee->id, employee->lastLoginUtc);
    const auto token = ctx.sessions.openEmployeeSession(*employee);
    qCInfo(lcSim).noquote() << "employee signed in:" << employee->email;
    return http::json(QJsonObject{{QStringLiteral("accessToken"), token.accessToken},
                                  {QStringLiteral("expiresUtc"), isoUtc(token.expiresUtc)},
                                  {QStringLiteral("employee"), employee->toJson()}});
}

// Revokes only the session this request came with; the employee's other sessions stay open.
QHttpServerResponse logout(SimContext &ctx, ApiRequest &request)
{
    ctx.sessions.revokeEmployeeSession(request.requireEmployee().sessionId);
    return http::noContent();
}

// Validates the fields and resolves the workstation code. Then it creates a pending account, or
// revives a rejected one with the same address. Either way the account waits for approval and no
// token is issued.
QHttpServerResponse registerAccount(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QString email = jsonString(body, QStringLiteral("email")).trimmed();
    const QString password = jsonString(body, QStringLiteral("password"));
    const QString displayName = jsonString(body, QStringLiteral("displayName")).trimmed();
    const QString vmCode = jsonString(body, QStringLiteral("vmCode")).trimmed();
    const QString jobTitle = jsonString(body, QStringLiteral("jobTitle")).trimmed();

    if (email.isEmpty() || password.isEmpty() || displayName.isEmpty() || vmCode.isEmpty())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Full name, email, password and workstation code are "
                                        "required."),
                         QStringLiteral("validation_failed"));
    if (!plausibleEmail(email))
        throw ApiFailure(Status::BadRequest, QStringLiteral("Enter a valid email address."),
                         QStringLiteral("validation_failed"));
    // Only the length is checked here: 11 characters fails and 12 passes.
    if (password.size() < 12)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Your password must be at least 12 characters."),
                         QStringLiteral("weak_password"));
    const auto vm = VirtualMachineStore(ctx.db).byCode(vmCode);
    if (!vm)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("No workstation has the code %1. Check the code your "
                                        "administrator gave you.")
                             .arg(vmCode),
                         QStringLiteral("unknown_vm_code"));
    EmployeeStore store(ctx.db);
    // A declined registration may be made again: the account waits for approval once more.
    const auto existing = store.byEmail(email);
    // An existing active, pending or disabled account blocks the address; only a rejected one may
    // be registered over.
    if (existing && existing->status != employee_status::rejected)
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("An account with this email already exists."),
                         QStringLiteral("email_taken"));
    // Active and pending accounts hold their workstation and a rejected one does not, so a revived
    // registration may take any free code, its old one included.
    if (store.workstationTaken(vm->id))
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("This workstation already has an employee account. Ask "
                                        "your administrator."),
                         QStringLiteral("workstation_taken"));

    // A revived registration starts from the stored row and keeps its id, email and creation time;
    // a new one starts from the struct's defaults.
    Employee employee = existing.value_or(Employee());
    employee.displayName = displayName;
    // Turns an empty title into a null string, the form the header gives for an absent title.
    employee.jobTitle = jobTitle.isEmpty() ? QString() : jobTitle;
    employee.status = employee_status::pendingApproval;
    // The employee chose this password, so no first-login change is demanded.
    employee.mustChangePassword = false;
    employee.passwordHash = passwords::hash(password, ctx.config.passwordIterations);
    employee.virtualMachineId = vm->id;
    // The row write and, on revival, the token and session clean-up commit together or not at all.
    Transaction tx(ctx.db);
    if (existing) {
        // On revival, old reset links stop working and any open sessions are closed. Nothing
        // issued under the rejected registration survives it.
        store.replaceRegistration(employee);
        store.voidResetTokens(employee.id, ctx.clock.now());
        ctx.sessions.revokeEmployeeSessions(employee.id);
    } else {
        // A fresh random UUID in its hyphenated form without braces.
        employee.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        employee.email = email;
        employee.createdUtc = ctx.clock.now();
        store.insert(employee);
    }
    tx.commit();
    qCInfo(lcSim).noquote() << (existing ? "employee registered again, awaiting approval:"
                                         : "employee registered, awaiting approval:")
                            << email << "on" << vm->vmCode;
    // Answers 201 with the pending status only; the record itself is not returned.
    return http::json(
        QJsonObject{{QStringLiteral("message"),
                     QStringLiteral("Thanks! Your account was created and is waiting for an "
                                    "administrator's approval. You can sign in once it is "
                                    "approved.")},
                    {QStringLiteral("status"), employee.status}},
        Status::Created);
}

// Starts a password reset by e-mail. Unknown addresses and accounts that are not active get the
// same answer as a mailed one, so the response never shows which addresses have usable accounts.
QHttpServerResponse forgotPassword(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QString email = jsonString(body, QStringLiteral("email")).trimmed();
    if (email.isEmpty())
        throw ApiFailure(Status::BadRequest, QStringLiteral("Enter your email address."),
                         QStringLiteral("validation_failed"));

    // The answer is the same whether or not the address has an account.
    const QJsonObject answer{
        {QStringLiteral("message"),
         QStringLiteral("If that address belongs to an employee account, a reset link is on its "
                        "way.")}};
    const auto employee = EmployeeStore(ctx.db).byEmail(email);
    if (!employee || employee->status != employee_status::active)
        return http::json(answer);

    mailResetLink(ctx, *employee);
    return http::json(answer);
}

// Completes a reset with the token from the mailed link. The token is matched by its SHA-256 hex,
// since only the hash is stored. The new password is hashed, must-change is cleared and every
// session is revoked, all in one transaction.
QHttpServerResponse resetPassword(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QString token = jsonString(body, QStringLiteral("token")).trimmed();
    const QString next = jsonString(body, QStringLiteral("newPassword"));
    const ApiFailure invalidLink(Status::BadRequest,
                                 QStringLiteral("This reset link is invalid or has expired. "
                                                "Request a new one."),
                                 QStringLiteral("invalid_reset_token"));
    if (token.isEmpty())
        throw invalidLink;
    // One query requires a matching hash, no use time and an expiry after now. An unknown, used or
    // expired token all end in the same invalidLink failure.
    const auto row = ctx.db.one(QStringLiteral("SELECT employee_id FROM employee_reset_tokens "
                                               "WHERE token_hash = ? AND used_utc IS NULL "
                                               "AND expires_utc > ?"),
                                {crypto::sha256Hex(token), isoUtc(ctx.clock.now())});
    if (!row)
        throw invalidLink;
    // The policy check runs after the token check, so a weak password sent with a bad link reports
    // the link.
    if (const auto problem = passwords::employeePolicyProblem(next))
        throw ApiFailure(Status::BadRequest, *problem, QStringLiteral("weak_password"));

    const QString employeeId = columnText(*row, "employee_id");
    Transaction tx(ctx.db);
    // Marks every unused token of the employee as used, not only the one presented, so any other
    // mailed link also stops working.
    ctx.db.exec(QStringLiteral("UPDATE employee_reset_tokens SET used_utc = ? "
                               "WHERE employee_id = ? AND used_utc IS NULL"),
                {isoUtc(ctx.clock.now()), employeeId});
    EmployeeStore(ctx.db).setPassword(employeeId,
                                      passwords::hash(next, ctx.config.passwordIterations), false);
    // All sessions close, including any opened with the old password, so every device must sign in
    // again.
    ctx.sessions.revokeEmployeeSessions(employeeId);
    tx.commit();
    return http::json(QJsonObject{
        {QStringLiteral("message"),
         QStringLiteral("Your password has been reset. You can now sign in with your new "
                        "password.")}});
}

// Changes the signed-in employee's password. checkedNewPassword reads the body, checks it against
// the current hash and the employee policy, and returns the new password or throws. The
// must-change flag is cleared.
QHttpServerResponse changePassword(SimContext &ctx, ApiRequest &request)
{
    const EmployeePrincipal &principal = request.requireEmployee();
    const QJsonObject body = request.jsonBody();
    const QString next =
        checkedNewPassword(body, principal.employee.passwordHash, passwords::employeePolicyProblem);
    EmployeeStore store(ctx.db);
    Transaction tx(ctx.db);
    store.setPassword(principal.employee.id, passwords::hash(next, ctx.config.passwordIterations),
                      false);
    // Keeps the session that made this request and closes the others.
    ctx.sessions.revokeOtherEmployeeSessions(principal.employee.id, principal.sessionId);
    tx.commit();
    // Reads the row again, so the answer shows mustChangePassword cleared rather than the
    // principal's earlier copy.
    return http::json(store.byId(principal.employee.id)->toJson());
}

} // namespace

// Creates a random token and stores only its hash, expiring at now plus resetTokenLifetimeSeconds.
// It then mails a link with the raw token. Earlier tokens are left alone, so several links can be
// valid at once until one is used.
void mailResetLink(SimContext &ctx, const Employee &employee)
{
    const QString token = crypto::randomToken();
    const QDateTime now = ctx.clock.now();
    ctx.db.exec(QStringLiteral("INSERT INTO employee_reset_tokens (token_hash, employee_id, "
                               "created_utc, expires_utc) VALUES (?, ?, ?, ?)"),
                {crypto::sha256Hex(token), employee.id, isoUtc(now),
                 isoUtc(now.addSecs(ctx.config.resetTokenLifetimeSeconds))});

    // The workspace's address: the console's own address with "/employee" at the end.
    QUrl link = ctx.config.consoleReturnUrl;
    QString path = link.path();
    // Trailing slashes are stripped before "/employee" is appended, so "/console/" becomes
    // "/console/employee" and "/" becomes "/employee", never with a double slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    link.setPath(path + QStringLiteral("/employee"));
    // setQuery replaces any query the configured URL had with the single reset parameter.
    link.setQuery(QUrlQuery{{QStringLiteral("reset"), token}});
    const QString linkText = link.toString(QUrl::FullyEncoded);
    // Minutes use integer division: 1800 seconds shows 30 and 90 shows 1. The link text also goes
    // as the last argument of send, apart from the body.
    ctx.outbox.send(employee.email, QStringLiteral("Reset your VeltraTeam password"),
                    QStringLiteral("Hello %1,\n\nA password reset was asked for your "
                                   "employee account. Open this link within %2 minutes to choose "
                                   "a new one:\n%3\n\nReset token: %4\n\nIf it was not you, "
                                   "ignore this message.")
                        .arg(employee.displayName)
                        .arg(ctx.config.resetTokenLifetimeSeconds / 60)
                        .arg(linkText, token),
                    linkText);
}

// Registers four public auth routes, then the employee-only ones. Logout, the own record and the
// password change carry AllowedBeforePasswordChange; the unread count does not.
void installEmployeeAuthApi(Router &router, SimContext &ctx)
{
    router.add(Method::Post, QStringLiteral("/api/employee/auth/login"), Access::Public,
               [&ctx](ApiRequest &r) { return login(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/employee/auth/register"), Access::Public,
               [&ctx](ApiRequest &r) { return registerAccount(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/employee/auth/forgot-password"), Access::Public,
               [&ctx](ApiRequest &r) { return forgotPassword(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/employee/auth/reset-password"), Access::Public,
               [&ctx](ApiRequest &r) { return resetPassword(ctx, r); });
    router.add(
        Method::Post, QStringLiteral("/api/employee/logout"), Access::Employee,
        [&ctx](ApiRequest &r) { return logout(ctx, r); }, Router::AllowedBeforePasswordChange);
    router.add(
        Method::Get, QStringLiteral("/api/employee/me"), Access::Employee,
        [](ApiRequest &r) { return http::json(r.requireEmployee().employee.toJson()); },
        Router::AllowedBeforePasswordChange);
    router.add(
        Method::Post, QStringLiteral("/api/employee/change-password"), Access::Employee,
        [&ctx](ApiRequest &r) { return changePassword(ctx, r); },
        Router::AllowedBeforePasswordChange);
    // The administrators' replies the employee has not read yet (the workspace's badge).
    router.add(Method::Get, QStringLiteral("/api/employee/messages/unread"), Access::Employee,
               [&ctx](ApiRequest &r) {
                   // Counts only administrator messages with no read time in this employee's own
                   // conversation.
                   const int count = EmployeeStore(ctx.db).unreadFromAdministrators(
                       r.requireEmployee().employee.id);
                   return http::json(QJsonObject{{QStringLiteral("count"), count}});
               });
}

} // namespace sim

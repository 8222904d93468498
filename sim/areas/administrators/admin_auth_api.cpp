// Administrator sign-in: password and second factor, renewal cookie, sign-out, password change.

#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_trail.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/auth/passwords.h"
#include "core/auth/rate_limiter.h"
#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

namespace sim {

namespace {

using Status = http::Status;
using Access = Router::Access;
using Method = Router::Method;

// Answers 429 with a Retry-After header giving the limiter's wait in seconds.
ApiFailure tooManyAttempts(int retryAfterSeconds)
{
    return ApiFailure(Status::TooManyRequests,
                      QStringLiteral("Too many attempts. Please wait a minute and try again."),
                      QStringLiteral("too_many_attempts"))
        .withHeader("Retry-After", QByteArray::number(retryAfterSeconds));
}

// Unknown addresses and wrong passwords get the same answer, so the response does not tell them
// apart.
ApiFailure invalidCredentials()
{
    return ApiFailure(Status::Unauthorized, QStringLiteral("Invalid email or password."),
                      QStringLiteral("invalid_credentials"));
}

// Only the access token goes in the body. The refresh token travels in the cookie that login and
// refresh set.
QJsonObject tokenBody(const SessionService::AdminTokens &tokens)
{
    return {{QStringLiteral("accessToken"), tokens.accessToken},
            {QStringLiteral("tokenType"), QStringLiteral("Bearer")},
            {QStringLiteral("expiresUtc"), isoUtc(tokens.accessExpiresUtc)}};
}

QHttpServerResponse login(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QString email = jsonString(body, QStringLiteral("email")).trimmed();
    const QString password = jsonString(body, QStringLiteral("password"));
    const QString code = jsonString(body, QStringLiteral("totpCode")).trimmed();
    // Both fields are required. The email is trimmed but the password is not, so spaces in a
    // password are kept.
    if (email.isEmpty() || password.isEmpty())
        throw ApiFailure(Status::BadRequest, QStringLiteral("Enter your email and password."),
                         QStringLiteral("validation_failed"));

    // The limiter key is the lowercased email, so case variants of one address share one failure
    // count.
    const QString limitKey = email.toLower();
    // A non-zero wait means this key is blocked for now. The check comes before any lookup or
    // password check.
    if (const int wait = ctx.adminSignIns.retryAfter(limitKey, ctx.clock.nowSeconds()))
        throw tooManyAttempts(wait);

    AdministratorStore store(ctx.db);
    const auto administrator = store.byEmail(email);
    // Only failures against an existing account count: the shared sign-in screen tries every
    // employee's address here first, and that must not lock employees out.
    if (!administrator)
        throw invalidCredentials();
    // Only a wrong password or a wrong code adds a failure to the limiter. Refusals for a disabled
    // or locked account do not.
    if (!passwords::verify(password, administrator->passwordHash)) {
        ctx.adminSignIns.recordFailure(limitKey, ctx.clock.nowSeconds());
        recordAudit(ctx, request, audit::adminLoginFailed, administrator->id, audit::failed,
                    QStringLiteral("wrong password"));
        throw invalidCredentials();
    }
    // Account status is only checked after the password has matched, so the state of an account is
    // revealed only to someone who knows its password.
    if (!administrator->isActive())
        recordAudit(ctx, request, audit::adminLoginFailed, administrator->id, audit::denied,
                    QStringLiteral("account %1").arg(administrator->status.toLower()));
    if (administrator->status == QLatin1String("Disabled"))
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("This account has been disabled. Contact a super "
                                        "administrator."),
                         QStringLiteral("account_disabled"));
    if (administrator->status == QLatin1String("Locked"))
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("This account is locked. Contact a super administrator."),
                         QStringLiteral("account_locked"));
    // With a second factor enabled, a missing code returns mfaRequired without a session and
    // without counting a failure. The client is expected to send the same request again with
    // totpCode.
    if (administrator->totpEnabled) {
        if (code.isEmpty())
            return http::json(QJsonObject{{QStringLiteral("mfaRequired"), true}});
        if (!acceptSecondFactor(ctx, *administrator, code)) {
            ctx.adminSignIns.recordFailure(limitKey, ctx.clock.nowSeconds());
            recordAudit(ctx, request, audit::adminLoginFailed, administrator->id, audit::failed,
                        QStringLiteral("wrong second-factor code"));
            throw ApiFailure(Status::Unauthorized, QStringLiteral("That code is not correct."),
                             QStringLiteral("invalid_mfa_code"));
        }
    }

    // A full success clears the limiter count for this address.
    ctx.adminSignIns.reset(limitKey);
    store.recordSignIn(administrator->id, ctx.clock.now());
    // The session is opened with "password" as its method.
    const auto tokens = ctx.sessions.openAdminSession(*administrator, QStringLiteral("password"));
    recordAudit(ctx, request, audit::adminLoginSucceeded, administrator->id, audit::success,
                administrator->totpEnabled ? QStringLiteral("password and second factor")
                                           : QStringLiteral("password"));
    qCInfo(lcSim).noquote() << "administrator signed in:" << administrator->email;
    QJsonObject answer = tokenBody(tokens);
    // These flags are sent alongside the tokens; whatever the account must do next (change its
    // password, enrol a second factor) is left to the client and the router.
    answer.insert(QStringLiteral("passwordChangeRequired"), administrator->passwordChangeRequired);
    answer.insert(QStringLiteral("mfaEnrollmentRequired"), administrator->mfaEnrollmentRequired());
    QHttpServerResponse response = http::json(answer);
    // The cookie value is built by the session service from the new refresh token.
    response.addHeader("Set-Cookie", ctx.sessions.refreshCookie(tokens.refreshToken));
    return response;
}

QHttpServerResponse refresh(SimContext &ctx, ApiRequest &request)
{
    // The renewal is driven only by the refresh cookie; no bearer token is needed.
    const auto tokens =
        ctx.sessions.renewAdminSession(request.cookie(SessionService::refreshCookieName));
    // A refused renewal also clears the cookie, so the browser stops sending a refresh token the
    // server no longer accepts.
    if (!tokens) {
        QHttpServerResponse response = http::error(
            Status::Unauthorized, QStringLiteral("Your session has expired. Please sign in again."),
            QStringLiteral("session_expired"));
        response.addHeader("Set-Cookie", SessionService::clearedRefreshCookie());
        return response;
    }
    QHttpServerResponse response = http::json(tokenBody(*tokens));
    // A successful renewal replaces the cookie with the refresh token that renewAdminSession
    // returned.
    response.addHeader("Set-Cookie", ctx.sessions.refreshCookie(tokens->refreshToken));
    return response;
}

// Ends the session named by the cookie and, when the bearer token is still good, its session
// too; answers the same whatever was found, so a repeated sign-out is harmless.
QHttpServerResponse logout(SimContext &ctx, ApiRequest &request)
{
    // Empty when the cookie names no live session.
    QString actorId = ctx.sessions.revokeAdminSessionByRefreshToken(
        request.cookie(SessionService::refreshCookieName));
    const QByteArray authorization = request.header("authorization");
    if (!authorization.isEmpty()) {
        try {
            // A failed bearer check is caught below, so an expired token does not turn sign-out
            // into an error.
            const AdminPrincipal principal = ctx.sessions.authenticateAdministrator(authorization);
            ctx.sessions.revokeAdminSession(principal.sessionId);
            // The bearer token's administrator takes precedence as the actor recorded in the audit
            // event.
            actorId = principal.administrator.id;
        } catch (const ApiFailure &) {
            // Expired or unknown token: nothing more to end.
        }
    }
    // Only a sign-out that ended something is an event; a repeated one is not.
    if (!actorId.isEmpty())
        recordAudit(ctx, request, audit::adminLogout, actorId, audit::success);
    QHttpServerResponse response = http::noContent();
    response.addHeader("Set-Cookie", SessionService::clearedRefreshCookie());
    return response;
}

QHttpServerResponse changePassword(SimContext &ctx, ApiRequest &request)
{
    // The current session must be valid. The current password itself is checked inside
    // checkedNewPassword.
    const AdminPrincipal &principal = request.requireAdmin();
    const QJsonObject body = request.jsonBody();
    QString next;
    try {
        next = checkedNewPassword(body, principal.administrator.passwordHash,
                                  passwords::administratorPolicyProblem);
    } catch (const ApiFailure &failure) {
        // A wrong current password is the only validation failure written to the audit trail.
        // Every failure is rethrown as it was.
        if (failure.code() == QLatin1String("invalid_current_password"))
            recordAudit(ctx, request, audit::passwordChanged, principal.administrator.id,
                        audit::failed, QStringLiteral("wrong current password"));
        throw;
    }
    // The password change, the ending of the other sessions and the audit record are committed
    // together. A throw before commit leaves none of them in place.
    Transaction tx(ctx.db);
    // The false flag means no change is required at the next sign-in; resetPassword passes true
    // for that.
    AdministratorStore(ctx.db).setPassword(
        principal.administrator.id, passwords::hash(next, ctx.config.passwordIterations), false);
    // Sessions other than the caller's are ended, so the caller stays signed in.
    ctx.sessions.revokeOtherAdminSessions(principal.administrator.id, principal.sessionId);
    recordAudit(ctx, request, audit::passwordChanged, principal.administrator.id, audit::success);
    tx.commit();
    qCInfo(lcSim).noquote() << "administrator changed password:" << principal.administrator.email;
    return http::noContent();
}

} // namespace

void installAdminAuthApi(Router &router, SimContext &ctx)
{
    // The sign-in, renewal and sign-out routes are Public because their callers have no valid
    // access token yet, or no longer have one.
    router.add(Method::Post, QStringLiteral("/api/auth/login"), Access::Public,
               [&ctx](ApiRequest &r) { return login(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/auth/refresh"), Access::Public,
               [&ctx](ApiRequest &r) { return refresh(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/auth/logout"), Access::Public,
               [&ctx](ApiRequest &r) { return logout(ctx, r); });
    // Marked AllowedWhileGated, like the own-record route, because a sign-in can answer
    // passwordChangeRequired and this is the route that sets that flag back to false.
    router.add(
        Method::Post, QStringLiteral("/api/auth/change-password"), Access::Administrator,
        [&ctx](ApiRequest &r) { return changePassword(ctx, r); }, Router::AllowedWhileGated);
}

} // namespace sim

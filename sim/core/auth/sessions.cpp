/*
 * Opens, renews, checks and ends sign-in sessions for administrators and employees. Each session
 * is a row in admin_sessions or employee_sessions, and every JWT access token names its row in the
 * `sid` claim. Administrator sessions also get a random refresh token whose SHA-256 hex is stored;
 * renewal finds the row by that hash, swaps in a new token and moves the expiry forward.
 * Authentication verifies the bearer JWT and checks the role claim. It then requires the named row
 * to be unrevoked and the account still usable, so revoking a row stops its access tokens before
 * their exp. Failures are thrown as 401 ApiFailure values with a WWW-Authenticate header.
 */
#include "core/auth/sessions.h"

#include "core/auth/crypto.h"
#include "core/auth/jwt.h"
#include "core/db/database.h"
#include "core/http/api_failure.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"

#include <QTimeZone>
#include <QUuid>

namespace sim {

namespace {

constexpr auto issuer = "veltrateam-sim";

QString newId()
{
    // Session ids are random UUIDs in the 36-character form without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

ApiFailure unauthorized(const QString &message, const QString &code)
{
    // error="invalid_token" marks a token that was presented and refused; a missing or unusable
    // header in verifiedClaims gets a bare "Bearer" challenge instead.
    return ApiFailure(ApiFailure::Status::Unauthorized, message, code)
        .withHeader("WWW-Authenticate", "Bearer error=\"invalid_token\"");
}

ApiFailure sessionEnded()
{
    return unauthorized(QStringLiteral("Your session has ended. Please sign in again."),
                        QStringLiteral("session_revoked"));
}

} // namespace

SessionService::SessionService(Database &db, const SimClock &clock, const SimConfig &config,
                               const JwtCodec &jwt)
    : m_db(db)
    , m_clock(clock)
    , m_config(config)
    , m_jwt(jwt)
{}

QString SessionService::adminAccessToken(const Administrator &administrator,
                                         const QString &sessionId, QDateTime *expires) const
{
    // iat and exp are whole seconds from m_clock. For example, with a lifetime of 900 and now at
    // 1000, exp is 1900. `expires` is written through unconditionally and must not be null.
    const qint64 now = m_clock.nowSeconds();
    const qint64 exp = now + m_config.accessTokenLifetimeSeconds;
    *expires = QDateTime::fromSecsSinceEpoch(exp, Qt::UTC);
    return m_jwt.sign({
        {QStringLiteral("iss"), QLatin1String(issuer)},
        {QStringLiteral("sub"), administrator.id},
        {QStringLiteral("role"), administrator.role},
        {QStringLiteral("email"), administrator.email},
        {QStringLiteral("name"), administrator.displayName},
        {QStringLiteral("sid"), sessionId},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), exp},
    });
}

SessionService::AdminTokens SessionService::openAdminSession(const Administrator &administrator,
                                                             const QString &source)
{
    AdminTokens tokens;
    tokens.sessionId = newId();
    // Only the hash of the refresh token reaches the database; the plain token exists only in the
    // returned struct.
    tokens.refreshToken = crypto::randomToken();
    const QDateTime now = m_clock.now();
    // The row's expiry starts at refreshLifetimeSeconds from now, independent of the shorter-lived
    // access token.
    m_db.exec(QStringLiteral("INSERT INTO admin_sessions (id, administrator_id, refresh_hash, "
                             "source, created_utc, expires_utc) VALUES (?, ?, ?, ?, ?, ?)"),
              {tokens.sessionId, administrator.id, crypto::sha256Hex(tokens.refreshToken), source,
               isoUtc(now), isoUtc(now.addSecs(m_config.refreshLifetimeSeconds))});
    tokens.accessToken =
        adminAccessToken(administrator, tokens.sessionId, &tokens.accessExpiresUtc);
    return tokens;
}

std::optional<SessionService::AdminTokens>
SessionService::renewAdminSession(const QString &refreshToken)
{
    if (refreshToken.isEmpty())
        return std::nullopt;
    const QDateTime now = m_clock.now();
    // The row is found by the hash of the presented token. A token already replaced by an earlier
    // renewal, a revoked row or a row whose expires_utc is not after now finds nothing.
    const auto row = m_db.one(QStringLiteral("SELECT id, administrator_id FROM admin_sessions "
                                             "WHERE refresh_hash = ? AND revoked_utc IS NULL "
                                             "AND expires_utc > ?"),
                              {crypto::sha256Hex(refreshToken), isoUtc(now)});
    if (!row)
        return std::nullopt;
    const QString sessionId = columnText(*row, "id");
    const auto administrator = AdministratorStore(m_db).byId(columnText(*row, "administrator_id"));
    // A missing or inactive account revokes the whole session, not just this one renewal, so later
    // attempts with the same token also fail.
    if (!administrator || !administrator->isActive()) {
        revokeAdminSession(sessionId);
        return std::nullopt;
    }
    AdminTokens tokens;
    tokens.sessionId = sessionId;
    // The new hash overwrites the old one in the same row, so the previous refresh token stops
    // matching at once.
    tokens.refreshToken = crypto::randomToken();
    // Sliding: each renewal extends the session by the full refresh lifetime.
    m_db.exec(QStringLiteral("UPDATE admin_sessions SET refresh_hash = ?, refreshed_utc = ?, "
                             "expires_utc = ? WHERE id = ?"),
              {crypto::sha256Hex(tokens.refreshToken), isoUtc(now),
               isoUtc(now.addSecs(m_config.refreshLifetimeSeconds)), sessionId});
    tokens.accessToken = adminAccessToken(*administrator, sessionId, &tokens.accessExpiresUtc);
    return tokens;
}

void SessionService::revokeAdminSession(const QString &sessionId)
{
    // The revoked_utc IS NULL guard keeps the first revocation time; revoking an ended session
    // again changes nothing.
    m_db.exec(QStringLiteral("UPDATE admin_sessions SET revoked_utc = ? "
                             "WHERE id = ? AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), sessionId});
}

QString SessionService::revokeAdminSessionByRefreshToken(const QString &refreshToken)
{
    // An empty token skips the lookup and yields a null string, the same answer as an unknown
    // token.
    if (refreshToken.isEmpty())
        return {};
    const QString hash = crypto::sha256Hex(refreshToken);
    // The owner is read first because the UPDATE cannot report whose session it ended. Expiry is
    // not checked here, so an expired but unrevoked session is still marked revoked and its
    // administrator returned.
    const auto row = m_db.one(QStringLiteral("SELECT administrator_id FROM admin_sessions "
                                             "WHERE refresh_hash = ? AND revoked_utc IS NULL"),
                              {hash});
    if (!row)
        return {};
    m_db.exec(QStringLiteral("UPDATE admin_sessions SET revoked_utc = ? "
                             "WHERE refresh_hash = ? AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), hash});
    return columnText(*row, "administrator_id");
}

void SessionService::revokeAdminSessions(const QString &administratorId)
{
    m_db.exec(QStringLiteral("UPDATE admin_sessions SET revoked_utc = ? WHERE administrator_id = ? "
                             "AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), administratorId});
}

void SessionService::revokeOtherAdminSessions(const QString &administratorId,
                                              const QString &keepSessionId)
{
    // id <> ? lets the kept session survive while every other live session of that administrator
    // is marked revoked.
    m_db.exec(QStringLiteral("UPDATE admin_sessions SET revoked_utc = ? WHERE administrator_id = ? "
                             "AND id <> ? AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), administratorId, keepSessionId});
}

// Employee sessions have no refresh token. The row's expires_utc matches the JWT's exp, and
// authenticateEmployee checks only revocation, so expiry rests on the exp claim alone.
SessionService::EmployeeToken SessionService::openEmployeeSession(const Employee &employee)
{
    EmployeeToken token;
    token.sessionId = newId();
    const qint64 now = m_clock.nowSeconds();
    const qint64 exp = now + m_config.employeeTokenLifetimeSeconds;
    // Derived from the same seconds value as exp, so the stored expiry and the token's exp name
    // the same instant.
    token.expiresUtc = QDateTime::fromSecsSinceEpoch(exp, Qt::UTC);
    m_db.exec(QStringLiteral("INSERT INTO employee_sessions (id, employee_id, created_utc, "
                             "expires_utc) VALUES (?, ?, ?, ?)"),
              {token.sessionId, employee.id, isoUtc(m_clock.now()), isoUtc(token.expiresUtc)});
    token.accessToken = m_jwt.sign({
        {QStringLiteral("iss"), QLatin1String(issuer)},
        {QStringLiteral("sub"), employee.id},
        {QStringLiteral("role"), employeeRole},
        {QStringLiteral("email"), employee.email},
        {QStringLiteral("name"), employee.displayName},
        {QStringLiteral("sid"), token.sessionId},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), exp},
    });
    return token;
}

void SessionService::revokeEmployeeSession(const QString &sessionId)
{
    m_db.exec(QStringLiteral("UPDATE employee_sessions SET revoked_utc = ? "
                             "WHERE id = ? AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), sessionId});
}

void SessionService::revokeEmployeeSessions(const QString &employeeId)
{
    m_db.exec(QStringLiteral("UPDATE employee_sessions SET revoked_utc = ? WHERE employee_id = ? "
                             "AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), employeeId});
}

void SessionService::revokeOtherEmployeeSessions(const QString &employeeId,
                                                 const QString &keepSessionId)
{
    m_db.exec(QStringLiteral("UPDATE employee_sessions SET revoked_utc = ? WHERE employee_id = ? "
                             "AND id <> ? AND revoked_utc IS NULL"),
              {isoUtc(m_clock.now()), employeeId, keepSessionId});
}

QJsonObject SessionService::verifiedClaims(const QByteArray &authorization) const
{
    // The scheme is compared without regard to case, so "Bearer", "bearer" and "BEARER" all pass.
    // After trimming, "Bearer " alone becomes 6 bytes, no longer than the 7-byte scheme, and is
    // refused as missing.
    const QByteArray scheme = "bearer ";
    const QByteArray value = authorization.trimmed();
    if (value.size() <= scheme.size() ||
        value.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
        throw ApiFailure(ApiFailure::Status::Unauthorized, QStringLiteral("Sign in to continue."),
                         QStringLiteral("unauthorized"))
            .withHeader("WWW-Authenticate", "Bearer");
    // Trimmed again so extra spaces between the scheme and the token do not end up in the token.
    const QString token = QString::fromLatin1(value.mid(scheme.size()).trimmed());
    const JwtCodec::Verified verified = m_jwt.verify(token, m_clock.nowSeconds());
    // Only an expired token gets its own code, token_expired; malformed and wrongly signed tokens
    // leave the switch and share invalid_token.
    switch (verified.check) {
    case JwtCodec::Check::Valid:
        return verified.claims;
    case JwtCodec::Check::Expired:
        throw unauthorized(QStringLiteral("Your access token has expired."),
                           QStringLiteral("token_expired"));
    case JwtCodec::Check::Malformed:
    case JwtCodec::Check::BadSignature:
        break;
    }
    throw unauthorized(QStringLiteral("The access token is not valid."),
                       QStringLiteral("invalid_token"));
}

AdminPrincipal SessionService::authenticateAdministrator(const QByteArray &authorization)
{
    const QJsonObject claims = verifiedClaims(authorization);
    // A validly signed token whose role claim is not an administrator role is refused here with
    // the same invalid_token failure.
    if (!roles::isAdministratorRole(claims.value(QStringLiteral("role")).toString()))
        throw unauthorized(QStringLiteral("The access token is not valid."),
                           QStringLiteral("invalid_token"));
    const QString sessionId = claims.value(QStringLiteral("sid")).toString();
    // The session must also belong to the token's sub, be unrevoked and be unexpired, so
    // revocation takes effect on the next request rather than at the token's exp.
    const auto live = m_db.one(
        QStringLiteral("SELECT 1 FROM admin_sessions WHERE id = ? "
                       "AND administrator_id = ? AND revoked_utc IS NULL "
                       "AND expires_utc > ?"),
        {sessionId, claims.value(QStringLiteral("sub")).toString(), isoUtc(m_clock.now())});
    if (!live)
        throw sessionEnded();
    // The account is reloaded on every request. Deactivation therefore cuts off access at once,
    // and the principal carries current data rather than the token's name and email claims.
    auto administrator =
        AdministratorStore(m_db).byId(claims.value(QStringLiteral("sub")).toString());
    if (!administrator || !administrator->isActive())
        throw sessionEnded();
    return {std::move(*administrator), sessionId};
}

EmployeePrincipal SessionService::authenticateEmployee(const QByteArray &authorization)
{
    const QJsonObject claims = verifiedClaims(authorization);
    // Only the exact role string employeeRole passes.
    if (claims.value(QStringLiteral("role")).toString() != employeeRole)
        throw unauthorized(QStringLiteral("The access token is not valid."),
                           QStringLiteral("invalid_token"));
    const QString sessionId = claims.value(QStringLiteral("sid")).toString();
    const QString employeeId = claims.value(QStringLiteral("sub")).toString();
    const auto live = m_db.one(QStringLiteral("SELECT 1 FROM employee_sessions WHERE id = ? "
                                              "AND employee_id = ? AND revoked_utc IS NULL"),
                               {sessionId, employeeId});
    if (!live)
        throw sessionEnded();
    auto employee = EmployeeStore(m_db).byId(employeeId);
    // Any status other than active ends access, even though the session row stays unrevoked.
    if (!employee || employee->status != employee_status::active)
        throw sessionEnded();
    return {std::move(*employee), sessionId};
}

// Max-Age equals the refresh lifetime given to the row. Path limits the cookie to requests under
// /api/auth, and HttpOnly keeps page scripts from reading it.
QByteArray SessionService::refreshCookie(const QString &refreshToken) const
{
    // Plain HTTP on loopback, so no Secure attribute.
    return QByteArray(refreshCookieName.data()) + '=' + refreshToken.toLatin1() +
           "; Path=" + refreshCookiePath.data() +
           "; Max-Age=" + QByteArray::number(m_config.refreshLifetimeSeconds) +
           "; HttpOnly; SameSite=Lax";
}

QByteArray SessionService::clearedRefreshCookie()
{
    // The name, path and attributes match refreshCookie, with an empty value and Max-Age=0, so the
    // browser deletes that same cookie; a different Path would leave the original in place.
    return QByteArray(refreshCookieName.data()) + "=; Path=" + refreshCookiePath.data() +
           "; Max-Age=0; HttpOnly; SameSite=Lax";
}

} // namespace sim

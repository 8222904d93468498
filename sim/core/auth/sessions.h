#pragma once

#include "core/auth/principal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace sim {

class Database;
class JwtCodec;
class SimClock;
struct SimConfig;

// Sign-in sessions and the tokens that carry them.
//
// An administrator session lives in admin_sessions. It is renewed with a refresh token that
// travels only in an HttpOnly cookie and is replaced on every renewal; the database keeps its
// hash. Access tokens are short-lived JWTs that name the session (`sid`), so ending the
// session also ends its access tokens. Employee sessions have access tokens only.
class SessionService
{
public:
    static constexpr QLatin1String refreshCookieName{"vt_refresh"};
    static constexpr QLatin1String refreshCookiePath{"/api/auth"};
    static constexpr QLatin1String employeeRole{"Employee"};

    struct AdminTokens
    {
        QString sessionId;
        QString accessToken;
        QDateTime accessExpiresUtc;
        QString refreshToken;
    };

    struct EmployeeToken
    {
        QString sessionId;
        QString accessToken;
        QDateTime expiresUtc;
    };

    SessionService(Database &db, const SimClock &clock, const SimConfig &config,
                   const JwtCodec &jwt);

    // `source` records how the session began ("password", "sso").
    AdminTokens openAdminSession(const Administrator &administrator, const QString &source);
    // A new access token and a new refresh token for a live session; the old refresh token
    // stops working. Nothing when the token is unknown, used up, expired or revoked, or the
    // account can no longer sign in.
    std::optional<AdminTokens> renewAdminSession(const QString &refreshToken);
    void revokeAdminSession(const QString &sessionId);
    // Answers the administrator whose live session it ended; null when none.
    QString revokeAdminSessionByRefreshToken(const QString &refreshToken);
    // Ends every session of the administrator: its access tokens and its renewal stop working.
    void revokeAdminSessions(const QString &administratorId);
    // Ends every session of the administrator except `keepSessionId`.
    void revokeOtherAdminSessions(const QString &administratorId, const QString &keepSessionId);

    EmployeeToken openEmployeeSession(const Employee &employee);
    void revokeEmployeeSession(const QString &sessionId);
    void revokeEmployeeSessions(const QString &employeeId);
    void revokeOtherEmployeeSessions(const QString &employeeId, const QString &keepSessionId);

    // Check an "Authorization: Bearer …" header; throw a 401 ApiFailure when it does not
    // name a live session of an account that may sign in.
    AdminPrincipal authenticateAdministrator(const QByteArray &authorization);
    EmployeePrincipal authenticateEmployee(const QByteArray &authorization);

    // Set-Cookie values for the refresh cookie.
    QByteArray refreshCookie(const QString &refreshToken) const;
    static QByteArray clearedRefreshCookie();

private:
    QString adminAccessToken(const Administrator &administrator, const QString &sessionId,
                             QDateTime *expires) const;
    QJsonObject verifiedClaims(const QByteArray &authorization) const;

    Database &m_db;
    const SimClock &m_clock;
    const SimConfig &m_config;
    const JwtCodec &m_jwt;
};

} // namespace sim

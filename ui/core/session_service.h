#pragma once

#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_keeper.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkCookie;

// A single-sign-on connection as the sign-in screen lists it.
struct SsoConnection
{
    QString id;
    QString displayName;

    bool operator==(const SsoConnection &) const = default;
};

// What an employee sends to register with a workstation code.
struct EmployeeRegistration
{
    QString email;
    QString password;
    QString displayName;
    QString vmCode;
    std::optional<QString> jobTitle; // left out of the request when absent or empty
};

// How the shared sign-in ended.
enum class SignInOutcome {
    MfaRequired,   // "mfa-required": the administrator must enter an authenticator code
    Administrator, // "admin": an administrator session is held
    Employee,      // "employee": an employee token is held
};
QString signInOutcomeName(SignInOutcome outcome);

// Sign-in, the two kinds of session and the calls around them. Administrator sessions are an
// access token in memory plus the renewal cookie in the client's jar (and, with a keeper, in
// the credential store, so that they outlive the process); employee sessions are the employee
// token alone. The session flag and the remembered e-mail live in the local store.
// Failures are thrown as ApiError or UserError with the text to show.
class SessionService
{
public:
    static const QString hadSessionKey;       // "veltrapro.hadSession"
    static const QString rememberedEmailKey;  // "vt-remembered-email"
    static const QString tooManyAttemptsText; // the 429 fallback of both sign-ins

    SessionService(ApiClient &client, LocalStore &store);

    // The process's service, on the process's API client (Services::instance()) and
    // LocalStore::instance().
    static SessionService &instance();

    ApiClient &client() const { return m_client; }
    LocalStore &store() const { return m_store; }

    // Keeps the renewal cookie in a credential store alongside the session flag: kept when the
    // flag is set, removed when it is removed, put back into the jar by the restore. Without
    // one (or when it is gone) a session lasts as long as the process.
    void setSessionKeeper(SessionKeeper *keeper) { m_keeper = keeper; }
    SessionKeeper *sessionKeeper() const { return m_keeper; }

    // POST /api/auth/login. Answers nothing when a second factor is required (nothing is held
    // then); otherwise holds the access token, sets the session flag and answers the body.
    // An empty or absent code is sent as null.
    [[nodiscard]] QCoro::Task<std::optional<QJsonObject>>
    signInAdministrator(QString email, QString password, std::optional<QString> code);

    // POST /api/employee/auth/login. Holds the employee token and answers the employee's record.
    [[nodiscard]] QCoro::Task<QJsonObject> signInEmployee(QString email, QString password);

    // The sign-in screen's one call: the administrator first, then (unless the administrator
    // attempt was refused with 429) the employee with the same e-mail and password.
    [[nodiscard]] QCoro::Task<SignInOutcome> signInAnyAccount(QString email, QString password,
                                                              std::optional<QString> code);

    // Waits for the service's answer to the logout, whatever it is, then ends the local session
    // (token and flag). A logout that gets no answer at all ends the local session too.
    [[nodiscard]] QCoro::Task<> signOutAdministrator();

    // Sends the employee logout without waiting and drops the employee token at once.
    void signOutEmployee();

    [[nodiscard]] QCoro::Task<> changeAdministratorPassword(QString currentPassword,
                                                            QString newPassword);

    // The signed-in administrator's own record.
    [[nodiscard]] QCoro::Task<QJsonObject> loadAdministratorRecord();

    // The employee's own record (also how a held employee token is checked). A refusal is
    // thrown as ApiError, so that a 401 or 403 can be told from a failure to reach the service.
    [[nodiscard]] QCoro::Task<QJsonObject> loadEmployeeRecord();

    // Employee self-service calls that need no session. Each answers the service's `message`
    // (empty when it sent none).
    [[nodiscard]] QCoro::Task<QString> requestEmployeePasswordReset(QString email);
    [[nodiscard]] QCoro::Task<QString> registerEmployee(EmployeeRegistration registration);
    [[nodiscard]] QCoro::Task<QString> resetEmployeePassword(QString token, QString newPassword);

    // The connections offered on the sign-in screen; any failure answers an empty list.
    [[nodiscard]] QCoro::Task<QList<SsoConnection>> listSsoConnections();

    // Starts a sign-on and answers the identity provider's address (always http or https).
    [[nodiscard]] QCoro::Task<QUrl> startSso(QString connectionId);

    // Restores an administrator session at start: nothing is asked unless the session flag is
    // set; then the kept renewal cookie is put back into the jar (when there is a keeper) and
    // the own record is loaded (renewing from the cookie). Answers the record, or
    // nothing after removing the flag. A request that gets no answer removes the flag too and
    // rethrows, so the caller can say why.
    [[nodiscard]] QCoro::Task<std::optional<QJsonObject>> restoreAdministratorSession();

    // Claims of the held administrator token.
    std::optional<QString> currentRole() const;
    std::optional<QString> currentAdministratorId() const;

    // The session flag. Setting it keeps the renewal cookie, removing it removes the kept one.
    bool hadSession() const;
    void markHadSession();
    void clearHadSession();

    // The remembered e-mail: empty when none. Stored trimmed.
    QString rememberedEmail() const;
    void rememberEmail(const QString &email);
    void forgetRememberedEmail();

    // Takes a cookie that an embedded browser received into the client's jar when it belongs
    // to the service's host (the renewal cookie set at the end of a single sign-on). Answers
    // whether it was taken.
    bool adoptBrowserCookie(const QNetworkCookie &cookie);

private:
    ApiClient &m_client;
    LocalStore &m_store;
    QPointer<SessionKeeper> m_keeper;
};

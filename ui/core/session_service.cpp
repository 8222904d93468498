/*
 * Implements the sign-in, sign-out and account calls on one ApiClient and one LocalStore. A call
 * that needs no session goes through send() with one of the fixed RequestTraits below. A call made
 * on a held token goes through apiFetch or employeeFetch. A failing answer is turned into a thrown
 * error carrying a fallback text of its own. Administrator sign-in sets the access token, then the
 * session flag through markHadSession, and restoreAdministratorSession later depends on that flag;
 * clearHadSession removes it and also tells the keeper. adoptBrowserCookie fills the client's jar
 * that the renewal reads.
 */
#include "core/session_service.h"

#include "core/services.h"
#include "core/token_claims.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace {

// Fallback texts, one per kind of call, handed to toApiError, requireSuccess or UserError so that
// a failure names the step that failed.
const QString invalidCredentials = QStringLiteral("Invalid email or password.");
const QString employeeSignInFailed = QStringLiteral("Sign in failed.");
const QString ssoStartFailed = QStringLiteral("Could not start single sign-on.");
const QString resetRequestFailed = QStringLiteral("Could not start a password reset.");
const QString registrationFailed = QStringLiteral("Registration failed.");
const QString resetFailed = QStringLiteral("Could not reset your password.");
const QString passwordChangeFailed = QStringLiteral("Could not change password.");
const QString accountLoadFailed = QStringLiteral("Failed to load your account.");
const QString profileLoadFailed = QStringLiteral("Failed to load your profile.");

// JSON keys read from more than one answer: the token of both sign-ins and the message of the
// self-service calls.
const QString accessTokenKey = QStringLiteral("accessToken");
const QString messageKey = QStringLiteral("message");

// Sign-in and single sign-on go straight to the service, each dressed as the service expects.
constexpr RequestTraits adminSignInTraits{
    .clientHeader = true, .cookies = true, .bearer = BearerToken::None};
// Differs from the administrator traits only in leaving cookies out.
constexpr RequestTraits employeeSignInTraits{
    .clientHeader = true, .cookies = false, .bearer = BearerToken::None};
// Single sign-on sends cookies but not the client header.
constexpr RequestTraits ssoTraits{
    .clientHeader = false, .cookies = true, .bearer = BearerToken::None};
// Used by register, forgot-password and reset-password: no client header, no cookies, no token,
// since none of them needs a session.
constexpr RequestTraits employeeSelfServiceTraits{
    .clientHeader = false, .cookies = false, .bearer = BearerToken::None};

// Only status 429 changes the text. For the administrator, a 429 gives tooManyAttemptsText and a
// 401 gives invalidCredentials.
QString signInFallback(const ApiResponse &response, const QString &otherwise)
{
    return response.status == 429 ? SessionService::tooManyAttemptsText : otherwise;
}

// The body's JSON object; an empty object when the body is not one.
QJsonObject bodyObject(const ApiResponse &response)
{
    return QJsonDocument::fromJson(response.body).object();
}

QString messageOf(const ApiResponse &response)
{
    // Empty when the body is not an object, or when it has no string under `message`.
    return bodyObject(response).value(messageKey).toString();
}

// Every call here that carries a body is a JSON POST built through this helper.
RequestOptions post(const QJsonObject &body)
{
    return RequestOptions::json(QByteArrayLiteral("POST"), body);
}

} // namespace

// Storage keys in LocalStore; renaming either one loses what earlier runs stored under the old
// name.
const QString SessionService::hadSessionKey = QStringLiteral("veltrapro.hadSession");
const QString SessionService::rememberedEmailKey = QStringLiteral("vt-remembered-email");
const QString SessionService::tooManyAttemptsText =
    QStringLiteral("Too many attempts. Please wait a minute and try again.");

QString signInOutcomeName(SignInOutcome outcome)
{
    // Every enumerator returns inside the switch, so the empty string below is only reached for a
    // value outside the enum.
    switch (outcome) {
    case SignInOutcome::MfaRequired:
        return QStringLiteral("mfa-required");
    case SignInOutcome::Administrator:
        return QStringLiteral("admin");
    case SignInOutcome::Employee:
        return QStringLiteral("employee");
    }
    return {};
}

SessionService::SessionService(ApiClient &client, LocalStore &store)
    : m_client(client)
    , m_store(store)
{}

SessionService &SessionService::instance()
{
    // Function-local static: it is built on the first call, which dereferences
    // Services::instance()->api(), so that client must exist by then. Later calls return the same
    // object.
    static SessionService service(*Services::instance()->api(), LocalStore::instance());
    return service;
}

QCoro::Task<std::optional<QJsonObject>>
SessionService::signInAdministrator(QString email, QString password, std::optional<QString> code)
{
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    // totpCode is always sent: the entered code, or JSON null for both nullopt and "", so an empty
    // code field counts as no code.
    body.insert(QStringLiteral("totpCode"),
                code && !code->isEmpty() ? QJsonValue(*code) : QJsonValue(QJsonValue::Null));
    const RequestOptions options = post(body);
    const ApiResponse response =
        co_await m_client.send(QStringLiteral("/api/auth/login"), options, adminSignInTraits);
    // The status stays in the thrown error; signInAnyAccount reads a 429 from it to stop.
    if (!response.ok())
        throw toApiError(response, signInFallback(response, invalidCredentials));

    const QJsonObject answer = bodyObject(response);
    // Only the JSON boolean true counts. A string "true" or a missing field falls through to the
    // token check.
    if (answer.value(QStringLiteral("mfaRequired")) == QJsonValue(true))
        co_return std::nullopt;
    const QString token = answer.value(accessTokenKey).toString();
    // A success without a token would be a session that does not exist.
    if (token.isEmpty())
        throw UserError(invalidCredentials);
    // Token first, then the flag, which also lets a keeper keep the renewal cookie. The MFA return
    // above comes before both, so nothing is held in that case.
    m_client.setAccessToken(token);
    markHadSession();
    co_return answer;
}

QCoro::Task<QJsonObject> SessionService::signInEmployee(QString email, QString password)
{
    const RequestOptions options =
        post({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    const ApiResponse response = co_await m_client.send(QStringLiteral("/api/employee/auth/login"),
                                                        options, employeeSignInTraits);
    if (!response.ok())
        throw toApiError(response, signInFallback(response, employeeSignInFailed));

    const QJsonObject answer = bodyObject(response);
    const QString token = answer.value(accessTokenKey).toString();
    // Same rule as the administrator sign-in: an ok answer without a token counts as a failure.
    if (token.isEmpty())
        throw UserError(employeeSignInFailed);
    // Only the employee token is set and the session flag is left alone. The answer is the
    // `employee` object, or an empty object when it is absent.
    m_client.setEmployeeToken(token);
    co_return answer.value(QStringLiteral("employee")).toObject();
}

QCoro::Task<SignInOutcome> SessionService::signInAnyAccount(QString email, QString password,
                                                            std::optional<QString> code)
{
    // Traced cases: an administrator 401 throws ApiError with status 401, leaves the catch and
    // goes on to the employee attempt. A 429 is rethrown, so the employee is never tried. An
    // answer with mfaRequired true returns MfaRequired, also without an employee attempt.
    try {
        const std::optional<QJsonObject> signedIn =
            co_await signInAdministrator(email, password, code);
        co_return signedIn ? SignInOutcome::Administrator : SignInOutcome::MfaRequired;
    } catch (const ApiError &error) {
        // A limited administrator attempt ends here: trying the employee would only count
        // against that account as well.
        if (error.status() == 429)
            throw;
    } catch (const UserError &) {
        // Not an administrator (or no answer): the employee attempt decides what is shown.
    }
    // Anything this throws reaches the caller, so after a failed administrator attempt the user
    // sees the employee error.
    co_await signInEmployee(std::move(email), std::move(password));
    co_return SignInOutcome::Employee;
}

QCoro::Task<> SessionService::signOutAdministrator()
{
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    try {
        // The answer itself is not inspected; success and refusal alike lead to the local clear
        // below.
        co_await m_client.apiFetch(QStringLiteral("/api/auth/logout"), options);
    } catch (const UserError &) {
        // No answer: the user asked to leave, so the local session ends all the same.
    }
    // Token first, then the flag, which also makes the keeper forget the kept cookie.
    m_client.clearAccessToken();
    clearHadSession();
}

void SessionService::signOutEmployee()
{
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    // Not awaited: the token is dropped now, and whatever the service answers changes nothing.
    [](ApiClient *client, RequestOptions request) -> QCoro::Task<> {
        try {
            co_await client->employeeFetch(QStringLiteral("/api/employee/logout"),
                                           std::move(request));
        } catch (const UserError &) {
        }
    }(&m_client, std::move(options));
    // Cleared right after the logout is started, without waiting for its answer.
    m_client.clearEmployeeToken();
}

QCoro::Task<> SessionService::changeAdministratorPassword(QString currentPassword,
                                                          QString newPassword)
{
    const RequestOptions options = post({{QStringLiteral("currentPassword"), currentPassword},
                                         {QStringLiteral("newPassword"), newPassword}});
    const ApiResponse response =
        co_await m_client.apiFetch(QStringLiteral("/api/auth/change-password"), options);
    // A success body is ignored; only the check that the call succeeded matters.
    requireSuccess(response, passwordChangeFailed);
}

QCoro::Task<QJsonObject> SessionService::loadAdministratorRecord()
{
    const ApiResponse response =
        co_await m_client.apiFetch(QStringLiteral("/api/administrators/me"));
    // Status is checked first, then that the body is an object; both checks use the same fallback
    // text.
    requireSuccess(response, accountLoadFailed);
    co_return jsonObject(response, accountLoadFailed);
}

QCoro::Task<QJsonObject> SessionService::loadEmployeeRecord()
{
    const ApiResponse response =
        co_await m_client.employeeFetch(QStringLiteral("/api/employee/me"));
    // Unlike the administrator record, a refusal here keeps its status in the thrown error.
    requireSuccessOrApiError(response, profileLoadFailed);
    co_return jsonObject(response, profileLoadFailed);
}

QCoro::Task<QString> SessionService::requestEmployeePasswordReset(QString email)
{
    const RequestOptions options = post({{QStringLiteral("email"), email}});
    const ApiResponse response = co_await m_client.send(
        QStringLiteral("/api/employee/auth/forgot-password"), options, employeeSelfServiceTraits);
    requireSuccess(response, resetRequestFailed);
    co_return messageOf(response);
}

QCoro::Task<QString> SessionService::registerEmployee(EmployeeRegistration registration)
{
    QJsonObject body{{QStringLiteral("email"), registration.email},
                     {QStringLiteral("password"), registration.password},
                     {QStringLiteral("displayName"), registration.displayName},
                     {QStringLiteral("vmCode"), registration.vmCode}};
    // An empty job title is left out just as an absent one is; the other four fields are sent even
    // when empty.
    if (registration.jobTitle && !registration.jobTitle->isEmpty())
        body.insert(QStringLiteral("jobTitle"), *registration.jobTitle);
    const RequestOptions options = post(body);
    const ApiResponse response = co_await m_client.send(
        QStringLiteral("/api/employee/auth/register"), options, employeeSelfServiceTraits);
    requireSuccess(response, registrationFailed);
    co_return messageOf(response);
}

QCoro::Task<QString> SessionService::resetEmployeePassword(QString token, QString newPassword)
{
    const RequestOptions options =
        post({{QStringLiteral("token"), token}, {QStringLiteral("newPassword"), newPassword}});
    const ApiResponse response = co_await m_client.send(
        QStringLiteral("/api/employee/auth/reset-password"), options, employeeSelfServiceTraits);
    requireSuccess(response, resetFailed);
    co_return messageOf(response);
}

QCoro::Task<QList<SsoConnection>> SessionService::listSsoConnections()
{
    QList<SsoConnection> connections;
    try {
        // Default options: no body and no method set here.
        const RequestOptions options;
        const ApiResponse response =
            co_await m_client.send(QStringLiteral("/api/auth/sso/connections"), options, ssoTraits);
        // A refusal is not thrown; the sign-in screen simply gets no connections.
        if (!response.ok())
            co_return connections;
        // A body that is not an array gives an empty array, so the loop does not run.
        const QJsonArray list = QJsonDocument::fromJson(response.body).array();
        for (const QJsonValue &entry : list) {
            const QJsonObject object = entry.toObject();
            const QString id = object.value(QStringLiteral("id")).toString();
            // An entry without an id could never be started.
            if (id.isEmpty())
                continue;
            // displayName comes out empty when it is missing or not a string.
            connections.append({id, object.value(QStringLiteral("displayName")).toString()});
        }
    } catch (const UserError &) {
        // Any failure that got no answer yields the empty list, never part of one.
        connections.clear();
    }
    co_return connections;
}

QCoro::Task<QUrl> SessionService::startSso(QString connectionId)
{
    const QString path = QStringLiteral("/api/auth/sso/") + connectionId + QStringLiteral("/start");
    const RequestOptions options;
    const ApiResponse response = co_await m_client.send(path, options, ssoTraits);
    // The answer must be ok. Then authorizeUrl must parse in strict mode, be valid, have a host
    // and use http or https.
    requireSuccess(response, ssoStartFailed);
    const QUrl address(bodyObject(response).value(QStringLiteral("authorizeUrl")).toString(),
                       QUrl::StrictMode);
    // The address is opened in a browser window: only web pages, never a script or a file.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw UserError(ssoStartFailed);
    co_return address;
}

QCoro::Task<std::optional<QJsonObject>> SessionService::restoreAdministratorSession()
{
    if (!hadSession())
        co_return std::nullopt;
    // After a restart the jar is empty: the kept cookie is what the renewal sends.
    if (const QPointer<SessionKeeper> keeper = m_keeper)
        co_await keeper->restore();
    ApiResponse response;
    try {
        // The first call of the restored session, so apiFetch works from whatever renewal cookie
        // the jar now holds.
        response = co_await m_client.apiFetch(QStringLiteral("/api/administrators/me"));
    } catch (const UserError &) {
        // No answer at all: the flag is removed so that the next start does not try again, and the
        // error goes on to the caller.
        clearHadSession();
        throw;
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    // A refusal, such as a 401 when the renewal cookie is no longer accepted, and a body that is
    // not an object both end the session quietly.
    if (!response.ok() || !document.isObject()) {
        clearHadSession();
        co_return std::nullopt;
    }
    co_return document.object();
}

std::optional<QString> SessionService::currentRole() const
{
    // nullopt when no token is held; otherwise whatever TokenClaims reads, which is also nullopt
    // for an undecodable token.
    if (!m_client.hasAccessToken())
        return std::nullopt;
    return TokenClaims::role(m_client.accessToken());
}

std::optional<QString> SessionService::currentAdministratorId() const
{
    if (!m_client.hasAccessToken())
        return std::nullopt;
    return TokenClaims::administratorId(m_client.accessToken());
}

bool SessionService::hadSession() const
{
    // Only the exact text "1" counts. A missing value or any other text reads as false.
    return m_store.value(hadSessionKey) == QLatin1String("1");
}

void SessionService::markHadSession()
{
    m_store.setValue(hadSessionKey, QStringLiteral("1"));
    // The keeper is told only when one was set and still exists; the QPointer becomes null once
    // the keeper is deleted.
    if (m_keeper)
        m_keeper->keep();
}

void SessionService::clearHadSession()
{
    m_store.remove(hadSessionKey);
    if (m_keeper)
        m_keeper->forget();
}

QString SessionService::rememberedEmail() const
{
    // Empty string when nothing is stored.
    return m_store.value(rememberedEmailKey).value_or(QString());
}

void SessionService::rememberEmail(const QString &email)
{
    m_store.setValue(rememberedEmailKey, email.trimmed());
}

void SessionService::forgetRememberedEmail()
{
    m_store.remove(rememberedEmailKey);
}

bool SessionService::adoptBrowserCookie(const QNetworkCookie &cookie)
{
    const QUrl service(m_client.baseAddress());
    const QString host = service.host().toLower();
    const QString domain = cookie.domain().toLower();
    // A cookie with no domain, or a client address with no host, is never adopted.
    if (host.isEmpty() || domain.isEmpty())
        return false;
    // ".example.com" covers the domain and its subdomains; "example.com" only itself.
    bool matches = domain == host;
    // For host "api.svc.test": ".svc.test" matches through endsWith, and ".api.svc.test" matches
    // through mid(1). "svc.test" matches only a host that is exactly "svc.test". ".c.test" fails
    // because "api.svc.test" does not end with it.
    if (!matches && domain.startsWith(QLatin1Char('.')))
        matches = host == QStringView(domain).mid(1) || host.endsWith(domain);
    if (!matches)
        return false;
    QNetworkCookieJar *jar = m_client.networkAccessManager()->cookieJar();
    // No jar on the manager means there is nothing to insert into.
    if (!jar)
        return false;
    QNetworkCookie copy = cookie;
    copy.setDomain(domain); // the jar compares domains as written
    // A cookie without a path gets "/", so it applies to every path on the service's host.
    if (copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    // A cookie in the jar with the same name, domain and path is replaced.
    jar->insertCookie(copy);
    return true;
}

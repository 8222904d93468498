/*
 * Drives SessionService against a FakeHttpServer to pin down the HTTP requests it sends and how it
 * reads the answers. Each test builds a Fixture: a server, an ApiClient on the server's address, a
 * LocalStore in a temporary directory, and the session over the client and store. Canned responses
 * are set per path before a call, and the recorded requests are checked after it. attempt and
 * attemptVoid block on a coroutine with testsupport::waitFor and turn an ApiError or UserError
 * into a Failure, so a row can expect either a value or a message.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Expected text when a 429 answer brings no usable message of its own.
const QString tooManyAttempts =
    QStringLiteral("Too many attempts. Please wait a minute and try again.");

// A token whose payload is `json`.
QString tokenWith(const QByteArray &json)
{
    // Fixed outer segments around an unpadded base64url payload, enough for the claim readers,
    // which only look at the middle segment.
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
           QString::fromLatin1(
               json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".c2ln");
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    // A body that is not a JSON object gives an empty object, so value() lookups return undefined
    // instead of failing.
    return QJsonDocument::fromJson(request.body).object();
}

// What a call that may throw ended with.
struct Failure
{
    QString message;
    // isApiError tells the two exception types apart; a UserError carries no status, so status
    // stays 0 for it.
    bool isApiError = false;
    int status = 0;
};

// Runs the task to completion on the event loop; an exception of any other type is not caught and
// propagates out of the test function.
template<typename T> std::variant<T, Failure> attempt(QCoro::Task<T> task)
{
    try {
        return testsupport::waitFor(std::move(task));
    } catch (const ApiError &error) {
        return Failure{error.message(), true, error.status()};
    } catch (const UserError &error) {
        return Failure{error.message(), false, 0};
    }
}

// Void counterpart of attempt: nullopt means that the task finished without throwing.
std::optional<Failure> attemptVoid(QCoro::Task<> task)
{
    try {
        testsupport::waitFor(std::move(task));
        return std::nullopt;
    } catch (const ApiError &error) {
        return Failure{error.message(), true, error.status()};
    } catch (const UserError &error) {
        return Failure{error.message(), false, 0};
    }
}

// A session on a fake service with a temporary store.
struct Fixture
{
    // Members are destroyed in reverse order, so the session goes first, then the store and client
    // it references, and the directory is removed last.
    QTemporaryDir dir;
    FakeHttpServer server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<SessionService> session;

    Fixture()
    {
        // The server listens before its baseAddress is read for the client.
        server.listen();
        client = std::make_unique<ApiClient>(server.baseAddress());
        store = std::make_unique<LocalStore>(dir.filePath(QStringLiteral("localstore.ini")));
        // The session is built from references to the client and store, so both must outlive it,
        // which the destruction order gives.
        session = std::make_unique<SessionService>(*client, *store);
    }

    // Puts a vt_refresh cookie for the whole loopback host into the client's own jar;
    // requestDressing then checks which calls actually send it.
    void putCookieInJar()
    {
        QNetworkCookie cookie("vt_refresh", "r1");
        cookie.setDomain(QStringLiteral("127.0.0.1"));
        cookie.setPath(QStringLiteral("/"));
        client->networkAccessManager()->cookieJar()->insertCookie(cookie);
    }
};

using Operation = std::function<QCoro::Task<>(SessionService &)>;

} // namespace

// Registered so that Operation and CannedResponse can serve as QTest data columns.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(CannedResponse)

class TestSessionService : public QObject
{
    Q_OBJECT

private slots:
    void requestDressing_data();
    void requestDressing();
    void administratorCode_data();
    void administratorCode();
    void signInAnyAccount_data();
    void signInAnyAccount();
    void failureTexts_data();
    void failureTexts();
    void ssoConnectionsNeverFail_data();
    void ssoConnectionsNeverFail();
    void signOutAdministratorWaitsForTheAnswer();
    void signOutAdministratorWithoutAnswer();
    void signOutEmployeeDoesNotWait();
    void claimsOfTheHeldToken();
    void adoptBrowserCookie_data();
    void adoptBrowserCookie();
};

// Each row names a call and gives the method and path it must hit, whether it carries the
// X-VeltraTeam-Client header and the vt_refresh cookie, the expected Authorization value (empty
// for none), and the exact body as compact JSON.
void TestSessionService::requestDressing_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("clientHeader");
    QTest::addColumn<bool>("cookies");
    QTest::addColumn<QByteArray>("bearer");
    QTest::addColumn<QByteArray>("body"); // compact JSON, empty for none

    QTest::newRow("administrator sign-in")
        << Operation([](SessionService &s) -> QCoro::Task<> {
               // The leading space in the email is expected unchanged in the body, so the session
               // must not trim it; a missing code is sent as totpCode null.
               co_await s.signInAdministrator(QStringLiteral(" ana@example.com"),
                                              QStringLiteral("pw"), std::nullopt);
           })
        << QByteArray("POST") << QByteArray("/api/auth/login") << true << true << QByteArray()
        << QByteArray(R"({"email":" ana@example.com","password":"pw","totpCode":null})");
    // Employee sign-in sends the client header but no refresh cookie, and its body has no totpCode
    // field.
    QTest::newRow("employee sign-in")
        << Operation([](SessionService &s) -> QCoro::Task<> {
               co_await s.signInEmployee(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
           })
        << QByteArray("POST") << QByteArray("/api/employee/auth/login") << true << false
        << QByteArray() << QByteArray(R"({"email":"ana@example.com","password":"pw"})");
    // Single sign-on calls send the cookie but neither the client header nor a token.
    QTest::newRow("connections") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.listSsoConnections();
    }) << QByteArray("GET") << QByteArray("/api/auth/sso/connections")
                                 << false << true << QByteArray() << QByteArray();
    QTest::newRow("start single sign-on") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.startSso(QStringLiteral("c-1"));
    }) << QByteArray("GET") << QByteArray("/api/auth/sso/c-1/start")
                                          << false << true << QByteArray() << QByteArray();
    QTest::newRow("reset request") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.requestEmployeePasswordReset(QStringLiteral("ana@example.com"));
    }) << QByteArray("POST") << QByteArray("/api/employee/auth/forgot-password")
                                   << false << false << QByteArray()
                                   << QByteArray(R"({"email":"ana@example.com"})");
    QTest::newRow("registration without job title")
        << Operation([](SessionService &s) -> QCoro::Task<> {
               // With an empty job title the body leaves jobTitle out entirely instead of sending
               // an empty string.
               EmployeeRegistration r{QStringLiteral("a@b.c"), QStringLiteral("pw"),
                                      QStringLiteral("Ana"), QStringLiteral("VM-1"), QString()};
               co_await s.registerEmployee(std::move(r));
           })
        << QByteArray("POST") << QByteArray("/api/employee/auth/register") << false << false
        << QByteArray()
        << QByteArray(R"({"displayName":"Ana","email":"a@b.c","password":"pw","vmCode":"VM-1"})");
    QTest::newRow("registration with job title")
        << Operation([](SessionService &s) -> QCoro::Task<> {
               EmployeeRegistration r{QStringLiteral("a@b.c"), QStringLiteral("pw"),
                                      QStringLiteral("Ana"), QStringLiteral("VM-1"),
                                      QStringLiteral("QA")};
               co_await s.registerEmployee(std::move(r));
           })
        << QByteArray("POST") << QByteArray("/api/employee/auth/register") << false << false
        << QByteArray()
        << QByteArray(
               R"({"displayName":"Ana","email":"a@b.c","jobTitle":"QA","password":"pw","vmCode":"VM-1"})");
    QTest::newRow("password reset") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.resetEmployeePassword(QStringLiteral("t0k"), QStringLiteral("new-pw"));
    }) << QByteArray("POST") << QByteArray("/api/employee/auth/reset-password")
                                    << false << false << QByteArray()
                                    << QByteArray(R"({"newPassword":"new-pw","token":"t0k"})");
    // Administrator calls made while signed in carry the access token as a bearer.
    QTest::newRow("administrator password change")
        << Operation([](SessionService &s) -> QCoro::Task<> {
               co_await s.changeAdministratorPassword(QStringLiteral("old"), QStringLiteral("new"));
           })
        << QByteArray("POST") << QByteArray("/api/auth/change-password") << true << true
        << QByteArray("Bearer admin-token")
        << QByteArray(R"({"currentPassword":"old","newPassword":"new"})");
    QTest::newRow("administrator sign-out")
        << Operation([](SessionService &s) -> QCoro::Task<> { co_await s.signOutAdministrator(); })
        << QByteArray("POST") << QByteArray("/api/auth/logout") << true << true
        << QByteArray("Bearer admin-token") << QByteArray();
    QTest::newRow("own record") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.loadAdministratorRecord();
    }) << QByteArray("GET") << QByteArray("/api/administrators/me")
                                << true << true << QByteArray("Bearer admin-token") << QByteArray();
    // Employee calls use the separate employee token and still send no refresh cookie.
    QTest::newRow("employee record")
        << Operation([](SessionService &s) -> QCoro::Task<> { co_await s.loadEmployeeRecord(); })
        << QByteArray("GET") << QByteArray("/api/employee/me") << true << false
        << QByteArray("Bearer employee-token") << QByteArray();
}

void TestSessionService::requestDressing()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(bool, clientHeader);
    QFETCH(bool, cookies);
    QFETCH(QByteArray, bearer);
    QFETCH(QByteArray, body);

    Fixture f;
    // One canned answer serves every row: it holds an accessToken, an employee object and an https
    // authorizeUrl, so each call finds the field it reads and succeeds.
    f.server.setResponse(path,
                         CannedResponse::json(200, R"({"accessToken":"t","employee":{},)"
                                                   R"("authorizeUrl":"https://idp.example/a"})"));
    f.putCookieInJar();
    // Both tokens are set so that each row can show which one, if any, ends up in Authorization.
    f.client->setAccessToken(QStringLiteral("admin-token"));
    f.client->setEmployeeToken(QStringLiteral("employee-token"));

    // The call has to succeed; the checks below then read the single request recorded for its
    // path.
    QVERIFY(!attemptVoid(operation(*f.session)));
    const QList<RecordedRequest> requests = f.server.requests(path);
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.header("X-VeltraTeam-Client").has_value(), clientHeader);
    if (clientHeader)
        QCOMPARE(*request.header("X-VeltraTeam-Client"), QByteArray("admin-web (web)"));
    // value() gives an empty array when the cookie was not sent, which matches the empty
    // expectation.
    QCOMPARE(request.cookies().value("vt_refresh"), cookies ? QByteArray("r1") : QByteArray());
    QCOMPARE(request.header("Authorization").value_or(QByteArray()), bearer);
    if (body.isEmpty()) {
        QVERIFY(request.body.isEmpty());
    } else {
        QCOMPARE(request.header("Content-Type").value_or(QByteArray()),
                 QByteArray("application/json"));
        // Serialising through QJsonObject sorts keys alphabetically, so the expected bodies list
        // their keys in that order whatever order the session wrote them in.
        QCOMPARE(QJsonDocument(bodyOf(request)).toJson(QJsonDocument::Compact), body);
    }
}

// sent is the totpCode expected in the request body, answer is the login response, and signedIn
// says whether a token was taken.
void TestSessionService::administratorCode_data()
{
    QTest::addColumn<QString>("code"); // "-" for none
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("signedIn");

    const QByteArray token = R"({"accessToken":"a1"})";
    const QByteArray mfa = R"({"mfaRequired":true})";
    // A missing code and an empty code both go out as totpCode null.
    QTest::newRow("no code") << "-" << QJsonValue(QJsonValue::Null) << mfa << false;
    QTest::newRow("empty code") << "" << QJsonValue(QJsonValue::Null) << mfa << false;
    QTest::newRow("code") << "123456" << QJsonValue("123456") << token << true;
    QTest::newRow("recovery code") << "ABCD-EFGH" << QJsonValue("ABCD-EFGH") << token << true;
    // Only a literal true counts as a request for a second factor; with 1 the accessToken is taken
    // and the sign-in completes.
    QTest::newRow("mfaRequired not exactly true")
        << "-" << QJsonValue(QJsonValue::Null)
        << QByteArray(R"({"mfaRequired":1,"accessToken":"a1"})") << true;
}

void TestSessionService::administratorCode()
{
    QFETCH(QString, code);
    QFETCH(QJsonValue, sent);
    QFETCH(QByteArray, answer);
    QFETCH(bool, signedIn);

    Fixture f;
    f.server.setResponse("/api/auth/login", CannedResponse::json(200, answer));
    const std::optional<QString> given =
        code == QLatin1String("-") ? std::nullopt : std::optional<QString>(code);
    const auto outcome = attempt(
        f.session->signInAdministrator(QStringLiteral("a@b.c"), QStringLiteral("pw"), given));
    // signInAdministrator yields an optional object: empty when a second factor is asked for, set
    // once a token arrives.
    QVERIFY(std::holds_alternative<std::optional<QJsonObject>>(outcome));
    QCOMPARE(std::get<std::optional<QJsonObject>>(outcome).has_value(), signedIn);
    QCOMPARE(bodyOf(f.server.requests("/api/auth/login").first()).value("totpCode"), sent);
    // A completed sign-in stores the token in the client and records hadSession both in memory and
    // as "1" under hadSessionKey in the store.
    QCOMPARE(f.client->accessToken(), signedIn ? QStringLiteral("a1") : QString());
    QCOMPARE(f.session->hadSession(), signedIn);
    QCOMPARE(f.store->value(SessionService::hadSessionKey),
             signedIn ? std::optional<QString>("1") : std::nullopt);
}

void TestSessionService::signInAnyAccount_data()
{
    QTest::addColumn<CannedResponse>("admin");
    QTest::addColumn<CannedResponse>("employee");
    QTest::addColumn<QString>("outcome"); // the outcome's name, or the error text
    QTest::addColumn<int>("employeeAttempts");
    QTest::addColumn<int>("status"); // of the error, 0 on success

    const CannedResponse adminOk = CannedResponse::json(200, R"({"accessToken":"a1"})");
    const CannedResponse employeeOk =
        CannedResponse::json(200, R"({"accessToken":"e1","employee":{"displayName":"Jo"}})");
    const CannedResponse refused =
        CannedResponse::json(401, R"({"message":"Invalid email or password.","code":"x"})");

    // A 200 or a 429 from the administrator login ends the attempt there; a 401 or a 500 passes on
    // to the employee login, as employeeAttempts shows.
    QTest::newRow("administrator") << adminOk << employeeOk << "admin" << 0 << 0;
    QTest::newRow("second factor asked") << CannedResponse::json(200, R"({"mfaRequired":true})")
                                         << employeeOk << "mfa-required" << 0 << 0;
    QTest::newRow("administrator limited, service text")
        << CannedResponse::json(429, R"({"message":"Slow down."})") << employeeOk << "Slow down."
        << 0 << 429;
    // A 429 row without a JSON message expects the fixed tooManyAttempts text, keeping the 429
    // status.
    QTest::newRow("administrator limited, no text") << CannedResponse{429, {}, "busy", false, false}
                                                    << employeeOk << tooManyAttempts << 0 << 429;
    QTest::newRow("employee") << refused << employeeOk << "employee" << 1 << 0;
    QTest::newRow("administrator server error, employee")
        << CannedResponse{500, {}, "oops", false, false} << employeeOk << "employee" << 1 << 0;
    // When both logins are refused, the employee's answer decides the error: its message if it has
    // one, else "Sign in failed.", with the employee's status.
    QTest::newRow("both refused: employee's text")
        << refused << CannedResponse::json(401, R"({"message":"No such employee."})")
        << "No such employee." << 1 << 401;
    QTest::newRow("both refused, employee without text")
        << refused << CannedResponse{401, {}, "", false, false} << "Sign in failed." << 1 << 401;
    QTest::newRow("employee limited without text")
        << refused << CannedResponse{429, {}, "", false, false} << tooManyAttempts << 1 << 429;
    // A specific administrator message is dropped once the employee login was also tried and
    // refused.
    QTest::newRow("wrong code: employee's text")
        << CannedResponse::json(401, R"({"message":"That code is not correct."})")
        << CannedResponse{401, {}, "", false, false} << "Sign in failed." << 1 << 401;
}

void TestSessionService::signInAnyAccount()
{
    QFETCH(CannedResponse, admin);
    QFETCH(CannedResponse, employee);
    QFETCH(QString, outcome);
    QFETCH(int, employeeAttempts);
    QFETCH(int, status);

    Fixture f;
    f.server.setResponse("/api/auth/login", admin);
    f.server.setResponse("/api/employee/auth/login", employee);
    const auto result = attempt(f.session->signInAnyAccount(QStringLiteral("jo@example.com"),
                                                            QStringLiteral("pw"), std::nullopt));
    QCOMPARE(f.server.requestCount("/api/employee/auth/login"), employeeAttempts);
    if (status == 0) {
        QVERIFY(std::holds_alternative<SignInOutcome>(result));
        QCOMPARE(signInOutcomeName(std::get<SignInOutcome>(result)), outcome);
    } else {
        QVERIFY(std::holds_alternative<Failure>(result));
        const Failure failure = std::get<Failure>(result);
        QCOMPARE(failure.message, outcome);
        QVERIFY(failure.isApiError);
        QCOMPARE(failure.status, status);
    }
    // Only the employee outcome leaves the employee token set, and only the administrator outcome
    // marks hadSession; a second-factor request does neither.
    const bool employeeSignedIn = outcome == QLatin1String("employee");
    QCOMPARE(f.client->employeeToken(), employeeSignedIn ? QStringLiteral("e1") : QString());
    QCOMPARE(f.session->hadSession(), outcome == QLatin1String("admin"));
    if (employeeSignedIn) {
        const RecordedRequest request = f.server.requests("/api/employee/auth/login").first();
        // The employee body has no totpCode field at all.
        QVERIFY(!bodyOf(request).contains("totpCode"));
    }
}

// Each row expects a UserError carrying the session's own text, or the service's message or error
// field when the answer has one.
void TestSessionService::failureTexts_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<QString>("text");

    const Operation forgot = [](SessionService &s) -> QCoro::Task<> {
        co_await s.requestEmployeePasswordReset(QStringLiteral("a@b.c"));
    };
    const Operation start = [](SessionService &s) -> QCoro::Task<> {
        co_await s.startSso(QStringLiteral("c1"));
    };
    const CannedResponse bare{500, {}, "", false, false};
    QTest::newRow("reset request") << forgot << QByteArray("/api/employee/auth/forgot-password")
                                   << bare << "Could not start a password reset.";
    QTest::newRow("reset request, service's error field")
        << forgot << QByteArray("/api/employee/auth/forgot-password")
        << CannedResponse::json(400, R"({"error":"Unknown address."})") << "Unknown address.";
    QTest::newRow("registration") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.registerEmployee(EmployeeRegistration());
    }) << QByteArray("/api/employee/auth/register")
                                  << bare << "Registration failed.";
    QTest::newRow("password reset") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.resetEmployeePassword(QStringLiteral("t"), QStringLiteral("p"));
    }) << QByteArray("/api/employee/auth/reset-password")
                                    << bare << "Could not reset your password.";
    QTest::newRow("password change") << Operation([](SessionService &s) -> QCoro::Task<> {
        co_await s.changeAdministratorPassword(QStringLiteral("a"), QStringLiteral("b"));
    }) << QByteArray("/api/auth/change-password")
                                     << bare << "Could not change password.";
    QTest::newRow("password change, service text")
        << Operation([](SessionService &s) -> QCoro::Task<> {
               co_await s.changeAdministratorPassword(QStringLiteral("a"), QStringLiteral("b"));
           })
        << QByteArray("/api/auth/change-password")
        << CannedResponse::json(400, R"({"message":"Too short."})") << "Too short.";
    QTest::newRow("single sign-on start") << start << QByteArray("/api/auth/sso/c1/start") << bare
                                          << "Could not start single sign-on.";
    // A 200 whose authorizeUrl is missing, or uses a javascript: or file: scheme, is refused with
    // the same text as a server error.
    QTest::newRow("single sign-on start without address")
        << start << QByteArray("/api/auth/sso/c1/start") << CannedResponse::json(200, "{}")
        << "Could not start single sign-on.";
    QTest::newRow("single sign-on start to a script")
        << start << QByteArray("/api/auth/sso/c1/start")
        << CannedResponse::json(200, R"j({"authorizeUrl":"javascript:alert(1)"})j")
        << "Could not start single sign-on.";
    QTest::newRow("single sign-on start to a file")
        << start << QByteArray("/api/auth/sso/c1/start")
        << CannedResponse::json(200, R"({"authorizeUrl":"file:///etc/passwd"})")
        << "Could not start single sign-on.";
}

void TestSessionService::failureTexts()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, path);
    QFETCH(CannedResponse, answer);
    QFETCH(QString, text);

    Fixture f;
    f.server.setResponse(path, answer);
    // The administrator's calls renew on 401; none of these answers is one.
    const std::optional<Failure> failure = attemptVoid(operation(*f.session));
    QVERIFY(failure);
    QCOMPARE(failure->message, text);
    // All of these surface as UserError rather than ApiError, even when the service answered with
    // a status.
    QVERIFY(!failure->isApiError);
}

void TestSessionService::ssoConnectionsNeverFail_data()
{
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<QStringList>("names");

    // The entry without an id is dropped; the remaining names keep the order of the list.
    QTest::newRow("list") << CannedResponse::json(
                                 200, R"([{"id":"g","displayName":"Google Workspace"},)"
                                      R"({"displayName":"No id"},{"id":"o","displayName":"Okta"}])")
                          << QStringList{"Google Workspace", "Okta"};
    // A server error, a non-JSON body, an object instead of an array, and no answer at all each
    // give an empty list instead of an exception.
    QTest::newRow("server error") << CannedResponse::json(500, R"({"message":"x"})")
                                  << QStringList();
    QTest::newRow("not JSON") << CannedResponse{200, {}, "<html>", false, false} << QStringList();
    QTest::newRow("object instead of list")
        << CannedResponse::json(200, R"({"items":[]})") << QStringList();
    QTest::newRow("no answer") << CannedResponse{200, {}, "", false, true} << QStringList();
}

void TestSessionService::ssoConnectionsNeverFail()
{
    QFETCH(CannedResponse, answer);
    QFETCH(QStringList, names);

    Fixture f;
    f.server.setResponse("/api/auth/sso/connections", answer);
    const auto result = attempt(f.session->listSsoConnections());
    QVERIFY(std::holds_alternative<QList<SsoConnection>>(result));
    QStringList got;
    for (const SsoConnection &c : std::get<QList<SsoConnection>>(result))
        got.append(c.displayName);
    QCOMPARE(got, names);
}

void TestSessionService::signOutAdministratorWaitsForTheAnswer()
{
    Fixture f;
    // The server holds this request until release is called, so the test can inspect state while
    // the logout is in flight.
    f.server.setResponse("/api/auth/logout", CannedResponse::json(204, "", true));
    f.client->setAccessToken(QStringLiteral("a1"));
    f.session->markHadSession();

    bool done = false;
    // The coroutine runs as soon as it is called and stops at the held request; the flag flips
    // only after signOutAdministrator returns.
    auto runner = [](SessionService &s, bool &finished) -> QCoro::Task<> {
        co_await s.signOutAdministrator();
        finished = true;
    }(*f.session, done);
    // QTRY_COMPARE spins the event loop until the server reports one held logout.
    QTRY_COMPARE(f.server.heldCount("/api/auth/logout"), 1);
    // Until the service answers, the session stands.
    QVERIFY(!done);
    QCOMPARE(f.client->accessToken(), QStringLiteral("a1"));
    QVERIFY(f.session->hadSession());

    // release returns how many held requests it let go, here the single logout.
    QCOMPARE(f.server.release("/api/auth/logout"), 1);
    QTRY_VERIFY(done);
    // Only after the answer arrives are the access token and hadSession cleared.
    QVERIFY(!f.client->hasAccessToken());
    QVERIFY(!f.session->hadSession());
}

void TestSessionService::signOutAdministratorWithoutAnswer()
{
    Fixture f;
    // No answer at all still ends the sign-out without an error and clears the local state.
    f.server.setResponse("/api/auth/logout", CannedResponse{200, {}, "", false, true});
    f.client->setAccessToken(QStringLiteral("a1"));
    f.session->markHadSession();
    QVERIFY(!attemptVoid(f.session->signOutAdministrator()));
    QVERIFY(!f.client->hasAccessToken());
    QVERIFY(!f.session->hadSession());
}

void TestSessionService::signOutEmployeeDoesNotWait()
{
    Fixture f;
    f.server.setResponse("/api/employee/logout", CannedResponse::json(500, "{}"));
    f.client->setEmployeeToken(QStringLiteral("e1"));
    // signOutEmployee is not awaited: the token is cleared at once and the POST goes out
    // afterwards, and its 500 answer raises nothing here.
    f.session->signOutEmployee();
    QVERIFY(!f.client->hasEmployeeToken());
    QTRY_COMPARE(f.server.requestCount("/api/employee/logout"), 1);
    const RecordedRequest request = f.server.requests("/api/employee/logout").first();
    QCOMPARE(request.method, QByteArray("POST"));
    // The request still carries the token that was current when the sign-out began.
    QCOMPARE(request.header("Authorization").value_or(QByteArray()), QByteArray("Bearer e1"));
}

void TestSessionService::claimsOfTheHeldToken()
{
    Fixture f;
    // With no access token held, both claims are absent.
    QCOMPARE(f.session->currentRole(), std::nullopt);
    QCOMPARE(f.session->currentAdministratorId(), std::nullopt);
    f.client->setAccessToken(tokenWith(R"({"role":["SuperAdministrator"],"sub":"adm-1"})"));
    QCOMPARE(f.session->currentRole(), std::optional<QString>("SuperAdministrator"));
    QCOMPARE(f.session->currentAdministratorId(), std::optional<QString>("adm-1"));
    // A token that cannot be parsed drops the role again.
    f.client->setAccessToken(QStringLiteral("not-a-token"));
    QCOMPARE(f.session->currentRole(), std::nullopt);
}

// A browser cookie is taken when its domain equals the service host in any letter case, or is a
// dotted domain the host falls under; a host-only cookie of the parent, another host, a partial
// label match and an empty domain are refused.
void TestSessionService::adoptBrowserCookie_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("taken");

    QTest::newRow("loopback service") << "http://127.0.0.1:5080"
                                      << "127.0.0.1" << true;
    QTest::newRow("same host") << "https://console.example.com"
                               << "console.example.com" << true;
    QTest::newRow("host in other case") << "https://console.example.com"
                                        << "Console.Example.COM" << true;
    QTest::newRow("parent domain cookie") << "https://console.example.com"
                                          << ".example.com" << true;
    QTest::newRow("own domain with dot") << "https://console.example.com"
                                         << ".console.example.com" << true;
    QTest::newRow("host-only cookie of the parent") << "https://console.example.com"
                                                    << "example.com" << false;
    QTest::newRow("identity provider's cookie") << "https://console.example.com"
                                                << "login.idp.example" << false;
    // This domain shares trailing letters with the host but is not a whole label of it, so it must
    // not match.
    QTest::newRow("look-alike suffix") << "https://console.example.com"
                                       << ".le.com" << false;
    QTest::newRow("no domain") << "https://console.example.com"
                               << "" << false;
}

void TestSessionService::adoptBrowserCookie()
{
    QFETCH(QString, service);
    QFETCH(QString, domain);
    QFETCH(bool, taken);

    ApiClient client(service);
    QTemporaryDir dir;
    LocalStore store(dir.filePath(QStringLiteral("s.ini")));
    SessionService session(client, store);

    QNetworkCookie cookie("vt_refresh", "from-browser");
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/api/auth"));
    cookie.setHttpOnly(true);
    // An adopted cookie lands in the client's jar and is offered for the service's
    // /api/auth/refresh path; a refused one leaves nothing there.
    QCOMPARE(session.adoptBrowserCookie(cookie), taken);
    const QList<QNetworkCookie> sent = client.networkAccessManager()->cookieJar()->cookiesForUrl(
        QUrl(service + QStringLiteral("/api/auth/refresh")));
    QCOMPARE(sent.size(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(sent.first().value(), QByteArray("from-browser"));
}

QTEST_GUILESS_MAIN(TestSessionService)
#include "tst_session_service.moc"

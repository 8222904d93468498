/*
 * Tests for ApiClient and the helpers around it, run against a local FakeHttpServer that records
 * each request and answers from canned or scripted responses. The areas covered are token renewal
 * after a 401, headers and cookies for each kind of request, multipart bodies, transport failures,
 * error-text extraction, query strings, paged reads with caps, keeping requests on the service's
 * origin, redirects, answer size limits, streaming sinks, inactivity timeouts and service-address
 * overrides. Each coroutine call is driven to completion with QCoro::waitFor. attempt turns a
 * thrown ApiError or UserError into a Failure, and answerOf flattens that into an ApiResponse with
 * status -1, so tests compare plain values. Canned answers can be held and later released, which
 * lets a test check the client's state while a call is still waiting.
 */
#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/paged_reader.h"
#include "core/service_address.h"
#include "fake_http_server.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <variant>

using QueryRow = QList<std::pair<QString, QVariant>>;
// Lets the list of key/value pairs be used as a QTest data column in buildQuery_data.
Q_DECLARE_METATYPE(QueryRow)

namespace {

// Used both as a server route and, through fromLatin1, as the path the client is asked to fetch,
// so the two always match.
const QByteArray thingsPath = "/api/things";
const QByteArray refreshPath = "/api/auth/refresh";

// What a coroutine that may throw ended with.
struct Failure
{
    QString message;
    // Distinguishes an ApiError from a plain UserError; status and code are only filled for an
    // ApiError and stay 0 and empty otherwise.
    bool isApiError = false;
    int status = 0;
    std::optional<QString> code;
};

// Holds either the task's value or what it threw, so a test can check which one it got without a
// try block of its own.
template<typename T> using Outcome = std::variant<T, Failure>;

// Catches only ApiError and UserError; any other exception still leaves the task. The ApiError
// handler comes first so that an ApiError keeps its status and code in the Failure.
template<typename T> QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const ApiError &error) {
        co_return Failure{error.message(), true, error.status(), error.code()};
    } catch (const UserError &error) {
        co_return Failure{error.message(), false, 0, std::nullopt};
    }
}

// The answer, or a status of -1 with the error text as body when the call threw.
ApiResponse answerOf(Outcome<ApiResponse> outcome)
{
    // A throw becomes status -1 with the message as body; for example a dropped connection during
    // renewal gives -1 and the network's error text, which renewalWithoutAnswerReachesCallers
    // checks.
    if (const Failure *failure = std::get_if<Failure>(&outcome))
        return ApiResponse{-1, failure->message.toUtf8(), {}};
    return std::get<ApiResponse>(std::move(outcome));
}

// Blocks the test by running the event loop until the call ends, then flattens the outcome.
ApiResponse wait(QCoro::Task<ApiResponse> task)
{
    return answerOf(QCoro::waitFor(attempt(std::move(task))));
}

// Counts the client's finished replies once the code waiting on each one has run on to its
// next suspension.
struct HandledReplies
{
    // Shared with the connected lambda through the copy c, so the counter stays valid however long
    // either side lives.
    std::shared_ptr<int> count = std::make_shared<int>(0);

    explicit HandledReplies(ApiClient &client)
    {
        // The client is the context object, so the connection goes away with the client. The
        // increment is queued rather than done at once, which delays the count until the event
        // loop has run whatever was resumed by that reply.
        QObject::connect(client.networkAccessManager(), &QNetworkAccessManager::finished, &client,
                         [&client, c = count](QNetworkReply *) {
                             QMetaObject::invokeMethod(
                                 &client, [c] { ++*c; }, Qt::QueuedConnection);
                         });
    }
};

// An absent header reads as an empty array, so a request sent without a token compares equal to
// QByteArray().
QByteArray authorization(const RecordedRequest &request)
{
    return request.header("Authorization").value_or(QByteArray());
}

} // namespace

// Each test builds its own server and client, so no state carries over between functions except
// the global service address in serviceAddress.
class TestApiClient : public QObject
{
    Q_OBJECT

private slots:
    void concurrentUnauthorizedShareOneRenewal();
    void retriedUnauthorizedIsReturnedAsIs();
    void failedRenewalEndsTheSession();
    void renewalWithoutTokenFails();
    void renewalWithoutAnswerReachesCallers();
    void noRenewal_data();
    void noRenewal();
    void requestHeaders_data();
    void requestHeaders();
    void multipartBody();
    void cookiesFollowTheRequestKind();
    void employeeUnauthorizedDropsToken();
    void transportFailure_data();
    void transportFailure();
    void errorText_data();
    void errorText();
    void successBodies();
    void buildQuery_data();
    void buildQuery();
    void optionalQueryValues();
    void readAllPages_data();
    void readAllPages();
    void readAllPagesPassesFailuresOn();
    void pagedReadStops_data();
    void pagedReadStops();
    void nothingLeavesTheOrigin_data();
    void nothingLeavesTheOrigin();
    void redirects_data();
    void redirects();
    void oversizedAnswer_data();
    void oversizedAnswer();
    void stalledCallFailsAlone();
    void sinkTakesTheBodyAsItArrives();
    void sinkOutcomes_data();
    void sinkOutcomes();
    void serviceAddress_data();
    void serviceAddress();
};

// Five calls hit 401 at the same time; they must share a single renewal and then each retry with
// the new token.
void TestApiClient::concurrentUnauthorizedShareOneRenewal()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The script serves its answers in order: the first five requests get 401 and the sixth gets
    // 200. Every later request repeats the last scripted answer, which is how the five retries all
    // get 200.
    QList<CannedResponse> things(5, CannedResponse::json(401, R"({"message":"Expired."})"));
    things.append(CannedResponse::json(200, R"({"ok":true})"));
    server.script(thingsPath, things);
    // The final true holds the renewal answer, so all five 401s arrive while the renewal is still
    // pending.
    server.setResponse(refreshPath,
                       CannedResponse::json(200, R"({"accessToken":"renewed"})", true));

    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("expired"));
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });
    const HandledReplies handled(client);

    // Five calls are started before any is waited on, so all five are in flight together.
    std::vector<QCoro::Task<Outcome<ApiResponse>>> calls;
    for (int i = 0; i < 5; ++i)
        calls.push_back(attempt(client.apiFetch(QString::fromLatin1(thingsPath))));

    // Every 401 has been handled while the renewal is still unanswered.
    QTRY_COMPARE(*handled.count, 5);
    // Only one renewal request is waiting, so the other four 401s joined it rather than starting
    // their own.
    QCOMPARE(server.heldCount(refreshPath), 1);
    QCOMPARE(server.release(refreshPath), 1);

    for (auto &call : calls) {
        const ApiResponse response = answerOf(QCoro::waitFor(std::move(call)));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
    }
    QCOMPARE(server.requestCount(refreshPath), 1);
    const QList<RecordedRequest> sent = server.requests(thingsPath);
    // Five first attempts plus five retries. Because the renewal was held until all five 401s had
    // been handled, the first five recorded requests carry the old token and the last five the
    // renewed one.
    QCOMPARE(sent.size(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(authorization(sent.at(i)), i < 5 ? "Bearer expired" : "Bearer renewed");
    QCOMPARE(client.accessToken(), QStringLiteral("renewed"));
    // A renewal that succeeds does not report the session as expired.
    QCOMPARE(expiries, 0);

    // The renewal is a bare POST with the client header and nothing else: no bearer, no content
    // type and an empty body.
    const RecordedRequest refresh = server.requests(refreshPath).first();
    QCOMPARE(refresh.method, QByteArray("POST"));
    QCOMPARE(refresh.header("X-VeltraTeam-Client"), QByteArray("admin-web (web)"));
    QVERIFY(!refresh.header("Authorization"));
    QVERIFY(!refresh.header("Content-Type"));
    QVERIFY(refresh.body.isEmpty());
}

// A retry that is refused again is handed back unchanged; the client does not renew a second time.
void TestApiClient::retriedUnauthorizedIsReturnedAsIs()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    CannedResponse refused = CannedResponse::json(401, R"({"message":"Still not allowed."})");
    // The extra header and the exact body are compared below, so the second 401 reaches the caller
    // untouched.
    refused.withHeader("WWW-Authenticate", "Bearer");
    server.setResponse(thingsPath, refused);
    server.setResponse(refreshPath, CannedResponse::json(200, R"({"accessToken":"second"})"));

    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("first"));
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });

    const ApiResponse response = wait(client.apiFetch(QString::fromLatin1(thingsPath)));
    QCOMPARE(response.status, 401);
    QCOMPARE(response.body, refused.body);
    // One renewal and two sends of the path: the first attempt and the single retry with the new
    // token.
    QCOMPARE(server.requestCount(refreshPath), 1);
    const QList<RecordedRequest> sent = server.requests(thingsPath);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(authorization(sent.at(1)), QByteArray("Bearer second"));
    // The renewal itself worked, so the session is not counted as expired even though the retry
    // was refused.
    QCOMPARE(expiries, 0);
}

// A refused renewal ends the session for every call that was waiting on it.
void TestApiClient::failedRenewalEndsTheSession()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(thingsPath, CannedResponse::json(401, {}));
    // Only the first, held answer is used, because the three calls share one renewal.
    server.script(refreshPath,
                  {CannedResponse::json(401, {}, true), CannedResponse::json(401, {})});

    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("expired"));
    QSignalSpy tokenChanges(&client, &ApiClient::accessTokenChanged);
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });
    const HandledReplies handled(client);

    std::vector<QCoro::Task<Outcome<ApiResponse>>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(attempt(client.apiFetch(QString::fromLatin1(thingsPath))));
    // All three 401s are handled before the held renewal is released, so all three are waiting on
    // it.
    QTRY_COMPARE(*handled.count, 3);
    QCOMPARE(server.release(refreshPath), 1);
    for (auto &call : calls)
        QCOMPARE(answerOf(QCoro::waitFor(std::move(call))).status, 401);

    QCOMPARE(server.requestCount(refreshPath), 1);
    // Three requests: after the failed renewal there are no retries.
    QCOMPARE(server.requestCount(thingsPath), 3);
    // The listener runs once for each waiting call, not once per renewal.
    QCOMPARE(expiries, 3);
    QVERIFY(!client.hasAccessToken());
    // The token is cleared once, so the change signal fires once.
    QCOMPARE(tokenChanges.size(), 1);

    // Later requests go without a token.
    QCOMPARE(wait(client.apiFetch(QString::fromLatin1(thingsPath))).status, 401);
    QVERIFY(!server.requests(thingsPath).last().header("Authorization"));
}

// A 200 renewal answer with no accessToken counts as a failed renewal.
void TestApiClient::renewalWithoutTokenFails()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(thingsPath, CannedResponse::json(401, {}));
    server.setResponse(refreshPath, CannedResponse::json(200, R"({"note":"no token"})"));

    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("old"));
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });

    // refreshAccessToken reports failure, clears the token and raises the listener once.
    QCOMPARE(QCoro::waitFor(client.refreshAccessToken()), false);
    QVERIFY(!client.hasAccessToken());
    // With no token left, the 401 is returned after one request and does not raise the listener
    // again; expiries stays at 1.
    QCOMPARE(wait(client.apiFetch(QString::fromLatin1(thingsPath))).status, 401);
    QCOMPARE(server.requestCount(thingsPath), 1);
    QCOMPARE(expiries, 1);
}

// If the renewal gets no answer at all, the caller gets the transport failure and the session is
// left alone.
void TestApiClient::renewalWithoutAnswerReachesCallers()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(thingsPath, CannedResponse::json(401, {}));
    CannedResponse dropped;
    dropped.dropConnection = true;
    server.setResponse(refreshPath, dropped);

    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("kept"));
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });

    const ApiResponse response = wait(client.apiFetch(QString::fromLatin1(thingsPath)));
    // The status is -1, so the call threw; its error text becomes the body.
    QCOMPARE(response.status, -1);
    QVERIFY(!response.body.isEmpty());
    // The old token is kept and the listener is not called, because a lost connection does not
    // prove that the session ended.
    QCOMPARE(client.accessToken(), QStringLiteral("kept"));
    QCOMPARE(expiries, 0);

    // The failed renewal is forgotten: the next 401 starts a fresh one.
    server.script(thingsPath, {CannedResponse::json(401, {}), CannedResponse::json(200, "[]")});
    server.setResponse(refreshPath, CannedResponse::json(200, R"({"accessToken":"new"})"));
    // The second fetch gets 401, starts a new renewal that returns "new", and its retry gets the
    // 200.
    QCOMPARE(wait(client.apiFetch(QString::fromLatin1(thingsPath))).status, 200);
    QCOMPARE(client.accessToken(), QStringLiteral("new"));
}

// A 401 triggers no renewal when the request is itself the renewal path, with or without a query,
// or when renewal is turned off. refreshRequests counts only the call itself.
void TestApiClient::noRenewal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowRenewal");
    QTest::addColumn<int>("refreshRequests");

    QTest::newRow("renewal path") << QStringLiteral("/api/auth/refresh") << true << 1;
    QTest::newRow("renewal path with query")
        << QStringLiteral("/api/auth/refresh?x=1") << true << 1;
    QTest::newRow("renewal turned off") << QStringLiteral("/api/things") << false << 0;
}

void TestApiClient::noRenewal()
{
    QFETCH(QString, path);
    QFETCH(bool, allowRenewal);
    QFETCH(int, refreshRequests);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(thingsPath, CannedResponse::json(401, {}));
    server.setResponse(refreshPath, CannedResponse::json(401, {}));
    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("token"));
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });

    QCOMPARE(wait(client.apiFetch(path, {}, allowRenewal)).status, 401);
    // Exactly one request in total: no renewal and no retry followed the 401.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requestCount(refreshPath), refreshRequests);
    QCOMPARE(expiries, 0);
    QCOMPARE(client.accessToken(), QStringLiteral("token"));
}

// One row per request kind. For each kind the columns give the caller's own header, the
// Content-Type the server should see, whether the client header is present, and which bearer is
// sent.
void TestApiClient::requestHeaders_data()
{
    QTest::addColumn<QString>("kind"); // admin, employee, sign-in, reset
    QTest::addColumn<bool>("hasBody");
    QTest::addColumn<bool>("multipart");
    QTest::addColumn<QByteArray>("callerHeader"); // "Name: value"
    QTest::addColumn<QByteArray>("contentType");  // expected; empty: none
    QTest::addColumn<bool>("clientHeader");
    QTest::addColumn<QByteArray>("bearer"); // expected Authorization; empty: none

    // The type the client adds for a body whose caller gave no type.
    const QByteArray json = "application/json";
    const QByteArray admin = "Bearer admin-token";
    QTest::newRow("admin without body")
        << "admin" << false << false << QByteArray() << QByteArray() << true << admin;
    QTest::newRow("admin JSON body")
        << "admin" << true << false << QByteArray() << json << true << admin;
    // A caller's own Content-Type wins over the default, even when written in lower case;
    // requestHeaders also checks that it is not sent twice.
    QTest::newRow("admin caller's type kept")
        << "admin" << true << false << QByteArray("Content-Type: text/csv")
        << QByteArray("text/csv") << true << admin;
    QTest::newRow("admin caller's type in lower case")
        << "admin" << true << false << QByteArray("content-type: application/merge-patch+json")
        << QByteArray("application/merge-patch+json") << true << admin;
    // With the multipart flag set, the client adds no type of its own to the options it was given.
    QTest::newRow("admin multipart without type")
        << "admin" << true << true << QByteArray() << QByteArray() << true << admin;
    // A caller's X-VeltraTeam-Client value is replaced by the client's own "admin-web (web)".
    QTest::newRow("admin caller's client header replaced")
        << "admin" << false << false << QByteArray("X-VeltraTeam-Client: other") << QByteArray()
        << true << admin;
    QTest::newRow("employee JSON body") << "employee" << true << false << QByteArray() << json
                                        << true << QByteArray("Bearer employee-token");
    // The sign-in and reset kinds go through send with explicit flags; neither sends a bearer, and
    // only the sign-in flags ask for the client header.
    QTest::newRow("direct sign-in")
        << "sign-in" << true << false << QByteArray() << json << true << QByteArray();
    QTest::newRow("direct without client header")
        << "reset" << true << false << QByteArray() << json << false << QByteArray();
}

void TestApiClient::requestHeaders()
{
    QFETCH(QString, kind);
    QFETCH(bool, hasBody);
    QFETCH(bool, multipart);
    QFETCH(QByteArray, callerHeader);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, clientHeader);
    QFETCH(QByteArray, bearer);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(thingsPath, CannedResponse::json(200, "{}"));
    ApiClient client(server.baseAddress());
    // Both tokens are set, so each row shows which one its kind of call picks.
    client.setAccessToken(QStringLiteral("admin-token"));
    client.setEmployeeToken(QStringLiteral("employee-token"));

    RequestOptions options;
    options.method = hasBody ? "POST" : "GET";
    if (hasBody)
        options.body = QByteArray(R"({"name":"x"})");
    options.multipart = multipart;
    // Splits "Name: value" at the colon and skips the colon and the space; "Content-Type:
    // text/csv" gives the name "Content-Type" and the value "text/csv".
    if (!callerHeader.isEmpty()) {
        const qsizetype colon = callerHeader.indexOf(':');
        options.headers.append({callerHeader.left(colon), callerHeader.mid(colon + 2)});
    }

    const QString path = QString::fromLatin1(thingsPath);
    // Picks the entry point for the row's kind: the admin call, the employee call, or send with
    // the sign-in or reset flags.
    QCoro::Task<ApiResponse> task =
        kind == QLatin1String("admin")      ? client.apiFetch(path, options)
        : kind == QLatin1String("employee") ? client.employeeFetch(path, options)
        : kind == QLatin1String("sign-in")
            ? client.send(path, options, {.clientHeader = true, .cookies = true})
            : client.send(path, options, {.clientHeader = false, .cookies = false});
    QCOMPARE(wait(std::move(task)).status, 200);

    const RecordedRequest sent = server.requests(thingsPath).first();
    QCOMPARE(sent.method, options.method);
    QCOMPARE(sent.header("Content-Type").value_or(QByteArray()), contentType);
    // Counts Content-Type headers in any case, so a caller's lower-case header plus a client
    // default would count as two and fail.
    const auto types = std::count_if(sent.headers.begin(), sent.headers.end(), [](auto &h) {
        return h.first.compare("content-type", Qt::CaseInsensitive) == 0;
    });
    QVERIFY(types <= 1);
    QCOMPARE(sent.header("X-VeltraTeam-Client").value_or(QByteArray()),
             clientHeader ? QByteArray("admin-web (web)") : QByteArray());
    QCOMPARE(authorization(sent), bearer);
    if (hasBody)
        QCOMPARE(sent.body, *options.body);
}

// Checks the exact bytes of a two-part form, including binary content and a quoted filename.
void TestApiClient::multipartBody()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/employee/messages", CannedResponse::json(200, "{}"));
    ApiClient client(server.baseAddress());
    client.setEmployeeToken(QStringLiteral("e"));

    // The explicit length of 20 keeps the embedded NUL and the 0xFF byte: 8 + 2 + 8 + 2 bytes.
    const QByteArray file("line one\r\nline two\x00\xff", 20);
    const RequestOptions options = multipartRequest(
        "POST", {FormPart{QStringLiteral("body"), QByteArray("Hello"), std::nullopt, {}},
                 FormPart{QStringLiteral("file"), file, QStringLiteral("notes \"final\".txt"),
                          QByteArray("text/plain")}});
    QCOMPARE(wait(client.employeeFetch(QStringLiteral("/api/employee/messages"), options)).status,
             200);

    const RecordedRequest sent = server.requests("/api/employee/messages").first();
    const QByteArray type = sent.header("Content-Type").value_or(QByteArray());
    QVERIFY2(type.startsWith("multipart/form-data; boundary="), type);
    // The boundary is everything after the '=' in the Content-Type, and it must be at least 16
    // characters long.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    QVERIFY(boundary.size() >= 16);
    // The text part carries no filename and no type. The file part's quotes become %22, and its
    // bytes are copied unchanged between CRLFs, ending with the closing boundary followed by "--".
    QCOMPARE(sent.body,
             "--" + boundary +
                 "\r\nContent-Disposition: form-data; name=\"body\"\r\n\r\nHello\r\n--" + boundary +
                 "\r\nContent-Disposition: form-data; name=\"file\"; "
                 "filename=\"notes %22final%22.txt\"\r\nContent-Type: text/plain\r\n\r\n" +
                 file + "\r\n--" + boundary + "--\r\n");
}

// Checks that cookies are stored and sent only for the request kinds that opt in.
void TestApiClient::cookiesFollowTheRequestKind()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    CannedResponse signIn = CannedResponse::json(200, R"({"accessToken":"a"})");
    signIn.withHeader("Set-Cookie", "vt_refresh=abc; Path=/; HttpOnly");
    server.setResponse("/api/auth/login", signIn);
    CannedResponse employeeSignIn = CannedResponse::json(200, R"({"accessToken":"e"})");
    employeeSignIn.withHeader("Set-Cookie", "employee_probe=1; Path=/");
    server.setResponse("/api/employee/auth/login", employeeSignIn);
    server.setResponse(thingsPath, CannedResponse::json(200, "[]"));
    server.setResponse("/api/employee/me", CannedResponse::json(200, "{}"));
    server.setResponse(refreshPath, CannedResponse::json(200, R"({"accessToken":"b"})"));
    ApiClient client(server.baseAddress());

    const auto login = RequestOptions::json("POST", QJsonObject{{QStringLiteral("email"), 1}});
    // Default send options take the sign-in's vt_refresh cookie into the jar.
    QCOMPARE(wait(client.send(QStringLiteral("/api/auth/login"), login, {})).status, 200);
    // With cookies turned off, the employee sign-in's cookie is not stored, so it never appears in
    // later requests.
    QCOMPARE(wait(client.send(QStringLiteral("/api/employee/auth/login"), login,
                              {.clientHeader = true, .cookies = false}))
                 .status,
             200);

    QCOMPARE(wait(client.apiFetch(QString::fromLatin1(thingsPath))).status, 200);
    // The admin call sends vt_refresh and nothing else, which shows that employee_probe was
    // dropped.
    QCOMPARE(server.requests(thingsPath).first().cookies(),
             (QMap<QByteArray, QByteArray>{{"vt_refresh", "abc"}}));

    // The renewal carries the refresh cookie that the sign-in set.
    QVERIFY(QCoro::waitFor(client.refreshAccessToken()));
    QCOMPARE(server.requests(refreshPath).first().cookies().value("vt_refresh"), QByteArray("abc"));

    QCOMPARE(wait(client.employeeFetch(QStringLiteral("/api/employee/me"))).status, 200);
    // Employee calls go without cookies even though the jar holds one.
    QVERIFY(!server.requests("/api/employee/me").first().header("Cookie"));
    QCOMPARE(wait(client.send(QStringLiteral("/api/employee/auth/login"), login,
                              {.clientHeader = false, .cookies = false}))
                 .status,
             200);
    QVERIFY(!server.requests("/api/employee/auth/login").last().header("Cookie"));
}

// A 401 on an employee call clears the employee token alone: no renewal, no retry, and the admin
// token stays.
void TestApiClient::employeeUnauthorizedDropsToken()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/employee/me", CannedResponse::json(401, {}));
    server.setResponse(refreshPath, CannedResponse::json(200, R"({"accessToken":"x"})"));
    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("admin"));
    client.setEmployeeToken(QStringLiteral("employee"));
    QSignalSpy changes(&client, &ApiClient::employeeTokenChanged);

    QCOMPARE(wait(client.employeeFetch(QStringLiteral("/api/employee/me"))).status, 401);
    QVERIFY(!client.hasEmployeeToken());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(client.accessToken(), QStringLiteral("admin"));
    QCOMPARE(server.requestCount("/api/employee/me"), 1);
    QCOMPARE(server.requestCount(refreshPath), 0);

    // A token that replaced the refused one while the answer was on its way stays.
    server.setResponse("/api/employee/me", CannedResponse::json(401, {}, true));
    client.setEmployeeToken(QStringLiteral("stale"));
    auto call = attempt(client.employeeFetch(QStringLiteral("/api/employee/me")));
    QTRY_COMPARE(server.heldCount("/api/employee/me"), 1);
    client.setEmployeeToken(QStringLiteral("fresh"));
    server.release("/api/employee/me");
    QCOMPARE(answerOf(QCoro::waitFor(std::move(call))).status, 401);
    // Only the token that was actually refused is cleared; one set afterwards survives.
    QCOMPARE(client.employeeToken(), QStringLiteral("fresh"));
}

void TestApiClient::transportFailure_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("connection refused") << true;
    QTest::newRow("closed without an answer") << false;
}

// Compares the client's failure text with what plain QNetworkAccessManager reports for the same
// failure.
void TestApiClient::transportFailure()
{
    QFETCH(bool, refused);

    FakeHttpServer server;
    QString address;
    if (refused) {
        // The probe takes a free port and closes it when it leaves this block, so connecting to
        // that port is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        address = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    } else {
        QVERIFY(server.listen());
        CannedResponse dropped;
        dropped.dropConnection = true;
        server.setResponse(thingsPath, dropped);
        address = server.baseAddress();
    }

    // What the network layer itself reports for the same request.
    QNetworkAccessManager plain;
    std::unique_ptr<QNetworkReply> reply(
        plain.get(QNetworkRequest(QUrl(address + QString::fromLatin1(thingsPath)))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait());
    const QString expected = reply->errorString();
    QVERIFY(!expected.isEmpty());

    ApiClient client(address);
    int expiries = 0;
    client.setSessionExpiredListener([&expiries] { ++expiries; });
    const Outcome<ApiResponse> outcome =
        QCoro::waitFor(attempt(client.apiFetch(QString::fromLatin1(thingsPath))));
    const Failure *failure = std::get_if<Failure>(&outcome);
    QVERIFY(failure);
    // A transport failure is a plain UserError, not an ApiError, and it does not end the session.
    QVERIFY(!failure->isApiError);
    QCOMPARE(failure->message, expected);
    QCOMPARE(expiries, 0);
}

// readText is what readErrorText returns, apiMessage is the message toApiError gives, and code is
// the error code, if any.
void TestApiClient::errorText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("readText");
    QTest::addColumn<QString>("apiMessage");
    QTest::addColumn<QString>("code"); // null: none

    const QString fallback = QStringLiteral("Failed to load things.");
    QTest::newRow("message and code")
        << QByteArray(R"({"message":"No access.","error":"old","code":"no_access"})")
        << QStringLiteral("No access.") << QStringLiteral("No access.")
        << QStringLiteral("no_access");
    // readErrorText falls back to "error" and turns a non-string message into text, such as 42
    // becoming "42" or an object becoming compact JSON. toApiError takes only a string message and
    // uses the fallback otherwise.
    QTest::newRow("only error") << QByteArray(R"({"error":"Old style."})")
                                << QStringLiteral("Old style.") << fallback << QString();
    QTest::newRow("numeric message") << QByteArray(R"({"message":42,"error":"e"})")
                                     << QStringLiteral("42") << fallback << QString();
    QTest::newRow("object message") << QByteArray(R"({"message":{"a":1}})")
                                    << QStringLiteral(R"({"a":1})") << fallback << QString();
    QTest::newRow("null message") << QByteArray(R"({"message":null,"error":"E"})")
                                  << QStringLiteral("E") << fallback << QString();
    // A code is kept only when it is a string; a numeric 7 gives no code.
    QTest::newRow("code not text") << QByteArray(R"({"message":"M","code":7})")
                                   << QStringLiteral("M") << QStringLiteral("M") << QString();
    // A body that is not JSON, an empty body, or JSON that is not an object all give the fallback
    // for both readings.
    QTest::newRow("not JSON") << QByteArray("<html>Bad gateway</html>") << fallback << fallback
                              << QString();
    QTest::newRow("empty body") << QByteArray() << fallback << fallback << QString();
    QTest::newRow("JSON but no object")
        << QByteArray(R"(["message"])") << fallback << fallback << QString();
}

// Status 418 stands for any failed answer; the row decides what each helper reads from its body.
void TestApiClient::errorText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, readText);
    QFETCH(QString, apiMessage);
    QFETCH(QString, code);

    const QString fallback = QStringLiteral("Failed to load things.");
    const ApiResponse response{418, body, {}};
    QCOMPARE(readErrorText(response, fallback), readText);
    const ApiError error = toApiError(response, fallback);
    QCOMPARE(error.message(), apiMessage);
    QCOMPARE(error.status(), 418);
    QCOMPARE(error.code().has_value(), !code.isNull());
    if (!code.isNull())
        QCOMPARE(*error.code(), code);

    // requireSuccess throws a plain UserError carrying the readErrorText wording; reaching the
    // ApiError handler would mean it threw the wrong type.
    try {
        requireSuccess(response, fallback);
        QFAIL("a failed answer passed");
    } catch (const ApiError &) {
        QFAIL("a plain failure raised an ApiError");
    } catch (const UserError &plain) {
        QCOMPARE(plain.message(), readText);
    }
    // requireSuccessOrApiError throws an ApiError that carries toApiError's message and the
    // answer's status.
    try {
        requireSuccessOrApiError(response, fallback);
        QFAIL("a failed answer passed");
    } catch (const ApiError &raised) {
        QCOMPARE(raised.message(), apiMessage);
        QCOMPARE(raised.status(), 418);
    }
}

// Success answers are parsed strictly: an array where an object is expected, or trailing text
// after JSON, raises UserError with the fallback text.
void TestApiClient::successBodies()
{
    const QString fallback = QStringLiteral("Failed to load things.");
    const ApiResponse object{200, R"({"a":1})", {}};
    QCOMPARE(jsonObject(object, fallback).value(QLatin1String("a")).toInt(), 1);
    QCOMPARE(jsonValue(ApiResponse{200, "true", {}}, fallback), QJsonValue(true));
    QCOMPARE(jsonArray(ApiResponse{200, "[1,2]", {}}, fallback).size(), 2);

    const QByteArrayList wrong = {"not json", "", "[1,2]", R"({"a":1} trailing)"};
    for (const QByteArray &body : wrong) {
        try {
            jsonObject(ApiResponse{200, body, {}}, fallback);
            QFAIL(body.constData());
        } catch (const UserError &error) {
            QCOMPARE(error.message(), fallback);
        }
    }
    // A 200 and a 204 pass both require helpers without throwing.
    requireSuccess(object, fallback);
    requireSuccessOrApiError(ApiResponse{204, {}, {}}, fallback);
}

// Absent and empty values are dropped, and a query with nothing left is an empty string with no
// "?". Keys and values are percent-encoded, so a space becomes %20 and & becomes %26.
void TestApiClient::buildQuery_data()
{
    QTest::addColumn<QueryRow>("items");
    QTest::addColumn<QString>("expected");

    const auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    QTest::newRow("nothing") << QueryRow{} << QString();
    QTest::newRow("only absent and empty")
        << QueryRow{{QStringLiteral("search"), QVariant()},
                    {QStringLiteral("status"), QVariant(QString())},
                    {QStringLiteral("owner"), s("")}}
        << QString();
    QTest::newRow("paging and text") << QueryRow{{QStringLiteral("page"), 2},
                                                 {QStringLiteral("pageSize"), 50},
                                                 {QStringLiteral("status"), s("")},
                                                 {QStringLiteral("search"), s("a b&c")}}
                                     << QStringLiteral("?page=2&pageSize=50&search=a%20b%26c");
    // A value of 3.0 prints as "3". 9007199254740993 is 2^53 + 1, which a double cannot hold
    // exactly, so the row shows that the integer is printed as given.
    QTest::newRow("numbers") << QueryRow{{QStringLiteral("offset"), -15},
                                         {QStringLiteral("ratio"), 2.5},
                                         {QStringLiteral("whole"), 3.0},
                                         {QStringLiteral("zero"), 0},
                                         {QStringLiteral("big"), qint64(9007199254740993)}}
                             << QStringLiteral("?offset=-15&ratio=2.5&whole=3&zero=0&big="
                                               "9007199254740993");
    QTest::newRow("booleans") << QueryRow{{QStringLiteral("active"), true},
                                          {QStringLiteral("archived"), false}}
                              << QStringLiteral("?active=true&archived=false");
    // The é is encoded as its UTF-8 bytes %C3%A9. Reserved characters in values and the space in a
    // key are encoded too.
    QTest::newRow("reserved and non-ASCII")
        << QueryRow{{QStringLiteral("q"), s("é/?=+#")}, {QStringLiteral("from utc"), s("x")}}
        << QStringLiteral("?q=%C3%A9%2F%3F%3D%2B%23&from%20utc=x");
}

void TestApiClient::buildQuery()
{
    QFETCH(QueryRow, items);
    QFETCH(QString, expected);

    QList<QueryItem> query;
    for (const auto &[key, value] : items)
        query.append(QueryItem(key, value));
    // The leading :: picks the free function, because the test slot of the same name would
    // otherwise hide it.
    QCOMPARE(::buildQuery(query), expected);
}

void TestApiClient::optionalQueryValues()
{
    const std::optional<QString> none;
    const std::optional<int> size = 25;
    // An empty optional is skipped and present ones print their values, in the order given.
    QCOMPARE(::buildQuery({{QStringLiteral("search"), none},
                           {QStringLiteral("pageSize"), size},
                           {QStringLiteral("vm"), QStringLiteral("vm-1")}}),
             QStringLiteral("?pageSize=25&vm=vm-1"));
}

// In "answered page size counts" the request asks for 2 but the service answers 3, so pages hold
// 3, 3 and 1 items. The total of 7 is reached after page 3, and pages 2 and 3 are asked with size
// 3. With no total count, only page 1 is read.
void TestApiClient::readAllPages_data()
{
    QTest::addColumn<int>("requestedSize");
    QTest::addColumn<QVariant>("totalCount");
    QTest::addColumn<QVariant>("answeredSize");
    QTest::addColumn<QList<int>>("pageLengths"); // what each page holds, from page 1
    QTest::addColumn<QList<int>>("pagesAsked");

    QTest::newRow("three pages") << 2 << QVariant(5) << QVariant() << QList<int>{2, 2, 1}
                                 << QList<int>{1, 2, 3};
    // The total claims 8, but the empty page 2 ends the read before pages 3 and 4.
    QTest::newRow("stops at the first empty page")
        << 2 << QVariant(8) << QVariant() << QList<int>{2, 0, 2, 2} << QList<int>{1, 2};
    QTest::newRow("answered page size counts")
        << 2 << QVariant(7) << QVariant(3) << QList<int>{3, 3, 1, 0} << QList<int>{1, 2, 3};
    QTest::newRow("empty fleet") << 100 << QVariant(0) << QVariant() << QList<int>{0}
                                 << QList<int>{1};
    // A total of 2 is met by the first page, so page 2 is never asked even though it has items.
    QTest::newRow("one full page")
        << 2 << QVariant(2) << QVariant() << QList<int>{2, 2} << QList<int>{1};
    QTest::newRow("no total count")
        << 2 << QVariant() << QVariant() << QList<int>{2, 2} << QList<int>{1};
}

void TestApiClient::readAllPages()
{
    QFETCH(int, requestedSize);
    QFETCH(QVariant, totalCount);
    QFETCH(QVariant, answeredSize);
    QFETCH(QList<int>, pageLengths);
    QFETCH(QList<int>, pagesAsked);

    auto asked = std::make_shared<QList<std::pair<int, int>>>();
    // Records every (page, size) request, and numbers items page * 100 + i so that the
    // concatenation shows which pages were read.
    PageFetcher fetch = [asked, pageLengths, totalCount,
                         answeredSize](int page, int size) -> QCoro::Task<PageAnswer> {
        asked->append({page, size});
        QJsonObject answer;
        QJsonArray items;
        // value() returns 0 past the end of the list, so pages beyond the row's list come back
        // empty.
        for (int i = 0; i < pageLengths.value(page - 1); ++i)
            items.append(page * 100 + i);
        answer.insert(QStringLiteral("items"), items);
        if (totalCount.isValid())
            answer.insert(QStringLiteral("totalCount"), totalCount.toInt());
        if (answeredSize.isValid())
            answer.insert(QStringLiteral("pageSize"), answeredSize.toInt());
        co_return PageAnswer::fromJson(answer);
    };

    const QJsonArray all = QCoro::waitFor(::readAllPages(fetch, requestedSize));

    // Later pages are asked with the size the service answered, so that they line up.
    const int laterSize = answeredSize.isValid() ? answeredSize.toInt() : requestedSize;
    QList<int> pages;
    for (const auto &[page, size] : *asked) {
        pages.append(page);
        QCOMPARE(size, page == 1 ? requestedSize : laterSize);
    }
    QCOMPARE(pages, pagesAsked);
    QJsonArray expected;
    for (int page : pagesAsked) {
        for (int i = 0; i < pageLengths.value(page - 1); ++i)
            expected.append(page * 100 + i);
    }
    QCOMPARE(all, expected);
}

void TestApiClient::readAllPagesPassesFailuresOn()
{
    // Page 1 succeeds and page 2 throws; the read must fail with that text instead of returning
    // page 1's items.
    PageFetcher fetch = [](int page, int) -> QCoro::Task<PageAnswer> {
        if (page == 2)
            throw UserError(QStringLiteral("Failed to load machines."));
        // Two items, a total of 6 and a page size of 2, so the read does go on to page 2.
        co_return PageAnswer{QJsonArray{1, 2}, 6, 2};
    };
    const Outcome<QJsonArray> outcome = QCoro::waitFor(attempt(::readAllPages(fetch, 2)));
    QVERIFY(std::holds_alternative<Failure>(outcome));
    QCOMPARE(std::get<Failure>(outcome).message, QStringLiteral("Failed to load machines."));
}

// Each page holds ten records. With a page cap of 30 the read gets 300 entries. With an entry cap
// of 95 it asks 10 pages and stops delivering at 95. A repeated page ends the read after 2 pages
// with 10 entries.
void TestApiClient::pagedReadStops_data()
{
    QTest::addColumn<qint64>("totalCount");
    QTest::addColumn<QString>("pages"); // what each page holds: fresh ids, the same, or half new
    QTest::addColumn<int>("pageCap");
    QTest::addColumn<qint64>("entryCap");
    QTest::addColumn<int>("pagesAsked");
    QTest::addColumn<int>("entries");

    // The service claims a billion entries: only the caps or what it sends end the read.
    const qint64 endless = 1'000'000'000;
    QTest::newRow("endless fresh pages stop at the page cap")
        << endless << "fresh" << 30 << qint64(100000) << 30 << 300;
    QTest::newRow("endless fresh pages stop at the entry cap")
        << endless << "fresh" << 1000 << qint64(95) << 10 << 95;
    QTest::newRow("the same page again stops the read")
        << endless << "same" << 1000 << qint64(100000) << 2 << 10;
    // Page 1 brings 10 ids; pages 2 to 4 each repeat 5 ids and add 5 new ones, giving 10 + 3 × 5 =
    // 25 entries over the 4 pages that the total of 40 records spans.
    QTest::newRow("overlapping pages keep each entry once")
        << qint64(40) << "overlap" << 1000 << qint64(100000) << 4 << 25;
    // With the default caps the read of an endless list ends at 1000 pages and 10000 entries, as
    // this row's expected counts state.
    QTest::newRow("default caps hold against an endless list")
        << endless << "fresh" << paging::Caps{}.pages << paging::Caps{}.entries << 1000 << 10000;
}

void TestApiClient::pagedReadStops()
{
    QFETCH(qint64, totalCount);
    QFETCH(QString, pages);
    QFETCH(int, pageCap);
    QFETCH(qint64, entryCap);

    auto asked = std::make_shared<int>(0);
    // Pages of ten records; ids are page * 100 + i ("same": page 1's ids each time, "overlap":
    // the five new ones of the page before, then five new ones).
    PageFetcher fetch = [asked, totalCount, pages](int page, int) -> QCoro::Task<PageAnswer> {
        ++*asked;
        QJsonArray items;
        for (int i = 0; i < 10; ++i) {
            int id = page * 100 + i;
            if (pages == u"same")
                id = 100 + i;
            else if (pages == u"overlap")
                id = i < 5 ? (page - 1) * 100 + i : page * 100 + i - 5;
            items.append(QJsonObject{{QStringLiteral("id"), id}});
        }
        co_return PageAnswer{items, totalCount, 10};
    };
    int entries = 0;
    // Counts the entries the sink is handed, after repeats have been dropped and caps applied.
    paging::PageSink sink = [&entries](const QJsonArray &items) { entries += int(items.size()); };
    // Reads pages of 10 with the row's caps.
    QCoro::waitFor(paging::readPages(fetch, 10, sink, {pageCap, entryCap}));
    // Compares against the row's column of that name directly.
    QTEST(*asked, "pagesAsked");
    QTEST(entries, "entries");
}

void TestApiClient::nothingLeavesTheOrigin_data()
{
    // %1 is another server's host and port, which must never be reached.
    QTest::addColumn<QString>("path");
    // %2 is the service's own port, filled in after %1.
    QTest::addColumn<bool>("refused"); // else it goes to the service itself

    QTest::newRow("the service's own path") << "/api/things" << false;
    QTest::newRow("user-info: @host:port") << "@%1/api/things" << true;
    // A leading slash keeps the @ inside the path, so the request reaches the service itself and
    // gets its 404.
    QTest::newRow("slash then @host:port") << "/@%1/api/things" << false;
    QTest::newRow("network path //host") << "//%1/api/things" << true;
    QTest::newRow("absolute address elsewhere") << "http://%1/api/things" << true;
    QTest::newRow("other scheme, same host") << "https://127.0.0.1:%2/api/things" << true;
    QTest::newRow("user-info before the service's own address")
        << "http://x@127.0.0.1:%2/api/things" << true;
    QTest::newRow("backslashes") << "\\\\%1/api/things" << true;
}

void TestApiClient::nothingLeavesTheOrigin()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    FakeHttpServer service;
    FakeHttpServer other;
    QVERIFY(service.listen());
    QVERIFY(other.listen());
    // The first arg() fills %1 with the other server's address, and the second fills %2 with the
    // service's port.
    const QString target =
        path.arg(QStringLiteral("127.0.0.1:%1").arg(other.port())).arg(service.port());

    ApiClient client(service.baseAddress());
    client.setAccessToken(QStringLiteral("secret"));
    // A download as the archive sync makes it, and a plain call.
    RequestOptions download;
    download.answerLimit = 1000;
    const ApiResponse downloaded = wait(client.apiFetch(target, download));
    const ApiResponse fetched = wait(client.apiFetch(target));
    for (const ApiResponse &answer : {downloaded, fetched}) {
        if (refused) {
            QCOMPARE(answer.status, -1);
            // A refused target gives status -1 with the client's fixed text, and nothing is sent
            // anywhere.
            QCOMPARE(QString::fromUtf8(answer.body), ApiClient::otherOriginFailure);
        } else {
            // No route is set for this path, so the service answers 404.
            QCOMPARE(answer.status, 404); // the service's own answer
        }
    }
    QCOMPARE(service.requests().size(), refused ? 0 : 2);
    // The bearer goes only to the service's own origin.
    for (const RecordedRequest &request : service.requests())
        QCOMPARE(authorization(request), QByteArray("Bearer secret"));
    // Gives any stray connection time to reach the other server before its count is read.
    QTest::qWait(20);
    QCOMPARE(other.connectionCount(), 0);
}

// Redirects to another origin are refused, whether 302 or a method-keeping 307; a redirect within
// the service is followed.
void TestApiClient::redirects_data()
{
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<int>("status");
    QTest::newRow("to another origin: refused") << false << 302;
    QTest::newRow("to another origin, method kept: refused") << false << 307;
    QTest::newRow("within the service: followed with the bearer") << true << 302;
}

void TestApiClient::redirects()
{
    QFETCH(bool, sameOrigin);
    QFETCH(int, status);
    FakeHttpServer service;
    FakeHttpServer other;
    QVERIFY(service.listen());
    QVERIFY(other.listen());
    other.setResponse("/moved", CannedResponse::json(200, R"({"where":"other"})"));
    service.setResponse("/moved", CannedResponse::json(200, R"({"where":"service"})"));
    const QString base = sameOrigin ? service.baseAddress() : other.baseAddress();
    CannedResponse moved{status, {}, {}};
    moved.withHeader("Location", (base + QStringLiteral("/moved")).toUtf8());
    // The cookie on the redirect answer is part of what the redirect hands over.
    moved.withHeader("Set-Cookie", "trail=1; Path=/");
    service.setResponse(thingsPath, moved);

    ApiClient client(service.baseAddress());
    client.setAccessToken(QStringLiteral("secret"));
    const ApiResponse answer = wait(client.apiFetch(QString::fromLatin1(thingsPath)));
    if (sameOrigin) {
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(R"({"where":"service"})"));
        // value(0) yields an empty request when /moved was never hit, so the comparison fails
        // instead of crashing.
        QCOMPARE(authorization(service.requests("/moved").value(0)), QByteArray("Bearer secret"));
    } else {
        QCOMPARE(answer.status, -1);
        QCOMPARE(QString::fromUtf8(answer.body), ApiClient::redirectFailure);
    }
    QTest::qWait(20);
    // Even refused redirects never contact the other server.
    QCOMPARE(other.connectionCount(), 0);
}

// The client's limit for held answers is 1 MiB. Exactly 1 MiB passes; one byte over is refused
// even with no Content-Length. A download with its own 4 MiB limit accepts 3 MiB and refuses 512
// MiB.
void TestApiClient::oversizedAnswer_data()
{
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<bool>("announced"); // Content-Length sent
    QTest::addColumn<bool>("ownLimit");  // the request names its own limit (a download)
    QTest::addColumn<bool>("refused");

    const qint64 mb = qint64(1) << 20;
    QTest::newRow("at the limit") << mb << true << false << false;
    QTest::newRow("endless, length announced") << 512 * mb << true << false << true;
    QTest::newRow("endless, no length") << 512 * mb << false << false << true;
    QTest::newRow("one byte over, no length") << mb + 1 << false << false << true;
    QTest::newRow("a download within its own limit") << 3 * mb << false << true << false;
    QTest::newRow("a download past its own limit") << 512 * mb << false << true << true;
}

void TestApiClient::oversizedAnswer()
{
    QFETCH(qint64, bodyBytes);
    QFETCH(bool, announced);
    QFETCH(bool, ownLimit);
    QFETCH(bool, refused);
    // The limit named in the failure text: the request's own for a download, otherwise the
    // client's.
    const qint64 limit = ownLimit ? qint64(4) << 20 : qint64(1) << 20;

    FakeHttpServer server;
    QVERIFY(server.listen());
    // A body that opens with a quote and is then filled to bodyBytes in all.
    CannedResponse endless = CannedResponse::json(200, "\"");
    endless.streamBytes = bodyBytes - 1;
    endless.announceLength = announced;
    server.setResponse(thingsPath, endless);
    server.setResponse("/api/other", CannedResponse::json(200, R"({"ok":true})"));

    ApiClient client(server.baseAddress());
    // Sets the held-answer limit that requests without their own limit are held to.
    client.setLimits({.answerBytes = qint64(1) << 20});
    RequestOptions options;
    if (ownLimit)
        options.answerLimit = limit;
    const ApiResponse answer = wait(client.apiFetch(QString::fromLatin1(thingsPath), options));
    if (refused) {
        QCOMPARE(answer.status, -1);
        QCOMPARE(QString::fromUtf8(answer.body), ApiClient::answerTooLargeFailure(limit));
        // The client stopped taking the body near the limit: what was written is the limit,
        // the reply's buffer and what the sockets hold, nowhere near the whole body.
        QVERIFY2(server.streamedBytes(thingsPath) < 64 * (qint64(1) << 20),
                 QByteArray::number(server.streamedBytes(thingsPath)));
    } else {
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.size(), bodyBytes);
    }
    // The client goes on as before.
    QCOMPARE(wait(client.apiFetch(QStringLiteral("/api/other"))).status, 200);
}

// A sink receives the body in pieces as they arrive instead of holding the whole body in the
// answer.
void TestApiClient::sinkTakesTheBodyAsItArrives()
{
    // Far above the client's limit for held answers: a sunk body is not bounded by it.
    const qint64 bodyBytes = qint64(24) << 20;
    FakeHttpServer server;
    QVERIFY(server.listen());
    CannedResponse large;
    large.headers = {{"Content-Type", "text/csv"}};
    large.body = "id,result\r\n";
    // The CSV header row plus filler, 24 MiB in all.
    large.streamBytes = bodyBytes - large.body.size();
    server.setResponse(thingsPath, large);

    ApiClient client(server.baseAddress());
    client.setLimits({.answerBytes = qint64(1) << 20});
    qint64 taken = 0;
    int chunks = 0;
    qint64 writtenAtFirstChunk = -1;
    QByteArray start;
    RequestOptions options;
    // Keeps the first 11 bytes, the length of "id,result\r\n", and counts the rest. Returning true
    // tells the client to keep reading.
    options.sink = [&](QByteArrayView chunk) {
        if (chunks++ == 0)
            writtenAtFirstChunk = server.streamedBytes(thingsPath);
        if (start.size() < 11)
            start += chunk.first(qMin<qsizetype>(chunk.size(), 11 - start.size())).toByteArray();
        taken += chunk.size();
        return true;
    };
    const ApiResponse answer = wait(client.apiFetch(QString::fromLatin1(thingsPath), options));
    QCOMPARE(answer.status, 200);
    // A sunk body is not also kept in the answer.
    QVERIFY(answer.body.isEmpty());
    QCOMPARE(taken, bodyBytes);
    QCOMPARE(start, QByteArray("id,result\r\n"));
    QVERIFY2(chunks > 1, QByteArray::number(chunks));
    // The first chunk came while most of the body was still to be written.
    QVERIFY2(writtenAtFirstChunk < bodyBytes / 2, QByteArray::number(writtenAtFirstChunk));
}

// The four ways a streamed call can end that sinkOutcomes checks.
enum class SinkCase { ServerError, CutShort, SinkRefuses, RenewedFirst };

// A 500 keeps its body as an ordinary error answer. A connection cut after 1 MiB of about 4 MiB
// throws. A sink returning false ends the call with sinkFailure. A 401 that is renewed feeds only
// the retried body.
void TestApiClient::sinkOutcomes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");      // -1: the call threw
    QTest::addColumn<QString>("message"); // the thrown text, or the body's message
    QTest::addColumn<bool>("sinkFed");

    QTest::newRow("500 keeps its message, feeds nothing")
        << int(SinkCase::ServerError) << 500 << "Export is down." << false;
    QTest::newRow("answer cut short throws") << int(SinkCase::CutShort) << -1 << QString() << true;
    QTest::newRow("sink refusing ends the call")
        << int(SinkCase::SinkRefuses) << -1 << ApiClient::sinkFailure << true;
    QTest::newRow("401 before renewal never reaches the sink")
        << int(SinkCase::RenewedFirst) << 200 << QString() << true;
}

void TestApiClient::sinkOutcomes()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, sinkFed);

    FakeHttpServer server;
    QVERIFY(server.listen());
    CannedResponse streamed;
    streamed.body = "id\r\n";
    streamed.streamBytes = qint64(4) << 20;
    switch (SinkCase(kind)) {
    case SinkCase::ServerError:
        server.setResponse(thingsPath,
                           CannedResponse::json(500, R"({"message":"Export is down."})"));
        break;
    case SinkCase::CutShort:
        streamed.cutAfter = qint64(1) << 20;
        server.setResponse(thingsPath, streamed);
        break;
    case SinkCase::SinkRefuses:
        server.setResponse(thingsPath, streamed);
        break;
    case SinkCase::RenewedFirst:
        // After renewal, only the 4-byte body "id\r\n" follows, so it is all the sink should get.
        streamed.streamBytes = 0;
        server.script(thingsPath,
                      {CannedResponse::json(401, R"({"message":"expired"})"), streamed});
        server.setResponse(refreshPath, CannedResponse::json(200, R"({"accessToken":"fresh"})"));
        break;
    }

    ApiClient client(server.baseAddress());
    client.setAccessToken(QStringLiteral("old"));
    QByteArray fed;
    RequestOptions options;
    // Collects everything fed to the sink; only in SinkRefuses does it turn the first chunk down.
    options.sink = [&](QByteArrayView chunk) {
        fed += chunk.toByteArray();
        return SinkCase(kind) != SinkCase::SinkRefuses;
    };
    const ApiResponse answer = wait(client.apiFetch(QString::fromLatin1(thingsPath), options));
    QCOMPARE(answer.status, status);
    QCOMPARE(!fed.isEmpty(), sinkFed);
    if (status == -1) {
        QVERIFY(!answer.body.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(QString::fromUtf8(answer.body), message);
        else
            QVERIFY(fed.size() < streamed.body.size() + streamed.streamBytes);
    } else if (status == 500) {
        QCOMPARE(readErrorText(answer, QStringLiteral("fallback")), message);
    } else {
        // The 401's body never reached the sink; only the retried body did.
        QCOMPARE(fed, QByteArray("id\r\n"));
        QVERIFY(answer.body.isEmpty());
    }
}

// A call that stalls past the inactivity limit fails by itself, while other calls on the same
// client go on.
void TestApiClient::stalledCallFailsAlone()
{
    using namespace std::chrono_literals;
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The answer never comes.
    server.setResponse(thingsPath, CannedResponse::json(200, "{}", true));
    server.setResponse("/api/other", CannedResponse::json(200, R"({"ok":true})"));

    ApiClient client(server.baseAddress());
    client.setLimits({.answerBytes = qint64(1) << 20, .inactivity = 300ms});
    auto stalledCall = attempt(client.apiFetch(QString::fromLatin1(thingsPath)));
    QTRY_COMPARE(server.heldCount(thingsPath), 1);
    // Other calls go on meanwhile.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(wait(client.apiFetch(QStringLiteral("/api/other"))).status, 200);
    const ApiResponse answer = answerOf(QCoro::waitFor(std::move(stalledCall)));
    QCOMPARE(answer.status, -1);
    QCOMPARE(QString::fromUtf8(answer.body), ApiClient::inactivityFailure(300ms));
    // The failure text names the limit in seconds.
    QCOMPARE(ApiClient::inactivityFailure(60s),
             QStringLiteral("The service stopped answering (nothing arrived for 60 seconds)."));
}

// Command-line --service wins over the VELTRATEAM_SERVICE_URL variable, which wins over the
// compiled default; trailing slashes are trimmed. A missing value, a non-http scheme or no host
// fails, and the address stays as it was.
void TestApiClient::serviceAddress_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // null: the compiled default

    const QString program = QStringLiteral("veltrateam");
    QTest::newRow("compiled default") << QStringList{program} << QString() << true << QString();
    QTest::newRow("environment") << QStringList{program, QStringLiteral("--minimized")}
                                 << QStringLiteral("http://10.0.0.5:8080/") << true
                                 << QStringLiteral("http://10.0.0.5:8080");
    QTest::newRow("command line wins")
        << QStringList{program, QStringLiteral("--service"), QStringLiteral("https://a.example")}
        << QStringLiteral("http://10.0.0.5:8080") << true << QStringLiteral("https://a.example");
    // The joined "--service=" form is accepted too, and its doubled trailing slash is trimmed as
    // well.
    QTest::newRow("joined form") << QStringList{program, QStringLiteral(
                                                             "--service=https://b.example:5001//")}
                                 << QString() << true << QStringLiteral("https://b.example:5001");
    QTest::newRow("missing value")
        << QStringList{program, QStringLiteral("--service")} << QString() << false << QString();
    QTest::newRow("not http") << QStringList{program, QStringLiteral("--service"),
                                             QStringLiteral("ftp://c.example")}
                              << QString() << false << QString();
    QTest::newRow("no host") << QStringList{program, QStringLiteral("--service=https://")}
                             << QString() << false << QString();
}

void TestApiClient::serviceAddress()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    // The address is global, so each row starts again from the compiled default.
    QVERIFY(ServiceAddress::set(ServiceAddress::compiledDefault()));
    const QString compiled = ServiceAddress::current();
    QVERIFY(!compiled.endsWith(QLatin1Char('/')));
    if (environment.isNull())
        qunsetenv("VELTRATEAM_SERVICE_URL");
    else
        qputenv("VELTRATEAM_SERVICE_URL", environment.toUtf8());
    // Removes the variable when the row ends, whatever happens in it.
    const auto restore = qScopeGuard([] { qunsetenv("VELTRATEAM_SERVICE_URL"); });

    if (!ok)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(".")));
    QCOMPARE(ServiceAddress::applyOverrides(arguments), ok);
    QCOMPARE(ServiceAddress::current(), expected.isNull() ? compiled : expected);
    // isEncrypted follows whether the current address starts with https.
    QCOMPARE(ServiceAddress::isEncrypted(), ServiceAddress::current().startsWith(u"https"));
    QVERIFY(ServiceAddress::isEncrypted(QStringLiteral("https://x.example")));
    QVERIFY(!ServiceAddress::isEncrypted(QStringLiteral("http://x.example")));
}

// The client needs only a core application, with no GUI.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"

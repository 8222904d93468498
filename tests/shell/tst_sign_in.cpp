/*
 * Tests the desktop sign-in flow end to end: the form controller, the window's state, the session
 * service and the HTTP client, run against either a simulated service or a fake HTTP server. Each
 * test builds a Console, which wires one client, one on-disk store and one session service
 * together and opens windows over them. Tests that need the service's real rules use the simulated
 * server; tests that need exact answers or request bodies use the fake server. Single sign-on
 * tests drive the identity provider's pages through a Browser that shares the client's cookie jar,
 * then hand the returned address to the window.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "shell/app_state.h"
#include "shell/sign_in_controller.h"
#include "task_wait.h"

#include "areas/administrators/administrators.h"
#include "core/auth/totp.h"
#include "core/db/database.h"
#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

const QString avery = QStringLiteral("avery.stone@northwind.example");
const QString averyPassword = QStringLiteral("SuperDemo-1");
const QString blake = QStringLiteral("blake.rivera@northwind.example");
const QString dana = QStringLiteral("dana.okafor@contoso.example");
const QString danaPassword = QStringLiteral("MfaDemo-1");
const QString danaSecret = QStringLiteral("T6V8NEK2PN1ZO2417NSD7YB0XAA95HIW");
const QString jordan = QStringLiteral("jordan.rivera@northwind.example");
const QString jordanPassword = QStringLiteral("EmployeeDemo-1");

// Texts compared verbatim against what the form shows; any change to the controller's wording must
// be mirrored here.
const QString expiredNotice = QStringLiteral("Your session expired — please sign in again.");
const QString ssoNotCompleted =
    QStringLiteral("Single sign-on did not complete. Please try again or use your password.");
const QString ssoNotEstablished = QStringLiteral(
    "Single sign-on completed but the session could not be established. Please try again.");
const QString tooManyAttempts =
    QStringLiteral("Too many attempts. Please wait a minute and try again.");

// The console's side of one window: client, store, sessions and the window's state, on a
// service at `base`.
struct Console
{
    // Declared first, so the directory exists before the store's file path is built from it in the
    // constructor below.
    QTemporaryDir dir;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<LocalStore> store;
    // Built from references to client and store, so it must stay declared after them; members are
    // destroyed in reverse order, so the session goes before the store and client it refers to.
    std::unique_ptr<SessionService> session;
    // Declared last, so it is destroyed first and never outlives the session it was built on.
    std::unique_ptr<AppState> app;

    explicit Console(const QString &base)
        : client(std::make_unique<ApiClient>(base))
        , store(std::make_unique<LocalStore>(dir.filePath(QStringLiteral("localstore.ini"))))
        , session(std::make_unique<SessionService>(*client, *store))
    {}

    // A window opened at `address` (the process keeps its client, jar and store).
    AppState &open(const QString &address = QStringLiteral("/"))
    {
        // The old window is torn down before the new one is built, so at most one AppState is
        // attached to the session at any time; client, cookie jar and store survive, which is how
        // tests simulate a restart.
        app.reset();
        app = std::make_unique<AppState>(*session, address);
        app->start();
        return *app;
    }

    // Precondition: the window must currently show a sign-in form; signIn() is null once signed
    // in, and this dereferences it unchecked.
    SignInController &signIn() { return *app->signIn(); }
    // std::nullopt means the key is absent, which the tests use to tell "removed" apart from an
    // empty value.
    std::optional<QString> stored(const QString &key) const { return store->value(key); }
};

// A browser on the console's cookie jar, for the identity provider's pages.
class Browser
{
public:
    explicit Browser(ApiClient &client)
    {
        QNetworkCookieJar *jar = client.networkAccessManager()->cookieJar();
        // Qt's setCookieJar makes this manager the jar's parent, so without the next line
        // destroying the Browser would delete the client's jar.
        m_nam.setCookieJar(jar);
        jar->setParent(client.networkAccessManager()); // shared, still the client's
    }

    // Answers the status and the Location header; redirects are not followed.
    std::pair<int, QUrl> send(const QByteArray &method, const QUrl &url,
                              const QByteArray &body = {})
    {
        QNetworkRequest request(url);
        // Manual redirects let the caller read the 302 and its Location header instead of having
        // Qt follow it to the app's return address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Blocks for up to 10 seconds; on timeout the reply is read unfinished, so the status
        // comes back as 0.
        finished.wait(10000);
        // deleteLater defers deletion to the event loop, so the reply is still valid for the
        // attribute reads below.
        reply->deleteLater();
        // Without a Location header the returned URL is empty; callers check the status before
        // trusting it.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QUrl::fromEncoded(reply->rawHeader("Location"))};
    }

private:
    QNetworkAccessManager m_nam;
};

// Whether loading the administrator's own record fails.
bool loadFails(SessionService &session)
{
    // Only UserError counts as a failure; any other exception escapes and fails the calling test.
    try {
        testsupport::waitFor(session.loadAdministratorRecord());
        return false;
    } catch (const UserError &) {
        return true;
    }
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    // A body that is not a JSON object yields an empty object, so lookups on it return undefined
    // values rather than throwing.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// Needed so QTest data columns can hold CannedResponse values and QFETCH can read them back.
Q_DECLARE_METATYPE(CannedResponse)

class TestSignIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondFactor();
    void codeIsSentOnlyWhileShown();
    void employeeLandsOnTheWorkspace();
    void submitErrors_data();
    void submitErrors();
    void rememberMe_data();
    void rememberMe();
    void restoreWithoutFlagAsksNothing();
    void restoreWithoutAnswer_data();
    void restoreWithoutAnswer();
    void restore_data();
    void restore();
    void expiryWhileSignedIn();
    void signOut();
    void forgotMode_data();
    void forgotMode();
    void singleSignOnFromTheButtons();
    void ssoReturn_data();
    void ssoReturn();
    void ssoStartFailure_data();
    void ssoStartFailure();
    void ssoMarks_data();
    void ssoMarks();
    void roots_data();
    void roots();
    void startAddress_data();
    void startAddress();

private:
    QString currentCode() const;
    QUrl ssoReturnAddress(Console &console, bool accept);

    // Rebuilt in init() for every test function and data row, so each one starts with a fresh
    // database and clock.
    std::unique_ptr<sim::SimServer> m_sim;
};

void TestSignIn::initTestCase()
{
    // Silences the simulated server's info-level logging so the test output shows only failures.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSignIn::init()
{
    sim::SimConfig config;
    // Lowers the simulated server's password iteration count, keeping the work each login does
    // small.
    config.passwordIterations = 1000;
    m_sim = std::make_unique<sim::SimServer>(config);
    // Port 0 asks for any free port; a zero result means the server did not bind and the test
    // stops here.
    QVERIFY(m_sim->listen(0) != 0);
}

void TestSignIn::cleanup()
{
    m_sim.reset();
}

QString TestSignIn::currentCode() const
{
    // Derives the MFA account's one-time code from its shared secret and the simulated clock, so
    // the code follows any clock.advance() made by a test.
    return sim::totp::code(*sim::totp::base32Decode(danaSecret),
                           sim::totp::stepAt(m_sim->clock().nowSeconds()));
}

// Runs the identity provider's pages in a browser on the console's jar, as far as the
// address it sends the window back to.
QUrl TestSignIn::ssoReturnAddress(Console &console, bool accept)
{
    // Returns an empty URL when the service offers no connection, and callers then treat the flow
    // as not started.
    const QList<SsoConnection> connections =
        testsupport::waitFor(console.session->listSsoConnections());
    if (connections.isEmpty())
        return {};
    const QUrl authorize = testsupport::waitFor(console.session->startSso(connections.first().id));
    // The state token from the authorize address must be echoed in the form, or the provider would
    // not tie the post to this sign-on attempt.
    const QString state = QUrlQuery(authorize).queryItemValue(QStringLiteral("state"));
    const QString blakeId = sim::AdministratorStore(m_sim->database()).byEmail(blake)->id;
    // Accepting posts the chosen administrator's id as the identity; refusing posts a refuse
    // decision instead, which the provider answers with an error return.
    const QByteArray form = "state=" + QUrl::toPercentEncoding(state) +
                            (accept ? "&administratorId=" + QUrl::toPercentEncoding(blakeId)
                                    : QByteArray("&decision=refuse"));
    Browser browser(*console.client);
    const auto [status, location] =
        browser.send("POST", authorize.adjusted(QUrl::RemoveQuery), form);
    // Only a 302 carries the return address; any other status comes back as an empty URL.
    return status == 302 ? location : QUrl();
}

void TestSignIn::secondFactor()
{
    Console console(m_sim->baseUrl().toString());
    // A previously remembered address pre-ticks "remember me"; the assertions below show it stays
    // untouched until the sign-in finishes.
    console.store->setValue(SessionService::rememberedEmailKey, QStringLiteral("old@example.com"));
    AppState &app = console.open();
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    SignInController &form = console.signIn();
    QCOMPARE(form.title(), QStringLiteral("Welcome back"));
    form.setEmail(dana);
    form.setPassword(danaPassword);
    QVERIFY(form.rememberMe());

    QSignalSpy focus(&form, &SignInController::focusRequested);
    // The password is right but the account needs a second factor, so the form switches to code
    // entry and keeps email and password for the next submit.
    testsupport::waitFor(form.submitSignIn());
    QVERIFY(form.codeRequired());
    QCOMPARE(form.title(), QStringLiteral("Verify it's you"));
    QCOMPARE(form.subtitle(), QStringLiteral("Enter the code from your authenticator app."));
    QCOMPARE(form.submitLabel(), QStringLiteral("Verify"));
    QCOMPARE(form.focusField(), QStringLiteral("code"));
    // Exactly one focus request means the switch to the code field asked for focus once.
    QCOMPARE(focus.count(), 1);
    QCOMPARE(form.email(), dana);
    QCOMPARE(form.password(), danaPassword);
    QVERIFY(form.error().isEmpty());
    QVERIFY(!form.busy());
    // No token and no session flag yet: nothing is persisted until the second factor succeeds.
    QVERIFY(!console.client->hasAccessToken());
    QCOMPARE(console.stored(SessionService::rememberedEmailKey),
             std::optional<QString>("old@example.com"));
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);

    // A wrong code: the administrator is refused, and so is the employee attempt that follows.
    form.setCode(QStringLiteral("000000") == currentCode() ? QStringLiteral("111111")
                                                           : QStringLiteral("000000"));
    testsupport::waitFor(form.submitSignIn());
    QVERIFY(!form.error().isEmpty());
    QVERIFY(form.codeRequired());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);

    // Read just before submitting so it matches the simulated clock's current step.
    form.setCode(currentCode());
    testsupport::waitFor(form.submitSignIn());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
    QVERIFY(console.client->hasAccessToken());
    // Only a completed sign-in sets the session flag and replaces the remembered address with the
    // one just used.
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::optional<QString>("1"));
    QCOMPARE(console.stored(SessionService::rememberedEmailKey), std::optional<QString>(dana));
    // The administrator record loads after the state change, so this polls until it arrives.
    QTRY_COMPARE(app.administrator().value("email").toString(), dana);
    QCOMPARE(app.roleLabel(), QStringLiteral("Administrator"));
}

void TestSignIn::codeIsSentOnlyWhileShown()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The scripted answers are served in order: two requests that require a code, then one that
    // succeeds.
    server.script("/api/auth/login", {CannedResponse::json(200, R"({"mfaRequired":true})"),
                                      CannedResponse::json(200, R"({"mfaRequired":true})"),
                                      CannedResponse::json(200, R"({"accessToken":"a1"})")});
    Console console(server.baseAddress());
    SignInController form(*console.session);
    form.setEmail(QStringLiteral("ana@example.com"));
    form.setPassword(QStringLiteral("pw"));
    // A code typed while no code field is shown must not be sent; the first request carries a null
    // code.
    form.setCode(QStringLiteral("typed before it was asked"));
    QSignalSpy signedIn(&form, &SignInController::administratorSignedIn);

    testsupport::waitFor(form.submitSignIn());
    QVERIFY(form.codeRequired());
    // An empty code after the field appears is also sent as null rather than as an empty string.
    form.setCode(QString());
    testsupport::waitFor(form.submitSignIn());
    form.setCode(QStringLiteral("123456"));
    testsupport::waitFor(form.submitSignIn());
    QCOMPARE(signedIn.count(), 1);

    // Exactly three login requests: one per submit, and each resends the same credentials.
    const QList<RecordedRequest> requests = server.requests("/api/auth/login");
    QCOMPARE(requests.size(), 3);
    QCOMPARE(bodyOf(requests[0]).value("totpCode"), QJsonValue(QJsonValue::Null));
    QCOMPARE(bodyOf(requests[1]).value("totpCode"), QJsonValue(QJsonValue::Null));
    QCOMPARE(bodyOf(requests[2]).value("totpCode"), QJsonValue("123456"));
    for (const RecordedRequest &request : requests) {
        QCOMPARE(bodyOf(request).value("email"), QJsonValue("ana@example.com"));
        QCOMPARE(bodyOf(request).value("password"), QJsonValue("pw"));
    }
}

void TestSignIn::employeeLandsOnTheWorkspace()
{
    Console console(m_sim->baseUrl().toString());
    console.store->setValue(SessionService::rememberedEmailKey, QStringLiteral("old@example.com"));
    AppState &app = console.open();
    QSignalSpy rootChanged(&app, &AppState::rootChanged);
    SignInController &form = console.signIn();
    form.setEmail(jordan);
    form.setPassword(jordanPassword);
    // Unticking removes the address remembered before, even though the account turns out to be an
    // employee's.
    form.setRememberMe(false);
    testsupport::waitFor(form.submitSignIn());

    // The administrator login fails for this account, the employee login succeeds, and the window
    // switches root once to the employee workspace at /employee.
    QCOMPARE(app.root(), AppState::Root::Employee);
    QCOMPARE(rootChanged.count(), 1);
    QCOMPARE(app.path(), QStringLiteral("/employee"));
    QVERIFY(console.client->hasEmployeeToken());
    QVERIFY(!console.client->hasAccessToken());
    // An employee sign-in sets neither the console's session flag nor an administrator token.
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);
    QCOMPARE(console.stored(SessionService::rememberedEmailKey), std::nullopt);
    // The employee root has no console sign-in form, so the window's signIn() is null here.
    QVERIFY(!app.signIn());
    // The workspace checks the token with the employee's own record.
    QTRY_COMPARE(app.employeeState(), AppState::EmployeeState::Workspace);
    QCOMPARE(app.employee().value("displayName").toString(), QStringLiteral("Jordan Rivera"));

    // Signing the employee out drops the employee token at once and returns the employee root to
    // its signed-out state.
    app.signOutEmployee();
    QCOMPARE(app.employeeState(), AppState::EmployeeState::SignedOut);
    QVERIFY(!console.client->hasEmployeeToken());
}

void TestSignIn::submitErrors_data()
{
    // Answer for the administrator login, tried first on every submit.
    QTest::addColumn<CannedResponse>("admin");
    // Answer for the employee login, tried only when the administrator login is refused.
    QTest::addColumn<CannedResponse>("employee");
    QTest::addColumn<QString>("error");
    // How many employee logins are expected: 0 when the administrator login is rate-limited, 1
    // when it is refused.
    QTest::addColumn<int>("employeeAttempts");

    const CannedResponse refused = CannedResponse::json(401, R"({"message":"Nope."})");
    // A 429 without a message shows the generic rate-limit text and stops before any employee
    // attempt.
    QTest::newRow("administrator limited")
        << CannedResponse{429, {}, "", false, false} << CannedResponse::json(200, "{}")
        << tooManyAttempts << 0;
    // A 429 with a message shows the service's own text instead of the generic one.
    QTest::newRow("administrator limited, service's own text")
        << CannedResponse::json(429, R"({"message":"Wait 42 s."})")
        << CannedResponse::json(200, "{}") << "Wait 42 s." << 0;
    // When both logins are refused, the employee answer's message is the one shown.
    QTest::newRow("employee's text wins")
        << refused << CannedResponse::json(401, R"({"message":"No."})") << "No." << 1;
    // An employee refusal without a message falls back to the generic failure text.
    QTest::newRow("employee refused without text")
        << refused << CannedResponse{403, {}, "", false, false} << "Sign in failed." << 1;
}

void TestSignIn::submitErrors()
{
    QFETCH(CannedResponse, admin);
    QFETCH(CannedResponse, employee);
    QFETCH(QString, error);
    QFETCH(int, employeeAttempts);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/auth/login", admin);
    server.setResponse("/api/employee/auth/login", employee);
    Console console(server.baseAddress());
    SignInController form(*console.session);
    form.setEmail(QStringLiteral("ana@example.com"));
    form.setPassword(QStringLiteral("pw"));
    QSignalSpy busy(&form, &SignInController::busyChanged);
    testsupport::waitFor(form.submitSignIn());
    QCOMPARE(form.error(), error);
    QCOMPARE(server.requestCount("/api/employee/auth/login"), employeeAttempts);
    // Busy is set once at the start of the submit and cleared once at the end, whichever path is
    // taken.
    QCOMPARE(busy.count(), 2);
    QVERIFY(!form.busy());
    // After a failure the button label is back to its idle text.
    QCOMPARE(form.submitLabel(), QStringLiteral("Sign In"));
}

void TestSignIn::rememberMe_data()
{
    QTest::addColumn<QString>("before"); // the remembered e-mail at start, empty for none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("after"); // empty: removed

    // Surrounding spaces and the tab are trimmed before the address is remembered, so the store
    // holds the bare address.
    QTest::newRow("ticked, trimmed") << ""
                                     << "  " + avery + "\t" << true << avery;
    QTest::newRow("ticked, replaces") << "old@example.com" << avery << true << avery;
    QTest::newRow("unticked, removed") << "old@example.com" << avery << false << "";
}

void TestSignIn::rememberMe()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(bool, tick);
    QFETCH(QString, after);

    Console console(m_sim->baseUrl().toString());
    if (!before.isEmpty())
        console.store->setValue(SessionService::rememberedEmailKey, before);
    console.open();
    SignInController &form = console.signIn();
    // A remembered address pre-fills the email field, ticks "remember me" and moves focus to the
    // password; with none, focus starts on the email field.
    QCOMPARE(form.email(), before);
    QCOMPARE(form.rememberMe(), !before.isEmpty());
    QCOMPARE(form.focusField(),
             before.isEmpty() ? QStringLiteral("email") : QStringLiteral("password"));

    form.setEmail(typed);
    form.setPassword(averyPassword);
    form.setRememberMe(tick);
    testsupport::waitFor(form.submitSignIn());
    QCOMPARE(console.app->consoleState(), AppState::ConsoleState::SignedIn);
    // An empty expected value means the key must be gone from the store, not merely empty.
    QCOMPARE(console.stored(SessionService::rememberedEmailKey),
             after.isEmpty() ? std::nullopt : std::optional<QString>(after));
}

void TestSignIn::restoreWithoutFlagAsksNothing()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    Console console(server.baseAddress());
    AppState &app = console.open();
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    QVERIFY(app.signIn());
    // With no session flag stored, the window goes straight to the sign-in form with no notice.
    QVERIFY(app.signIn()->info().isEmpty());
    // Gives the event loop 50 ms in which any stray restore request would reach the server before
    // the counts are read.
    QTest::qWait(50);
    QCOMPARE(server.requestCount("/api/administrators/me"), 0);
    QCOMPARE(server.requestCount("/api/auth/refresh"), 0);
}

void TestSignIn::restoreWithoutAnswer_data()
{
    QTest::addColumn<bool>("silent"); // the service never answers, else it drops the connection
    QTest::newRow("connection dropped") << false;
    QTest::newRow("no answer at all") << true;
}

void TestSignIn::restoreWithoutAnswer()
{
    using namespace std::chrono_literals;
    QFETCH(bool, silent);
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The two variants are described by the "silent" column's comment: one never answers the
    // record request, the other drops the connection.
    server.setResponse("/api/administrators/me", silent ? CannedResponse::json(200, "{}", true)
                                                        : CannedResponse{200, {}, "", false, true});
    Console console(server.baseAddress());
    // A 300 ms inactivity limit lets the silent case time out quickly, and its error text is
    // compared against the client's own inactivity message.
    console.client->setLimits({.inactivity = 300ms});
    // Setting the flag makes the opened window attempt a restore instead of showing the form at
    // once.
    console.session->markHadSession();
    AppState &app = console.open();
    QCOMPARE(app.consoleState(), AppState::ConsoleState::Restoring);
    QTRY_COMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    // The service could not be reached: that is said, and it is no expiry.
    QVERIFY(!app.signIn()->error().isEmpty());
    if (silent)
        QCOMPARE(app.signIn()->error(), ApiClient::inactivityFailure(300ms));
    QVERIFY(app.signIn()->info().isEmpty());
    QVERIFY(!app.sessionExpired());
    // A failed restore clears the flag, so the next start does not try again.
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);
}

void TestSignIn::restore_data()
{
    QTest::addColumn<QString>("cookie"); // "valid", "expired", "revoked", "none"
    QTest::addColumn<bool>("restored");

    QTest::newRow("valid cookie") << "valid" << true;
    QTest::newRow("expired cookie") << "expired" << false;
    QTest::newRow("revoked cookie") << "revoked" << false;
    QTest::newRow("no cookie") << "none" << false;
}

void TestSignIn::restore()
{
    QFETCH(QString, cookie);
    QFETCH(bool, restored);

    Console console(m_sim->baseUrl().toString());
    // Signs in directly through the session service, which sets the session flag and leaves a
    // renewal cookie in the jar.
    testsupport::waitFor(console.session->signInAdministrator(avery, averyPassword, std::nullopt));
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::optional<QString>("1"));
    // A new start: no token in memory, the jar and the store as they were left.
    console.client->clearAccessToken();
    QNetworkCookieJar *jar = console.client->networkAccessManager()->cookieJar();
    const QUrl refresh(m_sim->baseUrl().toString() + QStringLiteral("/api/auth/refresh"));
    if (cookie == QLatin1String("expired")) {
        // Advancing the simulated clock by 15 days (1,296,000 s) leaves the stored renewal cookie
        // unusable.
        m_sim->clock().advance(15 * 24 * 3600);
    } else if (cookie == QLatin1String("revoked")) {
        testsupport::waitFor(console.client->refreshAccessToken()); // rotates the cookie…
        // Saved after the first renewal; the second renewal replaces it on the service side, so
        // reinserting it leaves the jar with a cookie the service no longer accepts.
        QNetworkCookie old = jar->cookiesForUrl(refresh).first();
        testsupport::waitFor(console.client->refreshAccessToken());
        jar->insertCookie(old); // …and the console holds a replaced one
        console.client->clearAccessToken();
    } else if (cookie == QLatin1String("none")) {
        // Removes every cookie the jar would send to the refresh address, so the restore has
        // nothing to present.
        for (const QNetworkCookie &c : jar->cookiesForUrl(refresh))
            jar->deleteCookie(c);
    }

    AppState &app = console.open();
    QCOMPARE(app.consoleState(), AppState::ConsoleState::Restoring);
    // While restoring the window shows no sign-in form, so signIn() is null.
    QVERIFY(!app.signIn());
    // Restore finishes asynchronously; the polling waits until it has settled one way or the
    // other.
    QTRY_VERIFY(app.consoleState() != AppState::ConsoleState::Restoring);
    if (restored) {
        QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
        QCOMPARE(app.administratorName(), QStringLiteral("Avery Stone"));
        QCOMPARE(app.roleLabel(), QStringLiteral("Super Administrator"));
        QVERIFY(console.client->hasAccessToken());
        QCOMPARE(console.stored(SessionService::hadSessionKey), std::optional<QString>("1"));
        return;
    }
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    // Every failing cookie case ends as an expiry, unlike a service that cannot be reached, so the
    // expiry notice is shown with no error.
    QVERIFY(app.sessionExpired());
    QVERIFY(app.signIn());
    QCOMPARE(app.signIn()->info(), expiredNotice);
    QVERIFY(app.signIn()->error().isEmpty());
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);
    QVERIFY(!console.client->hasAccessToken());

    // Signing in again clears the expiry.
    SignInController &form = console.signIn();
    form.setEmail(avery);
    form.setPassword(averyPassword);
    testsupport::waitFor(form.submitSignIn());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
    QVERIFY(!app.sessionExpired());
}

void TestSignIn::expiryWhileSignedIn()
{
    Console console(m_sim->baseUrl().toString());
    AppState &app = console.open();
    SignInController &form = console.signIn();
    form.setEmail(avery);
    form.setPassword(averyPassword);
    // Signs in through the form so the window itself observes the later expiry.
    testsupport::waitFor(form.submitSignIn());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);

    // The token runs out, and the renewal cookie with it.
    m_sim->clock().advance(15 * 24 * 3600);
    // The failed load alone drives the window to signed out, with the expiry notice, the flag
    // cleared and the administrator record emptied.
    QVERIFY(loadFails(*console.session));
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    QVERIFY(app.sessionExpired());
    QCOMPARE(app.signIn()->info(), expiredNotice);
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);
    QVERIFY(app.administrator().isEmpty());

    // A second failure in a row changes nothing.
    SignInController *shown = app.signIn();
    // A token is set again so the second load reaches the service and is refused, rather than
    // failing for lack of a token.
    console.client->setAccessToken(QStringLiteral("stale"));
    QVERIFY(loadFails(*console.session));
    // The same form instance stays on screen; the repeated failure does not rebuild the form or
    // change its notice.
    QCOMPARE(app.signIn(), shown);
    QCOMPARE(shown->info(), expiredNotice);
}

void TestSignIn::signOut()
{
    Console console(m_sim->baseUrl().toString());
    AppState &app = console.open();
    console.signIn().setEmail(avery);
    console.signIn().setPassword(averyPassword);
    // Each call reads the window's current form, which exists until the submit signs in.
    testsupport::waitFor(console.signIn().submitSignIn());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);

    // Waits for the service call that ends the session, not only for the local state change.
    testsupport::waitFor(app.signOutAndWait());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    // A deliberate sign-out is not an expiry, so the form opens without a notice.
    QVERIFY(!app.sessionExpired());
    QVERIFY(app.signIn());
    QVERIFY(app.signIn()->info().isEmpty());
    QVERIFY(!console.client->hasAccessToken());
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);
    // The service ended the session: its cookie renews nothing any more.
    QVERIFY(!testsupport::waitFor(console.client->refreshAccessToken()));
}

void TestSignIn::forgotMode_data()
{
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("error");

    QTest::newRow("service's message")
        << CannedResponse::json(200, R"({"message":"Check your inbox."})") << "Check your inbox."
        << "";
    // An empty service message falls back to the built-in reassurance text.
    QTest::newRow("no message")
        << CannedResponse::json(200, R"({"message":""})")
        << "If that address belongs to an employee account, a reset link is on its way."
        << "";
    // A refusal shows the service's message as an error and clears the info line.
    QTest::newRow("refused") << CannedResponse::json(400, R"({"message":"Enter an email."})") << ""
                             << "Enter an email.";
    // A refusal without a message falls back to the generic reset failure text.
    QTest::newRow("refused without text") << CannedResponse{500, {}, "", false, false} << ""
                                          << "Could not start a password reset.";
}

void TestSignIn::forgotMode()
{
    QFETCH(CannedResponse, answer);
    QFETCH(QString, info);
    QFETCH(QString, error);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/employee/auth/forgot-password", answer);
    Console console(server.baseAddress());
    SignInController form(*console.session);
    // The expiry notice and an earlier error are set up front to show that switching modes clears
    // both.
    form.showSessionExpired();
    form.showError(QStringLiteral("earlier failure"));
    // Spaces around the address are trimmed before it is sent; the request body check below
    // expects the bare address.
    form.setEmail(QStringLiteral("  jo@example.com "));

    QSignalSpy focus(&form, &SignInController::focusRequested);
    // Entering forgot mode requests focus once, on the email field.
    form.setMode(SignInController::Mode::Forgot);
    QCOMPARE(focus.count(), 1);
    QVERIFY(form.info().isEmpty());
    QVERIFY(form.error().isEmpty());
    QCOMPARE(form.title(), QStringLiteral("Reset your password"));
    QCOMPARE(form.subtitle(),
             QStringLiteral("We'll email a one-time reset link to your employee account."));
    QCOMPARE(form.submitLabel(), QStringLiteral("Send reset link"));
    QCOMPARE(form.focusField(), QStringLiteral("email"));

    QStringList labels;
    // Records every label the button passes through, so both the sending label and the restored
    // label are checked in order.
    connect(&form, &SignInController::submitLabelChanged, this,
            [&] { labels.append(form.submitLabel()); });
    testsupport::waitFor(form.submitForgot());
    QCOMPARE(labels, (QStringList{QStringLiteral("Sending…"), QStringLiteral("Send reset link")}));
    QCOMPARE(form.info(), info);
    QCOMPARE(form.error(), error);
    QCOMPARE(bodyOf(server.requests("/api/employee/auth/forgot-password").first()),
             (QJsonObject{{"email", "jo@example.com"}}));

    // Leaving forgot mode clears its info and error and restores the sign-in title.
    form.setMode(SignInController::Mode::SignIn);
    QVERIFY(form.info().isEmpty());
    QVERIFY(form.error().isEmpty());
    QCOMPARE(form.title(), QStringLiteral("Welcome back"));
}

void TestSignIn::singleSignOnFromTheButtons()
{
    Console console(m_sim->baseUrl().toString());
    QList<QUrl> opened;
    AppState &app = console.open();
    // The opener only records addresses, so the provider's pages are never shown and are driven by
    // the Browser below instead.
    app.setSsoPageOpener([&opened](const QUrl &url, const QString &) { opened.append(url); });
    SignInController &form = console.signIn();
    // Connections are fetched after the form appears, so this polls until the one configured
    // connection has loaded.
    QTRY_COMPARE(form.ssoConnections().size(), 1);
    const QVariantMap connection = form.ssoConnections().first().toMap();
    QCOMPARE(connection.value("displayName").toString(), QStringLiteral("Northwind Test IdP"));
    QCOMPARE(connection.value("accessibleName").toString(),
             QStringLiteral("Continue with Northwind Test IdP"));
    // A provider name matching no known keyword gets the generic shield mark.
    QCOMPARE(connection.value("mark").toString(), QStringLiteral("shield"));
    QVERIFY(form.ssoEnabled());

    // A provider window closed by the user gives the buttons back.
    testsupport::waitFor(form.startSso(connection.value("id").toString()));
    // Buttons stay disabled while a provider window is believed open; closing it re-enables them
    // with no error.
    QVERIFY(!form.ssoEnabled());
    app.ssoPageClosed();
    QVERIFY(form.ssoEnabled());
    QVERIFY(form.error().isEmpty());

    opened.clear();
    testsupport::waitFor(form.startSso(connection.value("id").toString()));
    QCOMPARE(opened.size(), 1);
    // The recorded address is the provider's authorize page, carrying the state token read below.
    QCOMPARE(opened.first().path(), QStringLiteral("/sso/test-idp/authorize"));
    QVERIFY(!form.ssoEnabled()); // until the provider sends the window back

    // The provider's pages, in a browser that shares the console's cookies.
    const QString state = QUrlQuery(opened.first()).queryItemValue(QStringLiteral("state"));
    const QString blakeId = sim::AdministratorStore(m_sim->database()).byEmail(blake)->id;
    Browser browser(*console.client);
    // The GET shows the page loads; the sign-on is completed by the POST that follows.
    QCOMPARE(browser.send("GET", opened.first()).first, 200);
    const auto [status, back] =
        browser.send("POST", opened.first().adjusted(QUrl::RemoveQuery),
                     "state=" + QUrl::toPercentEncoding(state) +
                         "&administratorId=" + QUrl::toPercentEncoding(blakeId));
    QCOMPARE(status, 302);
    // The provider sends the browser back to the app's own scheme, which the window handles
    // through arriveAt.
    QCOMPARE(back.scheme(), QStringLiteral("veltrateam"));

    // Arriving at the return address completes the sign-on in the window and clears the return
    // markers from the address.
    app.arriveAt(back);
    QTRY_COMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
    QCOMPARE(app.address(), QStringLiteral("/"));
    QCOMPARE(console.session->currentRole(), std::optional<QString>("Administrator"));
    // The signed-in identity is the one picked on the provider's page, not any earlier account.
    QCOMPARE(console.session->currentAdministratorId(), std::optional<QString>(blakeId));
    QCOMPARE(console.stored(SessionService::hadSessionKey), std::optional<QString>("1"));
    QTRY_COMPARE(app.administratorName(), QStringLiteral("Blake Rivera"));
}

void TestSignIn::ssoReturn_data()
{
    QTest::addColumn<QString>("flow");    // the provider's outcome: "accept", "refuse", "none"
    QTest::addColumn<QString>("start");   // the window's start address
    QTest::addColumn<QString>("arrival"); // the return address, empty: none
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("address"); // afterwards

    // Opening the window straight at a success return signs in and strips the sso marker, keeping
    // other query items.
    QTest::newRow("opened at the return address") << "accept"
                                                  << "/?tab=2&sso=success"
                                                  << "" << true << ""
                                                  << "/?tab=2";
    QTest::newRow("sent back") << "accept"
                               << "/"
                               << "return" << true << ""
                               << "/";
    // A provider refusal returns with an error marker, shown as the not-completed message, and the
    // address is reset.
    QTest::newRow("refused at the provider") << "refuse"
                                             << "/"
                                             << "return" << false << ssoNotCompleted << "/";
    // A success marker with no provider sign-on behind it ends signed out with the not-established
    // message.
    QTest::newRow("success without a session")
        << "none"
        << "/"
        << "veltrateam://app/?sso=success" << false << ssoNotEstablished << "/";
    // An error marker in the start address is removed, while other query items stay exactly as
    // they were encoded.
    QTest::newRow("opened with an error") << "none"
                                          << "/?sso=error&x=%C3%A9"
                                          << "" << false << ssoNotCompleted << "/?x=%C3%A9";
}

void TestSignIn::ssoReturn()
{
    QFETCH(QString, flow);
    QFETCH(QString, start);
    QFETCH(QString, arrival);
    QFETCH(bool, signedIn);
    QFETCH(QString, error);
    QFETCH(QString, address);

    Console console(m_sim->baseUrl().toString());
    QUrl back;
    // The "none" rows skip the provider entirely, so no sign-on attempt exists behind whatever
    // address the window sees.
    if (flow != QLatin1String("none")) {
        back = ssoReturnAddress(console, flow == QLatin1String("accept"));
        // Checks the provider's outcome before the window sees it: accepting returns sso=success,
        // refusing returns sso=error.
        QCOMPARE(QUrlQuery(back).queryItemValue(QStringLiteral("sso")),
                 flow == QLatin1String("accept") ? QStringLiteral("success")
                                                 : QStringLiteral("error"));
    }
    AppState &app = console.open(start);
    // Waits for any restore attempt to settle first, so the arrival is handled by a signed-out
    // window.
    QTRY_VERIFY(app.consoleState() != AppState::ConsoleState::Restoring);
    if (arrival == QLatin1String("return"))
        app.arriveAt(back);
    else if (!arrival.isEmpty())
        app.arriveAt(QUrl(arrival));

    if (signedIn) {
        QTRY_COMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
        QCOMPARE(console.stored(SessionService::hadSessionKey), std::optional<QString>("1"));
    } else {
        QTRY_COMPARE(app.signIn()->error(), error);
        QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
        // After a failed return the form is idle and its buttons usable again, so the user can
        // retry at once.
        QVERIFY(!app.signIn()->busy());
        QVERIFY(app.signIn()->ssoEnabled());
        QCOMPARE(console.stored(SessionService::hadSessionKey), std::nullopt);
    }
    // In every row the return markers are gone from the window's address afterwards.
    QCOMPARE(app.address(), address);
}

void TestSignIn::ssoStartFailure_data()
{
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<bool>("opener");
    QTest::addColumn<QString>("error");

    // A refusal with a message shows that message; without one, a generic text.
    QTest::newRow("refused") << CannedResponse::json(503, R"({"message":"IdP offline."})") << true
                             << "IdP offline.";
    QTest::newRow("refused without text")
        << CannedResponse{500, {}, "", false, false} << true << "Could not start single sign-on.";
    // The service's answer is fine, but with no page opener set the pages cannot be shown, and the
    // same generic text appears.
    QTest::newRow("nowhere to open the pages")
        << CannedResponse::json(200, R"({"authorizeUrl":"https://idp.example/authorize"})") << false
        << "Could not start single sign-on.";
}

void TestSignIn::ssoStartFailure()
{
    QFETCH(CannedResponse, answer);
    QFETCH(bool, opener);
    QFETCH(QString, error);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/auth/sso/c1/start", answer);
    Console console(server.baseAddress());
    SignInController form(*console.session);
    // The opener does nothing; it only has to be present for the start to count as opened.
    if (opener)
        form.setSsoPageOpener([](const QUrl &, const QString &) {});
    // The earlier error must be replaced by the new one, or by nothing, never kept.
    form.showError(QStringLiteral("earlier failure"));
    QSignalSpy enabled(&form, &SignInController::ssoEnabledChanged);
    testsupport::waitFor(form.startSso(QStringLiteral("c1")));
    QCOMPARE(form.error(), error);
    // Exactly two changes, disabled while starting then enabled again, so a failed start never
    // leaves the buttons off.
    QCOMPARE(enabled.count(), 2); // disabled while starting, then enabled again
    QVERIFY(form.ssoEnabled());
}

void TestSignIn::ssoMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mark");

    // The match is by keyword anywhere in the name, ignoring case.
    QTest::newRow("google") << "Google Workspace"
                            << "google";
    QTest::newRow("google in other case") << "Sign in with GOOGLE"
                                          << "google";
    QTest::newRow("microsoft") << "Microsoft"
                               << "microsoft";
    QTest::newRow("azure") << "Contoso Azure AD"
                           << "microsoft";
    QTest::newRow("entra") << "Entra ID"
                           << "microsoft";
    QTest::newRow("office") << "Office 365"
                            << "microsoft";
    QTest::newRow("outlook") << "outlook.com accounts"
                             << "microsoft";
    // A name with both keywords shows which keyword family is checked first.
    QTest::newRow("google before microsoft") << "Google or Microsoft"
                                             << "google";
    QTest::newRow("other") << "Okta"
                           << "shield";
    // An empty name falls through to the generic shield mark.
    QTest::newRow("empty") << ""
                           << "shield";
}

void TestSignIn::ssoMarks()
{
    QFETCH(QString, name);
    QFETCH(QString, mark);
    QCOMPARE(SignInController::ssoMarkKind(name), mark);
}

void TestSignIn::roots_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<AppState::Root>("root");
    // Where the employee root starts without an employee token.
    QTest::addColumn<AppState::EmployeeState>("entry");

    using S = AppState::EmployeeState;
    QTest::newRow("console") << "/" << AppState::Root::Console << S::Loading;
    QTest::newRow("console page") << "/live" << AppState::Root::Console << S::Loading;
    QTest::newRow("employee") << "/employee" << AppState::Root::Employee << S::SignedOut;
    // Trailing slashes are ignored and only the last path segment must match, so a prefix path
    // still selects the employee root.
    QTest::newRow("employee, trailing slashes")
        << "/app/employee//" << AppState::Root::Employee << S::SignedOut;
    // A segment that merely contains the word, or has more below it, stays on the console root.
    QTest::newRow("not quite employee") << "/myemployee" << AppState::Root::Console << S::Loading;
    QTest::newRow("employee below") << "/employee/profile" << AppState::Root::Console << S::Loading;
    QTest::newRow("employee view") << "/?view=employee" << AppState::Root::Employee << S::SignedOut;
    QTest::newRow("stream view") << "/?view=stream" << AppState::Root::Viewer << S::Loading;
    // The stream view query wins over the employee path.
    QTest::newRow("stream wins") << "/employee?view=stream" << AppState::Root::Viewer << S::Loading;
    QTest::newRow("other view") << "/?view=other" << AppState::Root::Console << S::Loading;
    // An address without a leading slash is read the same as with one.
    QTest::newRow("no leading slash") << "employee" << AppState::Root::Employee << S::SignedOut;
    // A reset token selects the reset screen only in the employee root; on the console root it is
    // ignored.
    QTest::newRow("reset link") << "/employee?reset=tok%2Ben" << AppState::Root::Employee
                                << S::Resetting;
    QTest::newRow("reset in the employee view")
        << "/?view=employee&reset=abc" << AppState::Root::Employee << S::Resetting;
    QTest::newRow("reset on the console") << "/?reset=abc" << AppState::Root::Console << S::Loading;
}

void TestSignIn::roots()
{
    QFETCH(QString, address);
    QFETCH(AppState::Root, root);
    QFETCH(AppState::EmployeeState, entry);
    FakeHttpServer server;
    QVERIFY(server.listen());
    Console console(server.baseAddress());
    AppState &app = console.open(address);
    QCOMPARE(app.root(), root);
    // With no employee token stored the employee root cannot start in its workspace; it enters
    // signed out or, with a reset token, resetting.
    if (root == AppState::Root::Employee)
        QCOMPARE(app.employeeState(), entry); // no employee token
}

void TestSignIn::startAddress_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");

    // The first argument is the program itself and is never read as an address; with no open
    // option the start address is "/".
    QTest::newRow("none") << QStringList{"veltrateam"} << "/";
    // The open option accepts its value as the next argument or joined with "="; other options in
    // between are skipped.
    QTest::newRow("separate") << QStringList{"veltrateam", "--open", "/veltradns"} << "/veltradns";
    QTest::newRow("joined") << QStringList{"veltrateam", "--minimized", "--open=/employee"}
                            << "/employee";
    // An open option with no value falls back to "/".
    QTest::newRow("missing value") << QStringList{"veltrateam", "--open"} << "/";
}

void TestSignIn::startAddress()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    QCOMPARE(AppState::startAddressFrom(arguments), address);
}

// Runs the tests without a GUI application object; only the core event loop and network stack are
// needed.
QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_sign_in.moc"

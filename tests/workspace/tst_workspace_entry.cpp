/*
 * Tests the employee side of the console from entry onward: sign-in, a forced password change, a
 * revoked token, a reset link and registration against sim::SimServer, started fresh on a free
 * port for each test. Request bodies, mode switches, error lines and the unread-message poll are
 * tested against FakeHttpServer, whose answers each test sets per path. Console builds a client,
 * local store and session for one base address, and open() makes an AppState on them. Opening
 * again replaces the AppState but keeps the session and its token, which is how a window opened
 * later is modelled. Controllers attach through setAppState and run through
 * testsupport::waitFor(submitAndWait()).
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "shell/app_state.h"
#include "task_wait.h"
#include "workspace/first_login_controller.h"
#include "workspace/portal_controller.h"
#include "workspace/reset_password_controller.h"
#include "workspace/workspace_controller.h"

#include "core/outbox.h"
#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Accounts the simulated service signs in: one with a working password, and one on a temporary
// password that must be replaced after its first sign-in.
const QString jordan = QStringLiteral("jordan.rivera@northwind.example");
const QString jordanPassword = QStringLiteral("EmployeeDemo-1");
const QString morgan = QStringLiteral("morgan.lee@northwind.example");
const QString morganTemporary = QStringLiteral("WelcomeTemp-1");

// The console's side of one window on a service at `base`.
struct Console
{
    // Declared first, so the folder exists before store is built from a path inside it. It is also
    // removed only after every member below is destroyed, since members go in reverse order.
    QTemporaryDir dir;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<SessionService> session;
    std::unique_ptr<AppState> app;

    // app stays empty until open(). The session is built on the client and store, and their
    // earlier declaration makes them outlive it.
    explicit Console(const QString &base)
        : client(std::make_unique<ApiClient>(base))
        , store(std::make_unique<LocalStore>(dir.filePath(QStringLiteral("localstore.ini"))))
        , session(std::make_unique<SessionService>(*client, *store))
    {}

    AppState &open(const QString &address = QStringLiteral("/employee"))
    {
        // The old AppState is destroyed before the new one is made, so only one exists on the
        // session at a time.
        app.reset();
        app = std::make_unique<AppState>(*session, address);
        // After start(), a held token shows as Loading until the own record answers, as
        // signInOpensTheWorkspace checks.
        app->start();
        return *app;
    }
};

QJsonObject bodyOf(const RecordedRequest &request)
{
    // A body that is not a JSON object gives an empty object, so field checks then see missing
    // values.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// Registered so CannedResponse can be a column in the data-driven tests.
Q_DECLARE_METATYPE(CannedResponse)

class TestWorkspaceEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Against the stand-in service.
    void signInOpensTheWorkspace();
    void temporaryPasswordMustBeReplaced();
    void revokedTokenSignsOutQuietly();
    void resetLinkWinsOverASession();
    void registrationThenSignIn();

    // Against a scripted service.
    void ownRecordFailures_data();
    void ownRecordFailures();
    void registrationRequest_data();
    void registrationRequest();
    void resetRequestSwitchesModeFirst();
    void switchingModeClearsTheLines();
    void unreadPoll();
    void unreadPollPausesOnMessages();
    void unreadPollWaitsWhileHidden();
    void unreadPollStopsOn404();

private:
    std::unique_ptr<sim::SimServer> m_sim;
};

void TestWorkspaceEntry::initTestCase()
{
    // Turns off the simulated service's info logging for every test.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestWorkspaceEntry::init()
{
    sim::SimConfig config;
    config.passwordIterations = 1000;
    m_sim = std::make_unique<sim::SimServer>(config);
    // listen(0) takes a free port and returns it; 0 means it could not listen. A fresh server for
    // each test keeps account changes, such as a new password, from carrying over.
    QVERIFY(m_sim->listen(0) != 0);
}

void TestWorkspaceEntry::cleanup()
{
    m_sim.reset();
}

void TestWorkspaceEntry::signInOpensTheWorkspace()
{
    Console console(m_sim->baseUrl().toString());
    AppState &app = console.open();
    QCOMPARE(app.employeeState(), AppState::EmployeeState::SignedOut);

    PortalController portal;
    portal.setAppState(&app);
    // The e-mail is padded with spaces to show that sign-in trims it. The password is not padded,
    // as a padded password is a different one (see below).
    portal.setEmail(QStringLiteral("  ") + jordan + QStringLiteral(" "));
    portal.setPassword(jordanPassword);
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(portal.error(), QString());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::Workspace);
    QCOMPARE(app.employeeName(), QStringLiteral("Jordan Rivera"));

    // A window opened later with the token held reads the own record first.
    AppState &again = console.open(QStringLiteral("/?view=employee"));
    // Checked before any event runs: with a token held the state starts as Loading. QTRY_COMPARE
    // then spins the event loop until the own record arrives.
    QCOMPARE(again.employeeState(), AppState::EmployeeState::Loading);
    QTRY_COMPARE(again.employeeState(), AppState::EmployeeState::Workspace);

    again.signOutEmployee();
    QCOMPARE(again.employeeState(), AppState::EmployeeState::SignedOut);
    // Signing out drops the held token, so a later window would open signed out.
    QVERIFY(!console.client->hasEmployeeToken());

    // A wrong password: the service's text, nothing held.
    PortalController wrong;
    wrong.setAppState(&again);
    wrong.setEmail(jordan);
    // One trailing space makes the password wrong, which shows passwords are sent as typed and not
    // trimmed.
    wrong.setPassword(jordanPassword + QStringLiteral(" "));
    testsupport::waitFor(wrong.submitAndWait());
    QVERIFY(!wrong.error().isEmpty());
    QCOMPARE(again.employeeState(), AppState::EmployeeState::SignedOut);
}

void TestWorkspaceEntry::temporaryPasswordMustBeReplaced()
{
    Console console(m_sim->baseUrl().toString());
    AppState &app = console.open();
    PortalController portal;
    portal.setAppState(&app);
    portal.setEmail(morgan);
    portal.setPassword(morganTemporary);
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::MustChangePassword);

    FirstLoginController first;
    first.setAppState(&app);
    // The two new passwords match, so the error can only come from the wrong current password.
    first.setCurrent(QStringLiteral("not the one"));
    first.setFresh(QStringLiteral("Chosen-Password-1"));
    first.setConfirm(QStringLiteral("Chosen-Password-1"));
    testsupport::waitFor(first.submitAndWait());
    QVERIFY(!first.error().isEmpty()); // the service refuses a wrong temporary password
    QCOMPARE(app.employeeState(), AppState::EmployeeState::MustChangePassword);

    first.setCurrent(morganTemporary);
    // Now the current password is right but the two new ones differ, so the only error left is the
    // mismatch.
    first.setConfirm(QStringLiteral("Chosen-Password-2"));
    testsupport::waitFor(first.submitAndWait());
    QCOMPARE(first.error(), QStringLiteral("The two passwords do not match."));

    first.setConfirm(QStringLiteral("Chosen-Password-1"));
    testsupport::waitFor(first.submitAndWait());
    QCOMPARE(first.error(), QString());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::Workspace);
    // The record held after the change no longer asks for a new password.
    QCOMPARE(app.employee().value(QStringLiteral("mustChangePassword")).toBool(), false);

    // The new password is the one that signs in now.
    app.signOutEmployee();
    PortalController again;
    again.setAppState(&app);
    again.setEmail(morgan);
    again.setPassword(QStringLiteral("Chosen-Password-1"));
    testsupport::waitFor(again.submitAndWait());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::Workspace);
}

void TestWorkspaceEntry::revokedTokenSignsOutQuietly()
{
    Console console(m_sim->baseUrl().toString());
    // Signs in through the session directly, with no AppState, so the token is held before any
    // window opens.
    testsupport::waitFor(console.session->signInEmployee(jordan, jordanPassword));
    QVERIFY(console.client->hasEmployeeToken());

    // The session ends on the service (another client signs it out); this one keeps the token.
    ApiClient other(m_sim->baseUrl().toString());
    other.setEmployeeToken(console.client->employeeToken());
    RequestOptions logout;
    logout.method = QByteArrayLiteral("POST");
    QVERIFY(
        testsupport::waitFor(other.employeeFetch(QStringLiteral("/api/employee/logout"), logout))
            .ok());

    AppState &app = console.open();
    // The new window reads the own record, is refused, and signs out with no error line, also
    // dropping the token.
    QTRY_COMPARE(app.employeeState(), AppState::EmployeeState::SignedOut);
    QCOMPARE(app.employeeError(), QString());
    QVERIFY(!console.client->hasEmployeeToken());
}

void TestWorkspaceEntry::resetLinkWinsOverASession()
{
    Console console(m_sim->baseUrl().toString());
    AppState &app = console.open();

    // Asking for a link: the mode switches to sign-in, then the answer shows.
    PortalController portal;
    portal.setAppState(&app);
    portal.setMode(PortalController::Mode::ResetRequest);
    portal.setEmail(QStringLiteral(" ") + jordan);
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(portal.mode(), PortalController::Mode::SignIn);
    QVERIFY(!portal.info().isEmpty());
    // The reset mail is read from the simulated service's outbox. Its link must carry a query,
    // which the reset screen is opened with below.
    const QList<sim::OutboxMessage> mail = m_sim->outbox().messagesTo(jordan);
    QVERIFY(!mail.isEmpty());
    const QUrl link(mail.first().link);
    QVERIFY(link.hasQuery());

    // Jordan is signed in when the link is opened: the reset screen shows all the same.
    portal.setPassword(jordanPassword);
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::Workspace);
    // The link's path and encoded query are opened while signed in. The token stays held, yet the
    // state becomes Resetting.
    app.openAddress(link.path() + QLatin1Char('?') + link.query(QUrl::FullyEncoded));
    QCOMPARE(app.employeeState(), AppState::EmployeeState::Resetting);
    QVERIFY(console.client->hasEmployeeToken());

    ResetPasswordController reset;
    reset.setAppState(&app);
    reset.setFresh(QStringLiteral("Brand-New-Pass-9"));
    reset.setConfirm(QStringLiteral("Brand-New-Pass-8"));
    testsupport::waitFor(reset.submitAndWait());
    QCOMPARE(reset.error(), QStringLiteral("The two passwords do not match."));
    QVERIFY(!reset.done());
    reset.setConfirm(QStringLiteral("Brand-New-Pass-9"));
    testsupport::waitFor(reset.submitAndWait());
    QCOMPARE(reset.error(), QString());
    QVERIFY(reset.done());

    // "Go to sign in": the same path without the query.
    reset.leave();
    // Leaving keeps the path and drops the query, so the state no longer shows the reset screen.
    QCOMPARE(app.path(), link.path());
    QCOMPARE(app.query(), QString());
    QVERIFY(app.employeeState() != AppState::EmployeeState::Resetting);

    app.signOutEmployee();
    PortalController after;
    after.setAppState(&app);
    after.setEmail(jordan);
    after.setPassword(QStringLiteral("Brand-New-Pass-9"));
    testsupport::waitFor(after.submitAndWait());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::Workspace);

    // A used link is refused with the service's text.
    app.openAddress(link.path() + QLatin1Char('?') + link.query(QUrl::FullyEncoded));
    ResetPasswordController twice;
    twice.setAppState(&app);
    twice.setFresh(QStringLiteral("Another-Pass-77"));
    twice.setConfirm(QStringLiteral("Another-Pass-77"));
    testsupport::waitFor(twice.submitAndWait());
    QVERIFY(!twice.error().isEmpty());
    QVERIFY(!twice.done());
}

void TestWorkspaceEntry::registrationThenSignIn()
{
    Console console(m_sim->baseUrl().toString());
    AppState &app = console.open();
    PortalController portal;
    portal.setAppState(&app);
    portal.setMode(PortalController::Mode::Register);
    // Every field is padded. After registration the e-mail stays as typed, while the password is
    // cleared.
    portal.setName(QStringLiteral("  Riley Chen "));
    portal.setEmail(QStringLiteral("riley.chen@northwind.example "));
    portal.setPassword(QStringLiteral(" Riley-Pass-123 "));
    portal.setVmCode(QStringLiteral(" VM-0044 "));
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(portal.error(), QString());
    QCOMPARE(portal.mode(), PortalController::Mode::SignIn);
    QVERIFY(!portal.info().isEmpty());
    QCOMPARE(portal.password(), QString());
    QCOMPARE(portal.email(), QStringLiteral("riley.chen@northwind.example "));

    // Awaiting approval: the service says so at sign-in.
    portal.setPassword(QStringLiteral(" Riley-Pass-123 "));
    // Whatever the error text says, a refused sign-in leaves the state SignedOut.
    testsupport::waitFor(portal.submitAndWait());
    QVERIFY(!portal.error().isEmpty());
    QCOMPARE(app.employeeState(), AppState::EmployeeState::SignedOut);
}

void TestWorkspaceEntry::ownRecordFailures_data()
{
    // Each row gives the own-record answer, the state expected after it, the expected error ("*"
    // for any non-empty one), and whether the token is kept.
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<AppState::EmployeeState>("state");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("tokenKept");

    using S = AppState::EmployeeState;
    // 401 and 403 sign out with no error line and drop the token. The other failures stay in
    // Loading with the error shown and keep the token, so "Try again" can follow.
    QTest::newRow("401: signed out quietly")
        << CannedResponse::json(401, R"({"message":"Session ended."})") << S::SignedOut << ""
        << false;
    QTest::newRow("403: signed out quietly")
        << CannedResponse::json(403, R"({"message":"Account disabled."})") << S::SignedOut << ""
        << false;
    QTest::newRow("500: the error, token kept")
        << CannedResponse::json(500, R"({"message":"Database unavailable."})") << S::Loading
        << "Database unavailable." << true;
    // An empty body gives no service text, so the console's fallback line shows.
    QTest::newRow("503 without text: the fallback")
        << CannedResponse::json(503, "") << S::Loading << "Failed to load your profile." << true;
    CannedResponse dropped;
    dropped.dropConnection = true;
    // A dropped connection has no fixed text, hence "*".
    QTest::newRow("no answer: an error, token kept") << dropped << S::Loading << "*" << true;
}

void TestWorkspaceEntry::ownRecordFailures()
{
    QFETCH(CannedResponse, answer);
    QFETCH(AppState::EmployeeState, state);
    QFETCH(QString, error);
    QFETCH(bool, tokenKept);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/employee/me", answer);
    server.setResponse("/api/employee/logout", CannedResponse::json(204, ""));
    Console console(server.baseAddress());
    console.client->setEmployeeToken(QStringLiteral("employee-token"));
    AppState &app = console.open();
    // Waits until the state leaves Loading or an error appears, since the failure rows stay in
    // Loading with an error.
    QTRY_VERIFY(app.employeeState() != AppState::EmployeeState::Loading ||
                !app.employeeError().isEmpty());
    QCOMPARE(app.employeeState(), state);
    if (error == QLatin1String("*"))
        QVERIFY(!app.employeeError().isEmpty());
    else
        QCOMPARE(app.employeeError(), error);
    QCOMPARE(console.client->hasEmployeeToken(), tokenKept);
    // Rows that signed out end here; the others go on to retry.
    if (!tokenKept)
        return;

    // "Try again" reads the record anew.
    server.setResponse("/api/employee/me",
                       CannedResponse::json(200, R"({"displayName":"Jordan Rivera",)"
                                                 R"("mustChangePassword":false})"));
    // Reads the record again from the same server, which now answers 200 with a display name.
    app.retryEmployee();
    QTRY_COMPARE(app.employeeState(), AppState::EmployeeState::Workspace);
    QCOMPARE(app.employeeError(), QString());
    QCOMPARE(app.employeeName(), QStringLiteral("Jordan Rivera"));
}

void TestWorkspaceEntry::registrationRequest_data()
{
    QTest::addColumn<QString>("jobTitle");
    QTest::addColumn<bool>("sent");

    // A padded title is sent trimmed; a blank or empty one is left out of the body altogether.
    QTest::newRow("job title") << "  Frontend Engineer " << true;
    QTest::newRow("blank job title left out") << "   " << false;
    QTest::newRow("no job title") << "" << false;
}

void TestWorkspaceEntry::registrationRequest()
{
    QFETCH(QString, jobTitle);
    QFETCH(bool, sent);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/employee/auth/register",
                       CannedResponse::json(200, R"({"message":"Thanks! Awaiting approval."})"));
    Console console(server.baseAddress());
    AppState &app = console.open();
    PortalController portal;
    portal.setAppState(&app);
    portal.setMode(PortalController::Mode::Register);
    portal.setName(QStringLiteral(" Jane Doe "));
    portal.setEmail(QStringLiteral(" jane@example.com "));
    // The password is padded and must reach the body untouched, while the name, the e-mail and the
    // code with its tab are sent trimmed.
    portal.setPassword(QStringLiteral("  spaced pass  "));
    portal.setVmCode(QStringLiteral(" VM-0042\t"));
    portal.setJobTitle(jobTitle);
    // Counts mode changes, so the test can check that a successful registration switches to SignIn
    // exactly once.
    QSignalSpy modes(&portal, &PortalController::modeChanged);
    testsupport::waitFor(portal.submitAndWait());

    const QJsonObject body = bodyOf(server.requests("/api/employee/auth/register").first());
    QCOMPARE(body.value("displayName").toString(), QStringLiteral("Jane Doe"));
    QCOMPARE(body.value("email").toString(), QStringLiteral("jane@example.com"));
    QCOMPARE(body.value("password").toString(), QStringLiteral("  spaced pass  "));
    QCOMPARE(body.value("vmCode").toString(), QStringLiteral("VM-0042"));
    QCOMPARE(body.contains("jobTitle"), sent);
    if (sent)
        QCOMPARE(body.value("jobTitle").toString(), QStringLiteral("Frontend Engineer"));
    QCOMPARE(modes.count(), 1);
    QCOMPARE(portal.mode(), PortalController::Mode::SignIn);
    QCOMPARE(portal.info(), QStringLiteral("Thanks! Awaiting approval."));
    QCOMPARE(portal.password(), QString());
    QVERIFY(!portal.busy());
}

void TestWorkspaceEntry::resetRequestSwitchesModeFirst()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // Answers are given in order: the first request gets 400 with a message, the second 200.
    server.script("/api/employee/auth/forgot-password",
                  {CannedResponse::json(400, R"({"message":"Enter your e-mail address."})"),
                   CannedResponse::json(200, R"({"message":"Check your inbox."})")});
    Console console(server.baseAddress());
    AppState &app = console.open();
    PortalController portal;
    portal.setAppState(&app);
    portal.setMode(PortalController::Mode::ResetRequest);
    portal.setEmail(QStringLiteral("  someone@example.com  "));

    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(portal.error(), QStringLiteral("Enter your e-mail address."));
    // A refused request leaves the mode where it was.
    QCOMPARE(portal.mode(), PortalController::Mode::ResetRequest);

    // The information line is set after the mode switch, which clears the lines.
    QString infoAtSwitch = QStringLiteral("unset");
    // The lambda captures portal by reference, and the connection ends when portal is destroyed at
    // the end of the test.
    connect(&portal, &PortalController::modeChanged, this, [&] { infoAtSwitch = portal.info(); });
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(infoAtSwitch, QString());
    QCOMPARE(portal.mode(), PortalController::Mode::SignIn);
    QCOMPARE(portal.info(), QStringLiteral("Check your inbox."));
    QCOMPARE(portal.error(), QString());
    // The last request's body shows the e-mail sent trimmed.
    QCOMPARE(bodyOf(server.requests("/api/employee/auth/forgot-password").last())
                 .value("email")
                 .toString(),
             QStringLiteral("someone@example.com"));
}

void TestWorkspaceEntry::switchingModeClearsTheLines()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/api/employee/auth/login",
                       CannedResponse::json(401, R"({"message":"Invalid email or password."})"));
    Console console(server.baseAddress());
    AppState &app = console.open();
    PortalController portal;
    portal.setAppState(&app);
    portal.setEmail(QStringLiteral("a@b.c"));
    portal.setPassword(QStringLiteral("x"));
    testsupport::waitFor(portal.submitAndWait());
    QCOMPARE(portal.error(), QStringLiteral("Invalid email or password."));
    // Switching from SignIn to Register clears the error and changes the subtitle and the button
    // text.
    portal.setMode(PortalController::Mode::Register);
    QCOMPARE(portal.error(), QString());
    QCOMPARE(portal.subtitle(), QStringLiteral("Register with your workstation code"));
    QCOMPARE(portal.submitLabel(), QStringLiteral("Create Account"));
    // The fields stay as typed.
    QCOMPARE(portal.email(), QStringLiteral("a@b.c"));
}

namespace {

// A workspace on a scripted service, with a signed-in employee.
struct Workspace
{
    FakeHttpServer server;
    std::unique_ptr<Console> console;
    std::unique_ptr<WorkspaceController> controller;

    // Sets up a scripted service, a console that already holds a token, and a controller whose
    // unread poll runs every 60 ms, with the break refresh pushed out to a minute. False only when
    // the server cannot listen.
    bool start(QList<CannedResponse> unread)
    {
        if (!server.listen())
            return false;
        server.script("/api/employee/messages/unread", std::move(unread));
        server.setResponse("/api/employee/me",
                           CannedResponse::json(200, R"({"displayName":"Jordan Rivera"})"));
        console = std::make_unique<Console>(server.baseAddress());
        console->client->setEmployeeToken(QStringLiteral("employee-token"));
        AppState &app = console->open();
        controller = std::make_unique<WorkspaceController>();
        controller->setIntervals({.unread = std::chrono::milliseconds(60),
                                  .breakRefresh = std::chrono::milliseconds(60000)});
        controller->setAppState(&app);
        controller->start();
        return true;
    }
    // The number of requests to the unread path, that is, polls sent so far.
    int polls() const { return server.requestCount("/api/employee/messages/unread"); }
};

} // namespace

void TestWorkspaceEntry::unreadPoll()
{
    Workspace w;
    // Three answers in order: a count of 3, a 500, then 150.
    QVERIFY(w.start({CannedResponse::json(200, R"({"count":3})"),
                     CannedResponse::json(500, R"({"message":"boom"})"),
                     CannedResponse::json(200, R"({"count":150})")}));
    QCOMPARE(w.controller->page(), QStringLiteral("overview"));
    QTRY_COMPARE(w.controller->unreadCount(), 3);
    // A failure changes nothing; the next answer does.
    QTRY_COMPARE(w.controller->unreadCount(), 150);
    // 150 is above 99, so the badge shows "99+", while the navigation name keeps the full count.
    QCOMPARE(w.controller->badgeText(), QStringLiteral("99+"));
    QCOMPARE(w.controller->bellLabel(), QStringLiteral("Status, 1 needs attention"));
    QCOMPARE(w.controller->navigationName(QStringLiteral("messages")),
             QStringLiteral("Messages (150 unread)"));
    const RecordedRequest request = w.server.requests("/api/employee/messages/unread").first();
    // Each poll carries the employee token as a bearer header, plus a client header.
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer employee-token"));
    QVERIFY(request.header("X-VeltraTeam-Client").has_value());
}

void TestWorkspaceEntry::unreadPollPausesOnMessages()
{
    Workspace w;
    QVERIFY(w.start({CannedResponse::json(200, R"({"count":4})")}));
    QTRY_COMPARE(w.controller->unreadCount(), 4);
    w.controller->navigate(QStringLiteral("messages"));
    // Opening the messages page zeroes the count and stops the poll at once.
    QCOMPARE(w.controller->unreadCount(), 0);
    QVERIFY(!w.controller->polling());
    const int before = w.polls();
    // 300 ms is five poll intervals, so any poll in that time would show in the count.
    QTest::qWait(300);
    QCOMPARE(w.polls(), before);
    QCOMPARE(w.controller->unreadCount(), 0);

    // Leaving the page asks at once.
    w.controller->navigate(QStringLiteral("schedule"));
    // Leaving the page resumes polling, and the count comes back from the same scripted answer.
    QVERIFY(w.controller->polling());
    QTRY_COMPARE(w.controller->unreadCount(), 4);
    QVERIFY(w.polls() > before);
}

void TestWorkspaceEntry::unreadPollWaitsWhileHidden()
{
    Workspace w;
    QVERIFY(w.start({CannedResponse::json(200, R"({"count":2})")}));
    QTRY_COMPARE(w.controller->unreadCount(), 2);
    w.controller->setWindowVisible(false);
    QTest::qWait(100); // a request in flight may still land
    const int hidden = w.polls();
    QTest::qWait(300);
    QCOMPARE(w.polls(), hidden);

    // Shown again: asked at once, then on the interval.
    w.controller->setIntervals({.unread = std::chrono::milliseconds(60000),
                                .breakRefresh = std::chrono::milliseconds(60000)});
    w.controller->setWindowVisible(true);
    QTRY_COMPARE(w.polls(), hidden + 1);
}

void TestWorkspaceEntry::unreadPollStopsOn404()
{
    Workspace w;
    // 200 with 7, then 404, then a 200 with 9 that must never be requested.
    QVERIFY(w.start({CannedResponse::json(200, R"({"count":7})"), CannedResponse::json(404, ""),
                     CannedResponse::json(200, R"({"count":9})")}));
    QTRY_COMPARE(w.controller->unreadCount(), 7);
    QTRY_VERIFY(!w.controller->polling());
    QCOMPARE(w.controller->unreadCount(), 0);
    const int after = w.polls();
    // Exactly two polls: the one answered 7 and the one answered 404.
    QCOMPARE(after, 2);

    // For good: neither a page change nor the window coming back asks again.
    w.controller->navigate(QStringLiteral("messages"));
    w.controller->navigate(QStringLiteral("overview"));
    w.controller->setWindowVisible(false);
    w.controller->setWindowVisible(true);
    QTest::qWait(300);
    QCOMPARE(w.polls(), after);
    QCOMPARE(w.controller->unreadCount(), 0);
}

// Runs on a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestWorkspaceEntry)
#include "tst_workspace_entry.moc"

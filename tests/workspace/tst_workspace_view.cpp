/*
 * Qt Quick tests that load the workspace's root QML view against a fake HTTP server. `init` builds
 * the server with canned responses, a temporary local store, the API client and the session
 * service. `open` then adds a token if asked, creates and starts the app state at an address,
 * registers it as the instance and loads the view. Tests look items up by name on each step,
 * because screens replace one another as the state changes. They click or type, then check texts,
 * focus, the bodies the server received, and snapshots. `cleanup` tears everything down in reverse
 * and resets the shared theme.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "quick_support.h"
#include "shell/app_state.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// These imports link the four statically built QML modules so that the root view and its screens
// can be loaded by URL.
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_WorkspacePlugin)

namespace {

// Canned `/api/employee/me` records. The first has a job title and needs no password change, so a
// signed-in start reaches the workspace. The second has a null job title and `mustChangePassword`
// true, which leads to the first-login screen.
const QByteArray jordanRecord =
    R"({"displayName":"Jordan Rivera","jobTitle":"Frontend Engineer","email":"jordan@example.com",)"
    R"("status":"Active","mustChangePassword":false})";
const QByteArray morganRecord =
    R"({"displayName":"Morgan Lee","jobTitle":null,"email":"morgan@example.com",)"
    R"("status":"Active","mustChangePassword":true})";

} // namespace

class TestWorkspaceView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portalModes_data();
    void portalModes();
    void portalEnterSubmitsAndShowsTheFailure();
    void firstLoginErrors_data();
    void firstLoginErrors();
    void resetScreen();
    void loadFailureOffersRetry();
    void workspaceFrame();
    void paletteAndBell();
    void narrowWindowSlidesTheSidebar();

private:
    // Opens the root view at `address`. It returns false when the QML fails to load or the window
    // is never exposed, so callers wrap it in QVERIFY.
    bool open(const QString &address, bool withToken, QSize size = {1440, 900});
    QQuickItem *scene() const { return m_view->window()->contentItem(); }
    QQuickItem *shownItem(const char *name) const { return testsupport::findShown(scene(), name); }
    QString shownText(const char *name) const
    {
        QQuickItem *item = shownItem(name);
        return item ? item->property("text").toString() : QString();
    }
    // Unlike `shownItem`, this collects every item with the name. It keeps only those whose item
    // and every ancestor are visible, by walking `parentItem()` up to the root.
    QStringList shownTexts(const char *name) const
    {
        QStringList texts;
        for (QQuickItem *item : testsupport::findAll(scene(), name)) {
            bool visible = true;
            for (QQuickItem *up = item; up; up = up->parentItem())
                visible = visible && up->isVisible();
            if (visible)
                texts.append(item->property("text").toString());
        }
        return texts;
    }
    // Reads the screen's `controller` property, so tests can set form values directly instead of
    // typing them. Returns null when the screen is not shown.
    QObject *controllerOf(const char *screen) const
    {
        QQuickItem *item = shownItem(screen);
        return item ? item->property("controller").value<QObject *>() : nullptr;
    }
    void click(const char *name) { testsupport::click(m_view->window(), shownItem(name)); }
    // Each character is sent as a single Latin-1 key click, which suits the plain ASCII inputs
    // used here.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_view->window(), c.toLatin1());
    }
    void snapshot(const QString &name) { m_view->snapshot(name); }

    // Ownership follows dependency: the client targets the server's address, the store's file
    // lives in `m_dir`, the session uses the client and store, the app uses the session, and the
    // view shows the app.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<LocalStore> m_store;
    std::unique_ptr<SessionService> m_session;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<ViewHarness> m_view;
};

void TestWorkspaceView::init()
{
    // A QML error in the views fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/VeltraTeam")));
    // `listen()` must succeed before `baseAddress()` is read for the client. The 150 unread
    // replies drive the "99+" badge and the urgent bell in later tests.
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setResponse("/api/employee/me", CannedResponse::json(200, jordanRecord));
    m_server->setResponse("/api/employee/messages/unread",
                          CannedResponse::json(200, R"({"count":150})"));
    m_server->setResponse("/api/employee/logout", CannedResponse::json(204, ""));
    // A fresh temporary directory gives each test its own store file, so nothing saved in one test
    // is seen by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_client = std::make_unique<ApiClient>(m_server->baseAddress());
    m_store = std::make_unique<LocalStore>(m_dir->filePath(QStringLiteral("localstore.ini")));
    m_session = std::make_unique<SessionService>(*m_client, *m_store);
}

void TestWorkspaceView::cleanup()
{
    // The view goes first so that no QML still refers to the app state while the instance is
    // cleared and the app destroyed. The rest follow in reverse order of dependency. The theme is
    // a process-wide singleton, so a dark row would otherwise leak into later tests.
    m_view.reset();
    AppState::setInstance(nullptr);
    m_app.reset();
    m_session.reset();
    m_store.reset();
    m_client.reset();
    m_server.reset();
    Theme::instance()->setDark(false);
}

bool TestWorkspaceView::open(const QString &address, bool withToken, QSize size)
{
    // The token must be set before `start()`, because the first employee state is picked from the
    // query and the presence of a token.
    if (withToken)
        m_client->setEmployeeToken(QStringLiteral("employee-token"));
    m_app = std::make_unique<AppState>(*m_session, address);
    AppState::setInstance(m_app.get());
    m_app->start();
    m_view = std::make_unique<ViewHarness>();
    // On a load failure the QML errors are printed so the failing QVERIFY has context.
    if (!m_view->load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Workspace/WorkspaceRoot")),
                      {}, size)) {
        qWarning() << m_view->errors();
        return false;
    }
    if (!QTest::qWaitForWindowExposed(m_view->window()))
        return false;
    // Activating the window lets key clicks reach it and lets items gain active focus, which
    // several tests check.
    m_view->window()->requestActivate();
    return true;
}

void TestWorkspaceView::portalModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("submit");
    QTest::addColumn<QString>("switchText");
    QTest::addColumn<QString>("switchLink");

    // Each row's first column is the value written to the controller's `mode`: 0 is sign-in, 1 is
    // the reset request and 2 is registration.
    QTest::newRow("sign-in") << 0 << false << "Sign in to your workspace"
                             << QStringList{"ep-email", "ep-password"} << "Sign In"
                             << "New here? "
                             << "Register";
    QTest::newRow("reset request, dark") << 1 << true << "We'll email you a reset link"
                                         << QStringList{"ep-email"} << "Send reset link"
                                         << "Remembered it? "
                                         << "Sign in";
    QTest::newRow("registration") << 2 << false << "Register with your workstation code"
                                  << QStringList{"ep-name", "ep-email", "ep-password", "ep-vm",
                                                 "ep-job"}
                                  << "Create Account"
                                  << "Already have an account? "
                                  << "Sign in";
}

void TestWorkspaceView::portalModes()
{
    QFETCH(int, mode);
    QFETCH(bool, dark);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, fields);
    QFETCH(QString, submit);
    QFETCH(QString, switchText);
    QFETCH(QString, switchLink);
    Theme::instance()->setDark(dark);
    QVERIFY(open(QStringLiteral("/employee"), false, {1200, 1000}));
    QTRY_VERIFY(shownItem("employeePortal"));
    QObject *controller = controllerOf("employeePortal");
    QVERIFY(controller);
    // Setting the mode on the controller switches the form without going through the links, which
    // are tested at the end.
    controller->setProperty("mode", mode);

    QCOMPARE(shownText("portalTitle"), QStringLiteral("Employee Portal"));
    QCOMPARE(shownText("portalSubtitle"), subtitle);
    // Each of the five fields must be present exactly when the row lists it.
    for (const char *field : {"ep-name", "ep-email", "ep-password", "ep-vm", "ep-job"})
        QCOMPARE(shownItem(field) != nullptr, fields.contains(QLatin1String(field)));
    QCOMPARE(shownText("ep-submit"), submit);
    QCOMPARE(shownText("ep-switch-text"), switchText);
    QCOMPARE(shownText("ep-switch-link"), switchLink);
    QCOMPARE(shownItem("ep-forgot") != nullptr, mode == 0);
    const QStringList texts = testsupport::visibleTexts(scene());
    if (mode == 2) {
        for (const char *label :
             {"Full name", "Email", "Password", "Workstation code", "Job title (optional)",
              "The code your administrator gave you for your machine."})
            QVERIFY2(texts.contains(QLatin1String(label)), label);
        QCOMPARE(shownItem("ep-password")->property("placeholderText").toString(),
                 QStringLiteral("At least 12 characters"));
        QCOMPARE(shownItem("ep-vm")->property("placeholderText").toString(),
                 QStringLiteral("e.g. VM-0042"));
    } else if (mode == 0) {
        QVERIFY(texts.contains(QStringLiteral("Forgot your password?")));
        QCOMPARE(shownItem("ep-password")->property("placeholderText").toString(),
                 QString(12, QChar(0x2022)));
    }
    snapshot(QStringLiteral("workspace-portal-") + QString::number(mode));

    // The switch link changes the mode.
    click("ep-switch-link");
    // From sign-in the link leads to registration; from the other two modes it leads back to
    // sign-in.
    QCOMPARE(controller->property("mode").toInt(), mode == 0 ? 2 : 0);
}

void TestWorkspaceView::portalEnterSubmitsAndShowsTheFailure()
{
    // The login always fails with 401, and the test expects the body's message to be shown as is.
    m_server->setResponse("/api/employee/auth/login",
                          CannedResponse::json(401, R"({"message":"Invalid email or password."})"));
    QVERIFY(open(QStringLiteral("/employee"), false));
    QTRY_VERIFY(shownItem("employeePortal"));
    // The email field's inner `input` item must receive focus on its own. Tab then moves to the
    // password field and Return submits the form.
    QTRY_VERIFY(shownItem("ep-email")->property("input").value<QQuickItem *>()->hasActiveFocus());
    type(QStringLiteral("a@b.c"));
    QTest::keyClick(m_view->window(), Qt::Key_Tab);
    type(QStringLiteral("secret"));
    QTest::keyClick(m_view->window(), Qt::Key_Return);
    QTRY_COMPARE(shownText("ep-error"), QStringLiteral("Invalid email or password."));
    // The first recorded login request is parsed to confirm that the typed values were sent as
    // JSON fields.
    const QJsonObject body =
        QJsonDocument::fromJson(m_server->requests("/api/employee/auth/login").first().body)
            .object();
    QCOMPARE(body.value("email").toString(), QStringLiteral("a@b.c"));
    QCOMPARE(body.value("password").toString(), QStringLiteral("secret"));
    snapshot(QStringLiteral("workspace-portal-error"));

    // Forgot: the error line goes with the mode change.
    click("ep-forgot");
    // Switching to the reset request clears the error line and removes the password field.
    QCOMPARE(shownText("ep-error"), QString());
    QVERIFY(!shownItem("ep-password"));
}

void TestWorkspaceView::firstLoginErrors_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("error");

    // The first three rows fail the client-side checks with the same texts as `firstLoginProblem`.
    // The last row passes them, so the request is sent and the server's 400 message is shown.
    QTest::newRow("no temporary password") << ""
                                           << "123456789012"
                                           << "123456789012"
                                           << "Enter the temporary password you were given.";
    QTest::newRow("too short") << "temp"
                               << "short"
                               << "short"
                               << "Your new password must be at least 12 characters.";
    QTest::newRow("mismatch") << "temp"
                              << "123456789012"
                              << "123456789013"
                              << "The two passwords do not match.";
    QTest::newRow("the service refuses") << "temp"
                                         << "123456789012"
                                         << "123456789012"
                                         << "Current password is incorrect.";
}

void TestWorkspaceView::firstLoginErrors()
{
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, error);
    // With this record, opening with a token leads to the first-login screen. The password change
    // is refused with 400 for every row.
    m_server->setResponse("/api/employee/me", CannedResponse::json(200, morganRecord));
    m_server->setResponse(
        "/api/employee/change-password",
        CannedResponse::json(400, R"({"message":"Current password is incorrect."})"));
    QVERIFY(open(QStringLiteral("/employee"), true));
    QTRY_VERIFY(shownItem("firstLogin"));
    QCOMPARE(shownText("portalTitle"), QStringLiteral("Choose your password"));
    QCOMPARE(shownText("portalSubtitle"),
             QStringLiteral("Your account was set up with a temporary password. Pick your own "
                            "to continue."));
    QTRY_VERIFY(shownItem("mc-current")->property("input").value<QQuickItem *>()->hasActiveFocus());
    QObject *controller = controllerOf("firstLogin");
    controller->setProperty("current", current);
    controller->setProperty("fresh", fresh);
    controller->setProperty("confirm", confirm);
    click("mc-submit");
    QTRY_COMPARE(shownText("mc-error"), error);
    // Whether the check fails in the client or on the server, the app stays in MustChangePassword.
    QCOMPARE(m_app->employeeState(), AppState::EmployeeState::MustChangePassword);
    snapshot(QStringLiteral("workspace-first-login"));
}

void TestWorkspaceView::resetScreen()
{
    m_server->setResponse("/api/employee/auth/reset-password",
                          CannedResponse::json(200, R"({"message":"Password updated."})"));
    // Signed in or not, the link shows the reset screen.
    QVERIFY(open(QStringLiteral("/employee?reset=opaque-token"), true));
    QTRY_VERIFY(shownItem("resetPassword"));
    QCOMPARE(shownText("portalTitle"), QStringLiteral("Set a new password"));
    QTRY_VERIFY(shownItem("rp-new")->property("input").value<QQuickItem *>()->hasActiveFocus());
    QObject *controller = controllerOf("resetPassword");
    controller->setProperty("fresh", QStringLiteral("Brand-New-Pass-9"));
    controller->setProperty("confirm", QStringLiteral("Brand-New-Pass-0"));
    click("rp-submit");
    // A mismatch is caught before any request: the server must have seen no reset call.
    QCOMPARE(shownText("rp-error"), QStringLiteral("The two passwords do not match."));
    QCOMPARE(m_server->requestCount("/api/employee/auth/reset-password"), 0);
    snapshot(QStringLiteral("workspace-reset"));

    controller->setProperty("confirm", QStringLiteral("Brand-New-Pass-9"));
    click("rp-submit");
    // On success the form and its back link are replaced by a done message and a single "Go to
    // sign in" button.
    QTRY_COMPARE(shownText("rp-done"),
                 QStringLiteral("Your password has been reset. You can now sign in with your new "
                                "password."));
    QVERIFY(!shownItem("rp-new"));
    QVERIFY(!shownItem("rp-back"));
    QCOMPARE(shownText("rp-go"), QStringLiteral("Go to sign in"));
    const QJsonObject body =
        QJsonDocument::fromJson(
            m_server->requests("/api/employee/auth/reset-password").first().body)
            .object();
    // The token from the `reset=` query is sent in the request body.
    QCOMPARE(body.value("token").toString(), QStringLiteral("opaque-token"));
    snapshot(QStringLiteral("workspace-reset-done"));

    click("rp-go");
    // Going to sign in clears the query but keeps the path.
    QCOMPARE(m_app->query(), QString());
    QCOMPARE(m_app->path(), QStringLiteral("/employee"));
    // The token was still held: its record opens the workspace.
    QTRY_VERIFY(shownItem("workspaceFrame"));
}

void TestWorkspaceView::loadFailureOffersRetry()
{
    // The first `/me` call fails with 502 and the second succeeds, so only the retry can reach the
    // workspace.
    m_server->script("/api/employee/me",
                     {CannedResponse::json(502, R"({"message":"Service unavailable."})"),
                      CannedResponse::json(200, jordanRecord)});
    QVERIFY(open(QStringLiteral("/employee"), true));
    // The error text comes from the response body's message, and the loading indicator gives way
    // to it.
    QTRY_COMPARE(shownText("employeeLoadError"), QStringLiteral("Service unavailable."));
    QVERIFY(!shownItem("employeeLoading"));
    QCOMPARE(shownText("employeeRetry"), QStringLiteral("Try again"));
    snapshot(QStringLiteral("workspace-load-failed"));
    click("employeeRetry");
    QTRY_VERIFY(shownItem("workspaceFrame"));
}

void TestWorkspaceView::workspaceFrame()
{
    QVERIFY(open(QStringLiteral("/employee"), true));
    QTRY_VERIFY(shownItem("workspaceFrame"));
    // The header is filled from the record: name, job title, initials and the greeting built from
    // the first word of the name.
    QCOMPARE(shownText("ws-name-label"), QStringLiteral("Jordan Rivera"));
    QCOMPARE(shownText("ws-job"), QStringLiteral("Frontend Engineer"));
    QCOMPARE(shownItem("ws-avatar")->property("initials").toString(), QStringLiteral("JR"));
    QVERIFY(shownItem("ws-presence"));
    QCOMPARE(shownText("ws-title"), QStringLiteral("Hi, Jordan 👋"));
    QCOMPARE(shownText("ws-quote"),
             QStringLiteral("“Small consistent steps build extraordinary results.”"));
    // The date follows the default locale with the same weekday, month and day pattern as
    // `longDate`.
    QCOMPARE(shownText("ws-date"),
             QLocale().toString(QDate::currentDate(), QStringLiteral("dddd, MMMM d")));
    // 150 unread replies give one "99+" badge, while the accessible name keeps the full count. The
    // replies are the bell's only urgent item, so its count shows 1.
    QTRY_COMPARE(shownTexts("ws-badge-text"), QStringList{QStringLiteral("99+")});
    QCOMPARE(testsupport::accessibleName(shownItem("ws-nav-messages")),
             QStringLiteral("Messages (150 unread)"));
    QCOMPARE(testsupport::accessibleName(shownItem("ws-bell")),
             QStringLiteral("Status, 1 needs attention"));
    QCOMPARE(shownText("ws-bell-count"), QStringLiteral("1"));
    QVERIFY(!shownItem("ws-bell-dot"));
    // At the default 1440-pixel width the sidebar is always shown, so there is no button to open
    // the navigation.
    QVERIFY(!shownItem("ws-open-nav"));
    QCOMPARE(shownItem("ws-page-description") != nullptr, true);
    snapshot(QStringLiteral("workspace-frame"));

    // The sidebar's pages; the consent page's header has its shield.
    click("ws-nav-consent");
    QCOMPARE(shownText("ws-title"), QStringLiteral("Consent & Privacy"));
    QCOMPARE(shownText("ws-quote"),
             QStringLiteral("“Trust creates freedom to do great work together.”"));
    QVERIFY(shownItem("ws-title-shield"));
    click("ws-nav-schedule");
    QVERIFY(shownItem("ws-title-calendar"));
    QVERIFY(!shownItem("ws-title-shield"));
    click("ws-see-activity");
    QCOMPARE(shownText("ws-title"), QStringLiteral("My Activity"));

    // On the messages page the count is 0: no badge, a plain bell.
    click("ws-nav-messages");
    QCOMPARE(shownText("ws-title"), QStringLiteral("Messages"));
    QVERIFY(shownTexts("ws-badge-text").isEmpty());
    QCOMPARE(testsupport::accessibleName(shownItem("ws-bell")), QStringLiteral("Status"));

    // Signing out posts to the logout endpoint (answered with 204), drops the client's token and
    // returns to the portal.
    click("ws-sign-out");
    QTRY_VERIFY(shownItem("employeePortal"));
    QVERIFY(!m_client->hasEmployeeToken());
}

void TestWorkspaceView::paletteAndBell()
{
    QVERIFY(open(QStringLiteral("/employee"), true));
    QTRY_VERIFY(shownItem("workspaceFrame"));
    QTRY_COMPARE(shownTexts("ws-badge-text"), QStringList{QStringLiteral("99+")});

    // Ctrl+K opens the list with the six pages.
    QTest::keyClick(m_view->window(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(shownItem("ws-palette"));
    QCOMPARE(shownTexts("ws-palette-label"),
             (QStringList{"Overview", "My Activity", "Messages", "Schedule", "Consent & Privacy",
                          "Profile"}));
    // With the palette open, typing goes to its search field. Three backspaces clear "zzz" before
    // "photo" is typed.
    type(QStringLiteral("zzz"));
    QCOMPARE(shownText("ws-palette-empty"), QStringLiteral("Nothing matches “zzz”."));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(m_view->window(), Qt::Key_Backspace);
    type(QStringLiteral("photo"));
    QCOMPARE(shownTexts("ws-palette-label"), QStringList{QStringLiteral("Upload photo")});
    snapshot(QStringLiteral("workspace-palette"));
    // Return activates the only match. It opens the Profile page, closes the palette, and leaves
    // the search field empty and unfocused.
    QTest::keyClick(m_view->window(), Qt::Key_Return);
    QTRY_VERIFY(!shownItem("ws-palette"));
    QCOMPARE(shownText("ws-title"), QStringLiteral("Profile"));
    QCOMPARE(shownItem("ws-search")->property("text").toString(), QString());
    QVERIFY(!shownItem("ws-search")->hasActiveFocus());

    // Arrows stop at the ends; Escape closes.
    QTest::keyClick(m_view->window(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(shownItem("ws-palette"));
    // Up at the first entry stays there, and ten Downs stop at the last entry. With the palette
    // closed, Down opens it again.
    QTest::keyClick(m_view->window(), Qt::Key_Up);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(m_view->window(), Qt::Key_Down);
    QTest::keyClick(m_view->window(), Qt::Key_Escape);
    QTRY_VERIFY(!shownItem("ws-palette"));
    QTest::keyClick(m_view->window(), Qt::Key_Down);
    QTRY_VERIFY(shownItem("ws-palette"));
    QTest::keyClick(m_view->window(), Qt::Key_Return); // the last page: Profile stays
    QCOMPARE(shownText("ws-title"), QStringLiteral("Profile"));

    // An entry with a focus target that its page does not hold yet just opens the page.
    QTest::keyClick(m_view->window(), Qt::Key_K, Qt::ControlModifier);
    type(QStringLiteral("message an"));
    QCOMPARE(shownTexts("ws-palette-label"),
             QStringList{QStringLiteral("Message an administrator")});
    // The entry's label is shown and Return opens Messages.
    QTest::keyClick(m_view->window(), Qt::Key_Return);
    QCOMPARE(shownText("ws-title"), QStringLiteral("Messages"));
    // The title is checked again after a pause so that a delayed action triggered by the entry
    // cannot have moved to another page.
    QTest::qWait(450);
    QCOMPARE(shownText("ws-title"), QStringLiteral("Messages"));
    click("ws-nav-profile");
    // Away from the Messages page the badge shows "99+" again.
    QTRY_COMPARE(shownTexts("ws-badge-text"), QStringList{QStringLiteral("99+")});

    // The bell's popover lists the replies; an item opens its page and closes the popover.
    click("ws-bell");
    QTRY_VERIFY(shownItem("ws-bell-popover"));
    QCOMPARE(shownTexts("ws-bell-title"),
             QStringList{QStringLiteral("150 new replies from your administrators")});
    QCOMPARE(shownTexts("ws-bell-detail"),
             QStringList{QStringLiteral("Open Messages to read them.")});
    snapshot(QStringLiteral("workspace-bell"));
    m_view->grab(); // lays the popover's items out before the click aims at one
    // The click opens the item's page and closes the popover.
    click("ws-bell-item");
    QTRY_VERIFY(!shownItem("ws-bell-popover"));
    QCOMPARE(shownText("ws-title"), QStringLiteral("Messages"));

    // Nothing left: the empty text.
    click("ws-bell");
    QTRY_VERIFY(shownItem("ws-bell-popover"));
    QCOMPARE(shownText("ws-bell-empty"),
             QStringLiteral("You're all set. Nothing needs your attention."));
}

void TestWorkspaceView::narrowWindowSlidesTheSidebar()
{
    // At 800 pixels wide the sidebar is hidden and a button opens it as a drawer.
    QVERIFY(open(QStringLiteral("/employee"), true, {800, 700}));
    QTRY_VERIFY(shownItem("workspaceFrame"));
    QVERIFY(!shownItem("ws-sidebar"));
    QVERIFY(shownItem("ws-open-nav"));
    click("ws-open-nav");
    QTRY_VERIFY(shownItem("ws-drawer"));
    QQuickItem *drawer = shownItem("ws-drawer");
    // Waiting for x to reach 0 lets the slide-in finish before the focus on the first navigation
    // item is checked.
    QTRY_COMPARE(drawer->x(), 0.0);
    QTRY_VERIFY(testsupport::find(drawer, "ws-nav-overview")->hasActiveFocus());
    snapshot(QStringLiteral("workspace-narrow-drawer"));
    QTest::keyClick(m_view->window(), Qt::Key_Escape);
    QTRY_VERIFY(!shownItem("ws-drawer"));

    // Navigating from the drawer closes it.
    click("ws-open-nav");
    QTRY_VERIFY(shownItem("ws-drawer"));
    QTRY_COMPARE(shownItem("ws-drawer")->x(), 0.0);
    // The button is searched for inside the drawer so that the click lands on the drawer's own
    // copy of the navigation.
    testsupport::click(m_view->window(),
                       testsupport::find(shownItem("ws-drawer"), "ws-nav-profile"));
    QTRY_VERIFY(!shownItem("ws-drawer"));
    QCOMPARE(shownText("ws-title"), QStringLiteral("Profile"));
}

// QTEST_MAIN supplies `main` with an application object suited to the GUI modules linked in. The
// moc include is needed for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestWorkspaceView)
#include "tst_workspace_view.moc"

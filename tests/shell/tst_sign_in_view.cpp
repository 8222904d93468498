/*
 * Drives the app's root QML view against a fake HTTP server to check the sign-in screen. The tests
 * cover its fixed texts at two window sizes, the code step after the login answer asks for one,
 * forgot-password mode, focus when an address is remembered, the single sign-on buttons, and the
 * restoring indicator giving way to sign-in. init builds the server, a temporary store, the API
 * client and the session for every test. Each test then calls open() itself, after first changing
 * server answers or stored values where it needs to. open() creates and starts the AppState over
 * that session and loads AppRoot, and cleanup tears the objects down again in reverse order.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "quick_support.h"
#include "shell/app_state.h"
#include "shell/design/theme.h"
#include "shell/sign_in_controller.h"
#include "view_harness.h"

#include <QAccessible>
#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Links the three static QML plugins so their modules can be imported when the view loads.
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

using testsupport::accessibleName;
using testsupport::find;
using testsupport::findAll;

class TestSignInView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fixedTexts_data();
    void fixedTexts();
    void codeFieldAfterTheServiceAsks();
    void forgotMode();
    void focusFollowsTheRememberedAddress();
    void singleSignOnButtons();
    void restoreShowsItselfThenFallsBack();

private:
    // Defaults to the wide 1440x900 window; returns false when the view fails to load or the
    // window is never exposed, and with untilSignIn also waits until the sign-in screen exists.
    bool open(QSize size = {1440, 900}, bool untilSignIn = true);
    QQuickItem *root() const { return m_view->root(); }
    QQuickItem *item(const char *name) const { return find(root(), name); }
    QStringList texts() const { return testsupport::visibleTexts(root()); }
    void click(QQuickItem *target) { testsupport::click(m_view->window(), target); }
    void type(const char *text)
    {
        // Sends one key click per character to the window, so the text goes to whichever field has
        // focus.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_view->window(), *c);
    }
    void snapshot(const QString &name) { m_view->snapshot(name); }

    // Each object is built from the ones declared above it; cleanup resets them bottom-up so
    // nothing outlives what it was built on.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<LocalStore> m_store;
    std::unique_ptr<SessionService> m_session;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<ViewHarness> m_view;
};

void TestSignInView::init()
{
    // A QML error in the views fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/VeltraTeam")));
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    // Three connections, so every test that reaches the sign-in screen expects exactly three
    // single sign-on buttons.
    m_server->setResponse("/api/auth/sso/connections",
                          CannedResponse::json(200,
                                               R"([{"id":"g","displayName":"Google Workspace"},)"
                                               R"({"id":"m","displayName":"Microsoft Entra ID"},)"
                                               R"({"id":"o","displayName":"Okta"}])"));
    // Any login answers that a code is required, which is what moves the form to its code step.
    m_server->setResponse("/api/auth/login", CannedResponse::json(200, R"({"mfaRequired":true})"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_client = std::make_unique<ApiClient>(m_server->baseAddress());
    // The store lives in a per-test temporary directory, so a remembered address or other stored
    // value never carries over to the next test.
    m_store = std::make_unique<LocalStore>(m_dir->filePath(QStringLiteral("localstore.ini")));
    m_session = std::make_unique<SessionService>(*m_client, *m_store);
}

void TestSignInView::cleanup()
{
    m_view.reset();
    m_app.reset();
    m_session.reset();
    m_store.reset();
    m_client.reset();
    m_server.reset();
}

bool TestSignInView::open(QSize size, bool untilSignIn)
{
    // The app is registered as the instance and started before the view is loaded.
    m_app = std::make_unique<AppState>(*m_session, QStringLiteral("/"));
    AppState::setInstance(m_app.get());
    m_app->start();
    m_view = std::make_unique<ViewHarness>();
    if (!m_view->load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Shell/AppRoot")), {}, size))
        return false;
    if (!QTest::qWaitForWindowExposed(m_view->window()))
        return false;
    m_view->window()->requestActivate();
    // A false untilSignIn skips the wait, for screens that come before sign-in.
    return !untilSignIn || QTest::qWaitFor([this] { return item("signInScreen") != nullptr; });
}

void TestSignInView::fixedTexts_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("lede");

    // The lede is the only text that differs by width; the narrow row expects the shorter one.
    QTest::newRow("wide") << QSize(1440, 900)
                          << "VeltraTeam gives organizations one intelligent workspace to "
                             "understand team activity, improve productivity, manage distributed "
                             "work and make better operational decisions.";
    QTest::newRow("narrow") << QSize(800, 700)
                            << "One intelligent workspace for visible, productive teams.";
}

void TestSignInView::fixedTexts()
{
    QFETCH(QSize, size);
    QFETCH(QString, lede);
    QVERIFY(open(size));
    // The buttons come from the connections answer, so this waits for them before any snapshot.
    QTRY_COMPARE(findAll(root(), "ssoButton").size(), 3);
    snapshot(QStringLiteral("signin-%1x%2").arg(size.width()).arg(size.height()));
    QQuickItem *flick = item("signInFlick");
    // How far the form can scroll: for example a content height of 1100 in a 700-high flickable
    // leaves 400, so it is scrolled by 400 for a second snapshot; when everything fits, none is
    // taken.
    const qreal hidden = flick->property("contentHeight").toReal() - flick->height();
    if (hidden > 0) {
        flick->setProperty("contentY", hidden);
        snapshot(QStringLiteral("signin-%1x%2-end").arg(size.width()).arg(size.height()));
    }

    const QStringList shown = texts();
    const QStringList expected{
        "See clearly.",
        "Lead confidently.",
        lede,
        "Live Monitoring",
        "Understand team activity and operational status in real time.",
        "Smart Insights",
        "Turn activity data into useful productivity and management insights.",
        "Secure Workspace",
        "Keep organizational monitoring, controls and team information protected.",
        "Work visible",
        "+",
        "Teams stronger",
        "Better teams.",
        "Brighter tomorrow.",
        "Built for modern distributed teams",
        "View-only monitoring",
        "Multi-monitor live streaming",
        "AI-powered system intelligence",
        "Encrypted in transit (TLS)",
        "Welcome back",
        "Sign in to your workspace",
        "Email address",
        "Password",
        "Remember me",
        "Forgot password?",
        "Sign In",
        "or continue with",
    };
    // QVERIFY2 reports the missing text itself when one is not on screen.
    for (const QString &text : expected)
        QVERIFY2(shown.contains(text), qPrintable(text));
    QCOMPARE(accessibleName(item("featureList")), QStringLiteral("What VeltraTeam does"));
    QCOMPARE(item("secureLine")->property("text").toString(),
             QStringLiteral("<b>Secure sign in.</b> All access and monitoring activity is "
                            "securely logged and audited."));
    // None of the conditional parts show before anything has happened.
    QVERIFY(!item("codeGroup")->isVisible());
    QVERIFY(!item("forgotHint")->isVisible());
    QVERIFY(!item("infoMessage")->isVisible());
    QVERIFY(!item("errorMessage")->isVisible());
}

void TestSignInView::codeFieldAfterTheServiceAsks()
{
    QVERIFY(open());
    SignInController *form = m_app->signIn();
    QTRY_VERIFY(item("emailField")->hasActiveFocus());
    type("dana@example.com");
    QCOMPARE(form->email(), QStringLiteral("dana@example.com"));
    click(item("passwordField"));
    type("secret");
    QCOMPARE(form->password(), QStringLiteral("secret"));
    QCOMPARE(item("passwordField")->property("echoMode").toInt(), 2); // TextInput.Password
    click(item("passwordToggle"));
    // The toggle switches the field to plain echo.
    QCOMPARE(item("passwordField")->property("echoMode").toInt(), 0);

    // Enter submits.
    click(item("passwordField"));
    QTest::keyClick(m_view->window(), Qt::Key_Return);
    // The code group appears only after the login answer arrives, hence the wait; exactly one
    // login request must have gone out.
    QTRY_VERIFY(item("codeGroup")->isVisible());
    QCOMPARE(m_server->requestCount("/api/auth/login"), 1);
    QVERIFY(texts().contains(QStringLiteral("Verify it's you")));
    QVERIFY(texts().contains(QStringLiteral("Enter the code from your authenticator app.")));
    QVERIFY(texts().contains(QStringLiteral("Authenticator code")));
    QVERIFY(
        texts().contains(QStringLiteral("Enter the code from your authenticator app, or a recovery "
                                        "code.")));
    QCOMPARE(item("codeField")->property("placeholderText").toString(),
             QStringLiteral("6-digit code or recovery code"));
    QCOMPARE(item("submitButton")->property("text").toString(), QStringLiteral("Verify"));
    QTRY_VERIFY(item("codeField")->hasActiveFocus());
    // Moving to the code step keeps what was typed in the email and password fields.
    QCOMPARE(item("emailField")->property("text").toString(), QStringLiteral("dana@example.com"));
    QCOMPARE(item("passwordField")->property("text").toString(), QStringLiteral("secret"));
    type("123456");
    QCOMPARE(form->code(), QStringLiteral("123456"));
    snapshot(QStringLiteral("signin-code-1440x900"));
    // The code step is snapshotted again at the narrow size without reopening the view.
    m_view->resize(800, 700);
    snapshot(QStringLiteral("signin-code-800x700"));
}

void TestSignInView::forgotMode()
{
    QVERIFY(open());
    // Shows the session-expired notice, which forgot mode is expected to hide.
    m_app->signIn()->showSessionExpired();
    QTRY_VERIFY(item("infoMessage")->isVisible());
    QVERIFY(texts().contains(QStringLiteral("Your session expired — please sign in again.")));
    snapshot(QStringLiteral("signin-expired-1440x900"));

    click(item("forgotLink"));
    QTRY_COMPARE(m_app->signIn()->mode(), SignInController::Mode::Forgot);
    QVERIFY(!item("infoMessage")->isVisible());
    const QStringList shown = texts();
    for (const QString &text :
         {QStringLiteral("Reset your password"),
          QStringLiteral("We'll email a one-time reset link to your employee account."),
          QStringLiteral("Email address"), QStringLiteral("Send reset link"),
          QStringLiteral("Administrator passwords are reset by a super administrator from the "
                         "Administrators page."),
          QStringLiteral("Back to sign in")})
        QVERIFY2(shown.contains(text), qPrintable(text));
    // These sign-in-only texts must be gone in forgot mode.
    for (const QString &text : {QStringLiteral("Password"), QStringLiteral("Remember me"),
                                QStringLiteral("or continue with")})
        QVERIFY2(!shown.contains(text), qPrintable(text));
    QVERIFY(find(item("backLink"), "backArrow")->isVisible());
    QTRY_VERIFY(item("emailField")->hasActiveFocus());
    snapshot(QStringLiteral("forgot-1440x900"));
    m_view->resize(800, 700);
    snapshot(QStringLiteral("forgot-800x700"));

    // The back link returns to sign-in mode and its heading.
    click(item("backLink"));
    QTRY_COMPARE(m_app->signIn()->mode(), SignInController::Mode::SignIn);
    QVERIFY(texts().contains(QStringLiteral("Welcome back")));
}

void TestSignInView::focusFollowsTheRememberedAddress()
{
    // Written before open() so the form starts with the address filled in, "Remember me" checked
    // and focus on the password instead.
    m_store->setValue(SessionService::rememberedEmailKey, QStringLiteral("ana@example.com"));
    QVERIFY(open());
    QCOMPARE(item("emailField")->property("text").toString(), QStringLiteral("ana@example.com"));
    QVERIFY(item("rememberMe")->property("checked").toBool());
    QTRY_VERIFY(item("passwordField")->hasActiveFocus());
}

void TestSignInView::singleSignOnButtons()
{
    QVERIFY(open());
    QTRY_COMPARE(findAll(root(), "ssoButton").size(), 3);
    QStringList names;
    QStringList marks;
    // Names and icon file names are gathered in whatever order the buttons are found and sorted
    // before comparing.
    for (QQuickItem *button : findAll(root(), "ssoButton")) {
        names.append(accessibleName(button));
        marks.append(find(button, "ssoMark")->property("source").toUrl().fileName());
        QVERIFY(button->isEnabled());
    }
    names.sort();
    QCOMPARE(names, (QStringList{"Continue with Google Workspace",
                                 "Continue with Microsoft Entra ID", "Continue with Okta"}));
    marks.sort();
    QCOMPARE(marks, (QStringList{"google.svg", "microsoft.svg", "shield.svg"}));

    // A start that fails shows its text and enables the buttons again.
    m_server->setResponse("/api/auth/sso/o/start",
                          CannedResponse::json(502, R"({"message":"Provider unreachable."})"));
    // The page opener is replaced with one that does nothing, so the click opens no page.
    m_app->setSsoPageOpener([](const QUrl &, const QString &) {});
    click(findAll(root(), "ssoButton").last());
    QTRY_VERIFY(item("errorMessage")->isVisible());
    QVERIFY(texts().contains(QStringLiteral("Provider unreachable.")));
    // After the failure the buttons become enabled again.
    QTRY_VERIFY(findAll(root(), "ssoButton").first()->isEnabled());
}

void TestSignInView::restoreShowsItselfThenFallsBack()
{
    using namespace std::chrono_literals;
    // A stored session whose restore gets no answer at all.
    m_server->setResponse("/api/administrators/me", CannedResponse::json(200, "{}", true));
    // A 2-second inactivity limit makes the unanswered restore fail quickly.
    m_client->setLimits({.inactivity = 2s});
    // With a session marked, starting the app tries to restore it before showing sign-in.
    m_session->markHadSession();
    // Does not wait for sign-in, because the restoring indicator must be seen first.
    QVERIFY(open({1440, 900}, false));
    QTRY_VERIFY(item("restoringIndicator") && item("restoringIndicator")->isVisible());
    QVERIFY(texts().contains(QStringLiteral("Restoring your session…")));
    snapshot(QStringLiteral("restoring"));
    // Then the sign-in screen, with what went wrong.
    QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen") != nullptr, 10000);
    QVERIFY(!item("restoringIndicator"));
    // The screen shows the same failure text ApiClient produces for a 2-second inactivity limit.
    QTRY_VERIFY(texts().contains(ApiClient::inactivityFailure(2s)));
}

QTEST_MAIN(TestSignInView)
#include "tst_sign_in_view.moc"

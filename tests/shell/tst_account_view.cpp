/*
 * Tests the account menu button and the account dialog as rendered QML, inside a harness that lays
 * them out as the frame does. init prepares a local HTTP server with canned profile and audit
 * replies, a client holding an administrator token, and a store already flagged as having had a
 * session. open() then starts AppState and waits for SignedIn. It writes the harness to a
 * temporary file and shows it in a ViewHarness window. Tests click, press keys and invoke QML
 * methods, then read object names and visible texts from the window's content item, saving
 * snapshots as they go.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "quick_support.h"
#include "shell/app_state.h"
#include "shell/design/theme.h"
#include "test_tokens.h"
#include "view_harness.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Types from these statically linked QML modules only resolve when the harness loads if the
// plugins are imported this way.
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

// The frame's pieces as the console places them: the account button at the foot of a
// sidebar, the dialog over the window.
const char harness[] = R"(
import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Design

Rectangle {
    id: frame
    color: Theme.window
    property alias collapsed: button.collapsed
    property int twoFactorRequests: 0

    Rectangle {
        width: button.collapsed ? 68 : 240
        height: parent.height
        color: Theme.sidebar
        border.color: Theme.border

        AccountMenuButton {
            id: button
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            dialog: dialog
        }
    }
    AccountDialog {
        id: dialog
        onTwoFactorRequested: frame.twoFactorRequests++
    }
}
)";

using testsupport::findShown;

} // namespace

class TestAccountView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuOpensTheDialogOnItsSection();
    void sectionsShowTheirTexts();
    void collapsedButton();

private:
    // Returns false instead of failing, so a test's QVERIFY(open()) reports the failure at its own
    // call site.
    bool open();
    // Searches from the window's content item rather than the harness root, so items shown in the
    // window's overlay layer, such as the menu and the dialog, are found too.
    QQuickItem *overlayItem(const char *name) const
    {
        return findShown(m_view->window()->contentItem(), name);
    }
    QStringList overlayTexts() const
    {
        return testsupport::visibleTexts(m_view->window()->contentItem());
    }
    void click(QQuickItem *target) { testsupport::click(m_view->window(), target); }
    void snapshot(const QString &name) { m_view->snapshot(name); }

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<LocalStore> m_store;
    std::unique_ptr<SessionService> m_session;
    // Only open() creates these two, so they stay null until a test calls it; resetting them in
    // cleanup is harmless either way.
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<ViewHarness> m_view;
};

void TestAccountView::init()
{
    // Any warning whose text names the application's QML resources or the harness file fails the
    // test, which catches binding and type errors the assertions would miss.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/VeltraTeam|harness")));
    // Set before any view is created, so every harness loads with reduced motion already on.
    Theme::instance()->setReducedMotion(true);
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    // The profile reply supplies the name, email, role and status that the menu and the sections
    // display; the CamelCase role is shown split into words.
    m_server->setResponse("/api/administrators/me",
                          CannedResponse::json(200, R"({"id":"adm-42","displayName":"Dana Reyes",)"
                                                    R"("email":"dana.reyes@example.com",)"
                                                    R"("role":"SuperAdministrator",)"
                                                    R"("status":"Active",)"
                                                    R"("lastLoginUtc":"2026-03-04T09:15:00Z",)"
                                                    R"("createdUtc":"2025-01-20T12:00:00Z"})"));
    // Only the first two events have a source address, so only their details read as result and
    // address joined by a dot.
    m_server->setResponse("/api/audit-events", CannedResponse::json(200, R"({"items":[
            {"id":"e1","utcTimestamp":"2026-03-04T09:15:00Z","eventType":"AdminLoginSucceeded",
             "sourceAddress":"10.0.0.7","result":"Success"},
            {"id":"e2","utcTimestamp":"2026-03-03T22:05:30Z","eventType":"StreamDenied",
             "sourceAddress":"10.0.0.7","result":"Denied"},
            {"id":"e3","utcTimestamp":"2026-03-03T08:01:00Z","eventType":"PasswordChanged",
             "result":"Success"}],"totalCount":3})"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_client = std::make_unique<ApiClient>(m_server->baseAddress());
    m_client->setAccessToken(
        testsupport::tokenFor(QStringLiteral("Administrator"), QStringLiteral("adm-42")));
    m_store = std::make_unique<LocalStore>(m_dir->filePath(QStringLiteral("localstore.ini")));
    // Set before the session is built, so SessionService starts with the store already flagged.
    m_store->setValue(SessionService::hadSessionKey, QStringLiteral("1"));
    m_session = std::make_unique<SessionService>(*m_client, *m_store);
}

void TestAccountView::cleanup()
{
    // The view is destroyed before the state and session behind it; the dark flag is cleared
    // because the Theme singleton outlives each test.
    m_view.reset();
    m_app.reset();
    m_session.reset();
    m_store.reset();
    m_client.reset();
    m_server.reset();
    Theme::instance()->setDark(false);
}

bool TestAccountView::open()
{
    m_app = std::make_unique<AppState>(*m_session, QStringLiteral("/"));
    // The instance is published before start(), so anything reached from start or from the view
    // can find it.
    AppState::setInstance(m_app.get());
    m_app->start();
    // qWaitFor keeps the event loop running while it polls, letting the session's requests finish;
    // a timeout makes open fail.
    if (!QTest::qWaitFor(
            [this] { return m_app->consoleState() == AppState::ConsoleState::SignedIn; }))
        return false;
    // Loading from a local file makes QML warnings name harness.qml, which init's failOnWarning
    // pattern matches.
    const QString file = m_dir->filePath(QStringLiteral("harness.qml"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(harness);
    out.close();
    m_view = std::make_unique<ViewHarness>();
    // A 1000×820 window leaves room for the 240-wide sidebar and the dialog over it.
    if (!m_view->load(QUrl::fromLocalFile(file), {}, {1000, 820}))
        return false;
    if (!QTest::qWaitForWindowExposed(m_view->window()))
        return false;
    // Activating the window gives it keyboard focus, so the key clicks in the tests reach the
    // items.
    m_view->window()->requestActivate();
    return true;
}

void TestAccountView::menuOpensTheDialogOnItsSection()
{
    QVERIFY(open());
    QQuickItem *button = overlayItem("accountMenuButton");
    QVERIFY(button);
    // QTRY waits until the profile reply has filled in the name; the role comes from the same
    // reply and is therefore already set.
    QTRY_COMPARE(findShown(button, "accountMenuName")->property("text").toString(),
                 QStringLiteral("Dana Reyes"));
    QCOMPARE(findShown(button, "accountMenuRole")->property("text").toString(),
             QStringLiteral("Super Administrator"));

    click(button);
    QTRY_VERIFY(overlayItem("accountMenuItem_password"));
    const QStringList menuTexts = overlayTexts();
    for (const char *text :
         {"Dana Reyes", "dana.reyes@example.com", "Active", "View Profile", "Account Settings",
          "Change Password", "Two-Factor Auth", "My Activity", "Security Info", "Sign Out"})
        QVERIFY2(menuTexts.contains(QString::fromUtf8(text)), text);
    snapshot(QStringLiteral("account-menu"));

    // The keyboard walks the items; Return picks one.
    QTRY_VERIFY(overlayItem("accountMenuItem_profile")->hasActiveFocus());
    QTest::keyClick(m_view->window(), Qt::Key_Down);
    QVERIFY(overlayItem("accountMenuItem_settings")->hasActiveFocus());
    QTest::keyClick(m_view->window(), Qt::Key_Up);
    QTest::keyClick(m_view->window(), Qt::Key_Up);
    QVERIFY(overlayItem("accountMenuSignOut")->hasActiveFocus());

    // A press outside closes the menu.
    QTest::mouseClick(m_view->window(), Qt::LeftButton, {}, QPoint(800, 200));
    QTRY_VERIFY(!overlayItem("accountMenuItem_password"));

    click(button);
    QTRY_VERIFY(overlayItem("accountMenuItem_password"));
    click(overlayItem("accountMenuItem_password"));
    QTRY_VERIFY(overlayItem("passwordSection"));
    QTRY_VERIFY(!overlayItem("accountMenuItem_password"));
    QCOMPARE(overlayItem("accountDialogTitle")->property("text").toString(),
             QStringLiteral("Change Password"));
    QQuickItem *tabs = overlayItem("accountTabs");
    QCOMPARE(tabs->property("currentKey").toString(), QStringLiteral("password"));
    // The dialog is 500 wide while the password section is shown.
    QCOMPARE(
        m_view->rootObject()->findChild<QObject *>("accountDialog")->property("width").toReal(),
        500.0);

    // Submitting the empty form shows the three checks and sends nothing.
    click(overlayItem("updatePasswordButton"));
    QTRY_VERIFY(overlayTexts().contains(QStringLiteral("Required")));
    QVERIFY(overlayTexts().contains(QStringLiteral("Min 8 characters")));
    QCOMPARE(m_server->requestCount("/api/auth/change-password"), 0);

    snapshot(QStringLiteral("account-password-checks"));

    // The dialog exposes its controller as a property, and setting values on it fills the form
    // without typing into the fields.
    QObject *account = m_view->rootObject()
                           ->findChild<QObject *>("accountDialog")
                           ->property("controller")
                           .value<QObject *>();
    account->setProperty("currentPassword", QStringLiteral("old-pass"));
    account->setProperty("newPassword", QStringLiteral("new-pass-1"));
    account->setProperty("confirmPassword", QStringLiteral("new-pass-1"));

    // A failure that is not about the current password shows above the button, and stays.
    QVERIFY(!overlayItem("passwordErrorBox"));
    m_server->setResponse("/api/auth/change-password",
                          CannedResponse::json(400, R"({"message":"Password was used before."})"));
    click(overlayItem("updatePasswordButton"));
    QTRY_VERIFY(overlayItem("passwordErrorBox"));
    QCOMPARE(overlayItem("passwordErrorBox")->property("text").toString(),
             QStringLiteral("Password was used before."));
    QVERIFY(overlayTexts().contains(QStringLiteral("Password was used before.")));
    // This error has no dismiss control.
    QVERIFY(!overlayItem("dismissNotice"));
    snapshot(QStringLiteral("account-password-failed"));

    // A change that goes through replaces the form with the confirmation.
    m_server->setResponse("/api/auth/change-password", CannedResponse::json(204, {}));
    click(overlayItem("updatePasswordButton"));
    QTRY_VERIFY(overlayItem("passwordUpdated"));
    QVERIFY(!overlayItem("updatePasswordButton"));
    QVERIFY(overlayTexts().contains(QStringLiteral("Password Updated!")));
    QVERIFY(overlayTexts().contains(QStringLiteral(
        "Your password has been changed successfully. All other sessions have been terminated.")));
    snapshot(QStringLiteral("account-password-updated"));

    // Escape closes the idle dialog.
    QTest::keyClick(m_view->window(), Qt::Key_Escape);
    QTRY_VERIFY(!overlayItem("passwordSection"));
}

void TestAccountView::sectionsShowTheirTexts()
{
    QVERIFY(open());
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = m_view->rootObject()->findChild<QObject *>("accountDialog")));

    const struct
    {
        const char *key;
        const char *section;
        QStringList texts;
    } sections[] = {
        {"profile",
         "profileSection",
         {"PROFILE PICTURE", "Upload photo", "JPG or PNG — a square photo looks best.",
          "ACCOUNT DETAILS", "Full Name", "Dana Reyes", "Member Since", "active",
          "Active session"}},
        {"settings",
         "settingsSection",
         {"PERSONAL INFORMATION", "FULL NAME", "EMAIL", "dana.reyes@example.com",
          "Your name and email are managed by a Super Administrator. Times are shown in this "
          "computer's time zone."}},
        {"password",
         "passwordSection",
         {"UPDATE PASSWORD", "CURRENT PASSWORD", "NEW PASSWORD", "CONFIRM PASSWORD",
          "PASSWORD REQUIREMENTS", "At least 8 characters", "One uppercase letter",
          "One number or symbol", "Update Password"}},
        {"activity",
         "activitySection",
         {"RECENT ACTIVITY", "Admin Login Succeeded", "Success · 10.0.0.7", "Denied · 10.0.0.7"}},
        {"security",
         "securitySection",
         {"ACTIVE SESSION", "Platform", "Session ID", "Login Time", "IP Address", "SECURITY STATUS",
          "Server connection", "Not encrypted", "Two-factor auth",
          "Available — see Two-Factor Auth", "Password strength", "Not measured",
          "Last password change", "Terminate This Session"}},
    };
    // The dialog's content item is its visible frame; its scene rectangle is the area every tab
    // must fit inside.
    auto *frame = qobject_cast<QQuickItem *>(dialog->property("contentItem").value<QObject *>());
    QVERIFY(frame);
    QSizeF dialogSize;
    for (const auto &section : sections) {
        // openOn takes a QVariant, so the key is wrapped in one.
        QMetaObject::invokeMethod(dialog, "openOn",
                                  Q_ARG(QVariant, QString::fromLatin1(section.key)));
        QTRY_VERIFY2(overlayItem(section.section), section.key);
        // One size for every section.
        if (dialogSize.isEmpty())
            dialogSize = frame->size();
        QCOMPARE(frame->size(), dialogSize);
        // Every tab shows its whole label inside the dialog.
        const QRectF inside = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        for (const QString key :
             {"profile", "settings", "password", "twoFactor", "activity", "security"}) {
            // Tab object names are "tab_" followed by the section key.
            QQuickItem *tab = overlayItem(qPrintable(QStringLiteral("tab_") + key));
            QVERIFY2(tab && tab->isVisible(), qPrintable(key));
            QVERIFY2(
                inside.contains(tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()))),
                qPrintable(key));
        }
        // Activity rows arrive from a request, so the test waits for the first row before reading
        // texts.
        if (QLatin1String(section.key) == QLatin1String("activity"))
            QTRY_VERIFY(overlayItem("activityRow"));
        // A short pause lets the remaining bindings settle before the texts are collected.
        QTest::qWait(50);
        const QStringList shown = overlayTexts();
        for (const QString &text : section.texts)
            QVERIFY2(shown.contains(text),
                     qPrintable(QString::fromLatin1(section.key) + ": " + text));
        // A desktop program has no browser to speak of.
        for (const QString &text : shown)
            QVERIFY2(!text.contains(QLatin1String("browser"), Qt::CaseInsensitive),
                     qPrintable(text));
        // The six section labels must stay visible whichever section is open.
        for (const char *label : {"View Profile", "Account Settings", "Change Password",
                                  "Two-Factor Auth", "My Activity", "Security Info"})
            QVERIFY2(shown.contains(QString::fromUtf8(label)), label);
        snapshot(QStringLiteral("account-") + QString::fromLatin1(section.key));
    }

    // The picture's file chooser opens over the dialog.
    QMetaObject::invokeMethod(dialog, "openOn", Q_ARG(QVariant, QStringLiteral("profile")));
    QQuickItem *editor = nullptr;
    QTRY_VERIFY((editor = overlayItem("accountAvatarEditor")));
    QMetaObject::invokeMethod(editor, "chooseFile");
    // The chooser is read back through the editor's "_chooser" property after chooseFile has been
    // invoked.
    QObject *chooser = editor->property("_chooser").value<QObject *>();
    QVERIFY(chooser);
    QTRY_VERIFY(chooser->property("visible").toBool());
    // The chooser is closed so that it does not cover the clicks that follow.
    QMetaObject::invokeMethod(chooser, "close");
    QTRY_VERIFY(!chooser->property("visible").toBool());

    // "Two-Factor" hands over to the frame instead of switching.
    click(overlayItem("tab_twoFactor"));
    // The harness's onTwoFactorRequested handler counts the hand-over, and the dialog is not left
    // showing the security section.
    QTRY_COMPARE(m_view->rootObject()->property("twoFactorRequests").toInt(), 1);
    QTRY_VERIFY(!overlayItem("securitySection"));

    // The close button closes it.
    QMetaObject::invokeMethod(dialog, "openOn", Q_ARG(QVariant, QStringLiteral("profile")));
    QTRY_VERIFY(overlayItem("profileSection"));
    click(overlayItem("accountDialogClose"));
    QTRY_VERIFY(!overlayItem("profileSection"));
}

void TestAccountView::collapsedButton()
{
    QVERIFY(open());
    // collapsed is an alias for the button's own property, so setting it on the root also narrows
    // the sidebar to 68.
    m_view->rootObject()->setProperty("collapsed", true);
    QQuickItem *button = overlayItem("accountMenuButton");
    // When collapsed, the name is hidden and only the avatar remains, yet the menu still opens
    // from the button.
    QTRY_VERIFY(!findShown(button, "accountMenuName"));
    QVERIFY(findShown(button, "accountMenuAvatar")->isVisible());
    click(button);
    QTRY_VERIFY(overlayItem("accountMenuItem_profile"));
    snapshot(QStringLiteral("account-menu-collapsed"));
}

QTEST_MAIN(TestAccountView)
#include "tst_account_view.moc"

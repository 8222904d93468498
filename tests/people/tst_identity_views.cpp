// The organisations, single-sign-on and two-factor dialogs offscreen, light and dark, read as
// drawn: the organisation rows and the rename field, the sign-on form with "(blank = keep)",
// the enrolment with the grouped key and the recovery codes, and the banner that asks for a
// second factor.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/live_state.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

#include <memory>

// Drives the people dialogs and the live banners offscreen through ViewHarness, against a
// FakeHttpServer that answers the client's API paths with canned JSON. init builds a fresh server,
// ApiClient and Services for each test, and cleanup destroys them. loadDialog attaches the
// Services to the harness engine, loads a small scene wrapping the named dialog, then opens it.
// Each test runs once light and once dark. It asserts visible texts, focus and enabled state,
// takes named snapshots, and counts requests per path to show which calls were made. The QML
// plugins are imported statically so the scenes' module imports resolve.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PeoplePlugin)

namespace {

// These counts produce the row lines the dialog test expects: 2 and 1 give "2 admins · 1 VM", and
// 1 and 0 give "1 admin · 0 VMs".
const QByteArray organizationsAnswer = R"([
  {"id": "org-1", "name": "Acme", "administratorCount": 2, "virtualMachineCount": 1,
   "requireMfa": true},
  {"id": "org-2", "name": "Globex", "administratorCount": 1, "virtualMachineCount": 0,
   "requireMfa": false}])";

// The first machine is placed in org-1 with an employee, so it reads "Dana Reyes · Acme". The
// second has a null employee and organisation, so it shows its code "VM-2" and "Unassigned".
const QByteArray machinesAnswer = R"({"items": [
  {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes", "vmCode": "VM-1",
   "organizationId": "org-1"},
  {"id": "vm-2", "name": "SPARE-02", "employeeName": null, "vmCode": "VM-2",
   "organizationId": null}], "totalCount": 2})";

// "\/" is "/" to JSON: moc misreads "//" inside raw strings.
const QByteArray connectionsAnswer = R"([
  {"id": "c-1", "organizationId": "org-1", "displayName": "Acme Entra ID",
   "authority": "https:\/\/login.microsoftonline.com/acme/v2.0", "clientId": "acme-client",
   "clientSecret": "answered-secret", "allowedEmailDomains": "acme.com",
   "jitProvisioningEnabled": true, "defaultRole": "Administrator", "enabled": true}])";

// Sent as the 403 message in mfaBanner; the banner must show it unchanged.
const QString mfaSentence = QStringLiteral("Your organisation requires two-factor authentication. "
                                           "Open Two-Factor Auth in the profile menu to turn it "
                                           "on.");

// Types the text into the window's focused item, one key at a time.
void typeText(QWindow *window, const QString &text)
{
    // QChar::toLatin1 yields 0 for characters outside Latin-1, so only plain ASCII text types
    // correctly here.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QByteArray dialogScene(const char *type)
{
    // The type name is spliced between two raw-string pieces. The alias exposes the dialog so
    // loadDialog and the tests can reach it through the root's "dialog" property.
    return QByteArray(R"(
        import QtQuick
        import VeltraTeam.People
        Item {
            property alias dialog: dialog
            )") +
           type + R"( { id: dialog }
        })";
}

} // namespace

class TestIdentityViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void organisationsDialog();
    void singleSignOnForm();
    void twoFactorEnrolment();
    void mfaBanner();

private:
    // Returns false when the scene fails to load, after logging the harness errors, or when "open"
    // cannot be invoked on the dialog.
    bool loadDialog(ViewHarness &view, const char *type, bool dark);

    // Each test gets its own set of objects. cleanup resets them in reverse order of creation:
    // Services first, then the ApiClient whose pointer it was given, then the server that client
    // talks to.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestIdentityViews::initTestCase()
{
    // Set once for the whole run, before any dialog is built.
    Theme::instance()->setReducedMotion(true);
}

void TestIdentityViews::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // The server must be listening before baseAddress is handed to the client.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    // These are the three lists the dialogs read. Individual tests add or replace paths before
    // loading.
    m_server->setResponse("/api/organizations", CannedResponse::json(200, organizationsAnswer));
    m_server->setResponse("/api/vms", CannedResponse::json(200, machinesAnswer));
    m_server->setResponse("/api/sso/connections", CannedResponse::json(200, connectionsAnswer));
}

void TestIdentityViews::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestIdentityViews::loadDialog(ViewHarness &view, const char *type, bool dark)
{
    view.setDark(dark);
    Services::attach(&view.engine(), m_services.get());
    // No initial properties are passed, and the window is 1000 by 860.
    const bool loaded =
        view.loadData(dialogScene(type), QUrl(QStringLiteral("qrc:/Scene.qml")), {}, {1000, 860});
    if (!loaded) {
        qWarning() << view.errors();
        return false;
    }
    // Opened once the scene has its window.
    return QMetaObject::invokeMethod(view.rootObject()->property("dialog").value<QObject *>(),
                                     "open");
}

void TestIdentityViews::organisationsDialog()
{
    for (const bool dark : {false, true}) {
        ViewHarness view;
        QVERIFY(loadDialog(view, "OrganizationsDialog", dark));
        QTRY_VERIFY(view.findShown("organizationRow:org-1"));
        QTRY_VERIFY(view.findShown("machineRow:vm-2"));
        const QStringList texts = view.visibleTexts();
        for (const char *expected :
             {"Organisations", "Tenants that bound who can see which VMs", "ORGANISATIONS", "Acme",
              "2 admins · 1 VM", "1 admin · 0 VMs", "MFA required", "MFA optional",
              "VIRTUAL MACHINE ASSIGNMENT", "FIN-WS-01", "Dana Reyes · Acme", "VM-2", "Unassigned",
              "Create", "Done"}) {
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        }
        // "Create" starts disabled while the new-name field is empty.
        QVERIFY(!view.find("organizationCreate")->isEnabled());
        QVERIFY(!view.shown("organizationsError"));
        view.snapshot(QStringLiteral("people-organisations"));

        // The pencil: a focused field holding the name; Escape leaves it, the dialog stays.
        // Clicked once the dialog stands still and its row is laid out: before that the pencil
        // is not yet where the click goes.
        auto *dialog = view.rootObject()->property("dialog").value<QObject *>();
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *row = view.findShown("organizationRow:org-1");
        // Without this frame, the rename button has no final position and the click below would
        // miss it.
        view.grab(); // renders a frame, which lays the rows out
        view.click(view.find("organizationRename", row));
        QQuickItem *field = view.find("organizationRenameField", row);
        QTRY_VERIFY(field->isVisible());
        QCOMPARE(field->property("text").toString(), QStringLiteral("Acme"));
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(!view.find("organizationName", row)->isVisible());
        QVERIFY(view.find("organizationRenameSave", row)->isVisible());
        view.snapshot(QStringLiteral("people-organisations-rename"));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!field->isVisible());
        QVERIFY(view.find("organizationName", row)->isVisible());
        QVERIFY(view.findShown("organizationsTitle"));
        // Escape must cancel the rename without any request to the organisation's own path.
        QCOMPARE(m_server->requestCount("/api/organizations/org-1"), 0);

        // Typing a name enables "Create".
        view.find("organizationNewName")->forceActiveFocus();
        // Keys go to the focused item, which is why the field is given focus first.
        typeText(view.window(), QStringLiteral("Initech"));
        QTRY_VERIFY(view.find("organizationCreate")->isEnabled());
        view.close();
    }
}

void TestIdentityViews::singleSignOnForm()
{
    for (const bool dark : {false, true}) {
        ViewHarness view;
        QVERIFY(loadDialog(view, "SingleSignOnDialog", dark));
        QTRY_VERIFY(view.findShown("ssoRow:c-1"));
        QStringList texts = view.visibleTexts();
        for (const char *expected : {"Single Sign-On", "OIDC identity providers, per organisation",
                                     "Add connection", "Acme Entra ID", "enabled", "JIT",
                                     "Acme · https://login.microsoftonline.com/acme/v2.0"}) {
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        }
        view.snapshot(QStringLiteral("people-sso-list"));

        view.click(view.find("ssoEdit", view.findShown("ssoRow:c-1")));
        QTRY_VERIFY(view.findShown("ssoForm"));
        QVERIFY(!view.shown("ssoList"));
        // The answer carries a clientSecret, but the edit form must leave the field blank and only
        // show the dots placeholder.
        QQuickItem *secret = view.findShown("ssoClientSecret");
        QCOMPARE(secret->property("label").toString(),
                 QStringLiteral("Client secret (blank = keep)"));
        QCOMPARE(secret->property("placeholderText").toString(), QStringLiteral("••••••••"));
        QVERIFY(secret->property("text").toString().isEmpty());
        QCOMPARE(view.findShown("ssoDisplayName")->property("text").toString(),
                 QStringLiteral("Acme Entra ID"));
        QCOMPARE(view.findShown("ssoDomains")->property("text").toString(),
                 QStringLiteral("acme.com"));
        QCOMPARE(view.findShown("ssoDefaultRole")->property("currentText").toString(),
                 QStringLiteral("Administrator"));
        QCOMPARE(view.findShown("ssoOrganization")->property("currentText").toString(),
                 QStringLiteral("Acme"));
        texts = view.visibleTexts();
        for (const char *expected :
             {"Edit connection", "Organisation", "Display name (shown on the login page)",
              "Authority (issuer URL)", "Client ID",
              "Allowed email domains (comma-separated, optional)",
              "Default role for new users (JIT)", "Auto-create users (JIT)", "Enabled", "Save",
              "Cancel"}) {
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        }
        view.snapshot(QStringLiteral("people-sso-form"));

        // Typed, cancelled, opened again: the secret field starts empty.
        secret->forceActiveFocus();
        // The typed secret must not survive Cancel: reopening the same connection shows an empty
        // field again.
        typeText(view.window(), QStringLiteral("typed-secret"));
        view.click(view.findShown("ssoCancel"));
        QTRY_VERIFY(view.findShown("ssoList"));
        view.click(view.find("ssoEdit", view.findShown("ssoRow:c-1")));
        QTRY_VERIFY(view.findShown("ssoClientSecret"));
        QVERIFY(view.findShown("ssoClientSecret")->property("text").toString().isEmpty());

        // A new connection: no "(blank = keep)".
        view.click(view.findShown("ssoCancel"));
        QTRY_VERIFY(view.findShown("ssoList"));
        view.click(view.findShown("ssoAdd"));
        QTRY_VERIFY(view.findShown("ssoForm"));
        // A new connection has nothing to keep, so the label drops "(blank = keep)", and the role
        // starts at "Read-Only Monitor".
        QCOMPARE(view.findShown("ssoClientSecret")->property("label").toString(),
                 QStringLiteral("Client secret"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("New connection")));
        QCOMPARE(view.findShown("ssoDefaultRole")->property("currentText").toString(),
                 QStringLiteral("Read-Only Monitor"));
        view.close();
    }
}

void TestIdentityViews::twoFactorEnrolment()
{
    m_server->setResponse(
        "/api/auth/mfa/enroll/begin",
        CannedResponse::json(200, R"({"secret": "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"})"));
    m_server->setResponse(
        "/api/auth/mfa/enroll/confirm",
        CannedResponse::json(200, R"({"recoveryCodes": ["abcd-efgh", "ijkl-mnop"]})"));
    // The console's live state: an enrolment loads the fleet again (a banner that asked for the
    // second factor goes with the next answer).
    LiveState live(m_services.get(), nullptr);
    live.start();
    QTRY_COMPARE(live.fleet()->rowCount(), 2);
    // Registered as the global instance so the dialog can reach this live state; it is cleared
    // before stop at the end.
    LiveState::setInstance(&live);
    for (const bool dark : {false, true}) {
        // Enabled once this round confirmed.
        const int before = m_server->requestCount("/api/auth/mfa/enroll/confirm");
        m_server->setHandler("/api/auth/mfa/status", [this, before](const RecordedRequest &) {
            const bool on = m_server->requestCount("/api/auth/mfa/enroll/confirm") > before;
            return CannedResponse::json(200,
                                        on ? R"({"enabled": true, "recoveryCodesRemaining": 8})"
                                           : R"({"enabled": false, "recoveryCodesRemaining": 0})");
        });
        ViewHarness view;
        QVERIFY(loadDialog(view, "TwoFactorDialog", dark));
        QTRY_VERIFY(view.findShown("twoFactorEnable"));
        QCOMPARE(view.text("twoFactorState"), QStringLiteral("Not enabled"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Two-Factor Authentication")));
        view.snapshot(QStringLiteral("people-two-factor-status"));

        view.click(view.findShown("twoFactorEnable"));
        QTRY_VERIFY(view.findShown("twoFactorEnrolment"));
        QVERIFY(!view.shown("twoFactorStatus"));
        QCOMPARE(view.text("twoFactorKey"),
                 QStringLiteral("JBSW Y3DP EHPK 3PXP JBSW Y3DP EHPK 3PXP"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Setup key (enter manually)")));
        QQuickItem *code = view.findShown("twoFactorVerificationCode");
        QTRY_VERIFY(code->hasActiveFocus());
        // Five digits keep Verify disabled, and the sixth enables it, matching canVerify in the
        // rules test.
        typeText(view.window(), QStringLiteral("12345"));
        QVERIFY(!view.findShown("twoFactorVerify")->isEnabled());
        typeText(view.window(), QStringLiteral("6"));
        QTRY_VERIFY(view.findShown("twoFactorVerify")->isEnabled());
        view.snapshot(QStringLiteral("people-two-factor-enrolment"));

        const int fleetReads = m_server->requestCount("/api/vms");
        view.click(view.findShown("twoFactorVerify"));
        QTRY_VERIFY(view.findShown("twoFactorCodes"));
        // Confirming must trigger exactly one more fleet read.
        QTRY_COMPARE(m_server->requestCount("/api/vms"), fleetReads + 1);
        QCOMPARE(view.text("twoFactorCodesText"), QStringLiteral("abcd-efgh\nijkl-mnop"));
        // After confirming, the status is read again: the handler now answers enabled with 8 codes
        // remaining.
        QTRY_COMPARE(view.text("twoFactorState"), QStringLiteral("Enabled"));
        QCOMPARE(view.text("twoFactorRemaining"), QStringLiteral("8 recovery codes left"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Save your recovery codes")));
        QVERIFY(!view.shown("twoFactorEnrolment"));
        view.click(view.findShown("twoFactorCopy"));
        QTRY_COMPARE(view.findShown("twoFactorCopy")->property("text").toString(),
                     QStringLiteral("Copied"));
        view.snapshot(QStringLiteral("people-two-factor-codes"));

        // Closed and opened again: the codes are gone.
        QObject *dialog = view.rootObject()->property("dialog").value<QObject *>();
        // Closing and reopening must drop the shown recovery codes and return to the status view.
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!view.findShown("twoFactorTitle"));
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(view.findShown("twoFactorStatus"));
        QVERIFY(!view.shown("twoFactorCodes"));
        QVERIFY(view.findShown("twoFactorCurrentCode"));
        view.close();
    }
    LiveState::setInstance(nullptr);
    live.stop();
}

void TestIdentityViews::mfaBanner()
{
    // The 403 carries the sentence and a code. The live state is expected to turn this into the
    // second-factor banner instead of a plain error.
    m_server->setResponse(
        "/api/vms",
        CannedResponse::json(
            403, QStringLiteral(R"({"message": "%1", "code": "mfa_enrollment_required"})")
                     .arg(mfaSentence)
                     .toUtf8()));
    LiveState state(m_services.get(), nullptr);
    state.start();
    // The fleet has to record its load error before any banner scene is built.
    QTRY_VERIFY(state.fleet()->loadError().isValid());
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        // The state goes in as the required property, and the banner is 900 wide.
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import VeltraTeam.Live
            LiveBanners {
                required property var state
                width: 900
                live: state
            })",
                               QUrl(QStringLiteral("qrc:/BannerScene.qml")),
                               {{"state", QVariant::fromValue<QObject *>(&state)}}, {900, 0}),
                 qPrintable(view.errors()));
        // The banner must show its fixed title and the server's sentence word for word.
        QTRY_VERIFY(view.findShown("liveBanner_mfaEnrollment"));
        const QStringList texts = view.visibleTexts();
        QVERIFY(texts.contains(QStringLiteral("Two-factor authentication required")));
        QVERIFY(texts.contains(mfaSentence));
        view.snapshot(QStringLiteral("people-mfa-banner"));
        view.close();
    }
    state.stop();
}

int main(int argc, char *argv[])
{
    // The views need a QGuiApplication for their windows, unlike the app-less rules test.
    QGuiApplication app(argc, argv);
    TestIdentityViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_identity_views.moc"

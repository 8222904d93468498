// The Settings page's views offscreen, light and dark, read as drawn: the cards and their
// texts, the retention impact warning, the release form's refusal, and the media browsers'
// retention chip opening the "Storage & retention" dialog.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "media/media_panel.h"
#include "media/recordings_panel.h"
#include "shell/capability_set.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>
#include <QTime>

#include <ctime>
#include <memory>

// Every QML module the views import comes from these plugins, which must be imported for the QML
// imports used below to resolve.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PoliciesPlugin)

namespace {

// Canned answer for GET /api/settings. It holds five settings in three groups. The retention-hours
// entry is override-only with an empty value, which settingsPage expects to see as a disabled
// field. Blackout start is stored in 24-hour form, and the page must show it in the locale's own
// form.
const QByteArray settingsAnswer = R"([
  {"key": "Capture.ScreenshotIntervalSeconds", "value": "5", "group": "capture"},
  {"key": "Recording.BlackoutStart", "value": "21:00", "group": "capture"},
  {"key": "Media.RetentionHours", "value": "", "group": "capture", "overrideOnly": true},
  {"key": "Streaming.DefaultQuality", "value": "Balanced", "group": "streaming"},
  {"key": "Session.TimeoutMinutes", "value": "30", "group": "security"}
])";

// Recordings use the 168-hour preset, while screenshots use 100 hours, which no preset matches.
// That is why the screenshots section shows a custom number of 100. The screenshots policy is also
// flagged as default, which drives its "Using the default policy" line.
const QByteArray retentionAnswer = R"({
  "recordings": {"enabled": true, "hours": 168, "isDefault": false,
                 "updatedUtc": "2026-03-01T08:00:00Z"},
  "screenshots": {"enabled": true, "hours": 100, "isDefault": true},
  "recordingStorage": {"count": 40, "bytes": 1073741824},
  "screenshotStorage": {"count": 900, "bytes": 52428800},
  "sweepIntervalMinutes": 15,
  "pendingStorageDeletions": 0, "pendingStorageBytes": 0, "failingStorageDeletions": 0
})";

// Three releases, one per channel, to match the three releaseRow items settingsPage waits for.
const QByteArray releasesAnswer = R"([
  {"id": 1, "version": "1.2.0", "channel": "Production", "publishedUtc": "2026-03-01T08:00:00Z",
   "minimumSupportedVersion": "1.0.0"},
  {"id": 2, "version": "1.3.0", "channel": "Pilot", "publishedUtc": "2026-03-05T08:00:00Z"},
  {"id": 3, "version": "1.4.0-dev", "channel": "Development",
   "publishedUtc": "2026-03-06T08:00:00Z"}
])";

} // namespace

// Each test function gets a fresh server, client, services and capability set from init. Responses
// one test replaces therefore never reach the next.
class TestSettingsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsPage();
    void readOnlyAdministrator();
    void retentionImpactWarning();
    void releaseFormRefusal();
    void chipOpensTheDialog();

private:
    // Loads SettingsView with the given role; the window is 1280 × 2400 unless a size is given.
    bool loadView(ViewHarness &view, const QString &role, QSize size = {1280, 2400});

    // Services and the capability set are built on the raw m_api pointer, and the client talks to
    // m_server's address. cleanup relies on this order.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<CapabilitySet> m_capabilities;
};

void TestSettingsViews::initTestCase()
{
    // Set once for the whole run, before any view exists.
    Theme::instance()->setReducedMotion(true);
}

void TestSettingsViews::init()
{
    // listen() must succeed before baseAddress is read, because the client is built from that
    // address.
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_capabilities = std::make_unique<CapabilitySet>(m_api.get());
    // One workstation, vm-1. Its name is the one settingsPage expects in the per-machine banner.
    m_server->setResponse("/api/vms", CannedResponse::json(200, R"({"items": [
        {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes", "vmCode": "VM-1"}],
        "totalCount": 1})"));
    m_server->setResponse("/api/settings", CannedResponse::json(200, settingsAnswer));
    m_server->setResponse("/api/data-retention", CannedResponse::json(200, retentionAnswer));
    // Only the quality setting has source Vm, so the banner counts one override. Its globalValue
    // "Balanced" feeds the clear button. The timeout setting is not overridable, which produces
    // its note.
    m_server->setResponse("/api/settings/vm/vm-1", CannedResponse::json(200, R"([
      {"key": "Capture.ScreenshotIntervalSeconds", "value": "5", "group": "capture",
       "overridable": true, "source": "Global", "globalValue": "5"},
      {"key": "Streaming.DefaultQuality", "value": "High", "group": "streaming",
       "overridable": true, "source": "Vm", "globalValue": "Balanced"},
      {"key": "Session.TimeoutMinutes", "value": "30", "group": "security",
       "overridable": false, "source": "Global", "globalValue": "30"}])"));
    m_server->setResponse("/api/software-releases", CannedResponse::json(200, releasesAnswer));
    // Grants only ManageDataRetention, so retention saving is allowed. readOnlyAdministrator
    // replaces this with an empty list.
    m_server->setResponse(
        "/api/administrators/me/capabilities",
        CannedResponse::json(200, R"({"capabilities": ["ManageDataRetention"]})"));
}

void TestSettingsViews::cleanup()
{
    // Torn down in reverse order of creation, so nothing outlives the client or server it points
    // at.
    m_capabilities.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestSettingsViews::loadView(ViewHarness &view, const QString &role, QSize size)
{
    // Services must be attached to the engine before loading, so the view finds them while it is
    // being created.
    Services::attach(&view.engine(), m_services.get());
    const bool loaded = view.load(
        ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Policies/SettingsView")),
        {{"role", role}, {"capabilities", QVariant::fromValue<QObject *>(m_capabilities.get())}},
        size);
    // A failed load prints the QML errors, so the failing QVERIFY in the caller has a cause in the
    // log.
    if (!loaded)
        qWarning() << view.errors();
    return loaded;
}

void TestSettingsViews::settingsPage()
{
    // Each pass builds a fresh view, but the server and its request log are shared by both passes.
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view, QStringLiteral("SuperAdministrator")));
        // Waits until the settings answer has arrived and the cards are filled, before reading any
        // text.
        QTRY_VERIFY(view.shown("setting:Capture.ScreenshotIntervalSeconds"));
        const QStringList texts = view.visibleTexts();
        // Each text must appear exactly as drawn, including the upper-cased field label and the
        // "·" separators.
        for (const char *expected :
             {"Operational Settings",
              "Capture schedule, streaming, employee-facing behaviour and agent updates.",
              "Capture", "SCREENSHOT INTERVAL (SECONDS)", "Saved · not yet enforced",
              "Storage & Retention",
              "Automatic deletion of screen recordings and screenshots, set independently. "
              "Removes the record and the stored file.",
              "Software Releases", "Spec 13/18 · Staged update channels", "Publish Release",
              "Save changes"}) {
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        }
        // Settings side by side in columns of at least 240 pixels.
        QTRY_VERIFY(view.find("setting:Recording.BlackoutStart")->x() > 240);
        // The same y as the first setting proves they sit in one row rather than stacked.
        QCOMPARE(view.find("setting:Recording.BlackoutStart")->y(),
                 view.find("setting:Capture.ScreenshotIntervalSeconds")->y());
        // The time in the locale's form; the fleet-wide override-only field is disabled.
        QCOMPARE(view.find("settingInput", view.find("setting:Recording.BlackoutStart"))
                     ->property("text")
                     .toString(),
                 QLocale().toString(QTime(21, 0), QLocale::ShortFormat));
        QVERIFY(!view.find("settingInput", view.find("setting:Media.RetentionHours"))->isEnabled());
        QVERIFY(!view.shown("settingsReadOnly"));
        // Nothing has been edited yet, so saving is disabled until setValue below.
        QVERIFY(!view.find("settingsSave")->isEnabled());

        // Retention: both kinds, the custom period of 100 hours, the default-policy line.
        QTRY_VERIFY(view.shown("retentionSection:screenshots"));
        QVERIFY(view.shown("retentionSection:recordings"));
        // Hidden because the capability answer grants ManageDataRetention.
        QVERIFY(!view.shown("retentionViewOnly"));
        QQuickItem *screenshots = view.find("retentionSection:screenshots");
        QCOMPARE(view.find("retentionCustomNumber", screenshots)->property("text").toString(),
                 QStringLiteral("100"));
        QVERIFY(view.find("retentionCustomNumber", screenshots)->isVisible());
        QVERIFY(view.find("retentionInfo", screenshots)
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Using the default policy. No cleanup has run")));
        QVERIFY(view.find("retentionSave", screenshots)->isEnabled());

        // Releases with their channel pills.
        QTRY_COMPARE(view.findAll("releaseRow").size(), 3);
        QVERIFY(view.visibleTexts().contains(QStringLiteral("v1.2.0")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Production")));

        // Data permissions are edited in the Administrators page's access dialog.
        QVERIFY(!view.find("dataPermissionsPanel"));

        // Editing a field enables the save.
        QObject *card = view.find("operationalSettingsCard");
        auto *controller = card->property("controller").value<QObject *>();
        // A renamed slot would make this call do nothing, and the failure would appear as the save
        // button never enabling.
        QMetaObject::invokeMethod(
            controller, "setValue",
            Q_ARG(QString, QStringLiteral("Capture.ScreenshotIntervalSeconds")),
            Q_ARG(QString, QStringLiteral("10")));
        QTRY_VERIFY(view.find("settingsSave")->isEnabled());
        view.snapshot(QStringLiteral("settings-page"));

        // One workstation: its banner, the OVERRIDE tag and the clear button, the note of a
        // setting that cannot be overridden.
        controller->setProperty("vmId", QStringLiteral("vm-1"));
        QTRY_VERIFY(view.shown("settingsBanner"));
        QCOMPARE(view.find("settingsBanner")->property("text").toString(),
                 QStringLiteral("FIN-WS-01 has 1 override. Overridden fields apply to this "
                                "machine only; the rest follow the organization default."));
        QTRY_VERIFY(view.shown("setting:Streaming.DefaultQuality"));
        QQuickItem *quality = view.find("setting:Streaming.DefaultQuality");
        QVERIFY(view.find("overrideTag", quality)->isVisible());
        QCOMPARE(view.find("clearOverride", quality)->property("text").toString(),
                 QStringLiteral("Clear · inherit Balanced"));
        QCOMPARE(view.find("settingNote", view.find("setting:Session.TimeoutMinutes"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Organization-wide only — switch to Global default to change it."));
        QCOMPARE(view.find("settingsSave")->property("text").toString(),
                 QStringLiteral("Save changes"));
        view.snapshot(QStringLiteral("settings-page-machine"));
        view.close();
    }
}

void TestSettingsViews::readOnlyAdministrator()
{
    m_server->setResponse("/api/administrators/me/capabilities",
                          CannedResponse::json(200, R"({"capabilities": []})"));
    ViewHarness view;
    QVERIFY(loadView(view, QStringLiteral("Administrator")));
    QTRY_VERIFY(view.shown("setting:Capture.ScreenshotIntervalSeconds"));
    // An Administrator without capabilities gets the read-only line, no save button and disabled
    // inputs.
    QCOMPARE(view.text("settingsReadOnly"),
             QStringLiteral("Only Super Administrators can change these settings."));
    QVERIFY(view.shown("settingsReadOnly"));
    QVERIFY(!view.shown("settingsSave"));
    QVERIFY(!view.find("settingInput", view.find("setting:Capture.ScreenshotIntervalSeconds"))
                 ->isEnabled());
    QTRY_VERIFY(view.shown("retentionViewOnly"));
    QCOMPARE(view.text("retentionViewOnly"),
             QStringLiteral("You can view these policies. Changing them requires the “Manage "
                            "data retention” permission."));
    QVERIFY(!view.shown("retentionSave"));
    QVERIFY(!view.shown("publishToggle"));
    // The read-only page must never have requested this path.
    QCOMPARE(m_server->requestCount("/api/administrators"), 0);
    view.close();
}

void TestSettingsViews::retentionImpactWarning()
{
    // A 409 with an impact object is how the service refuses a save that would delete existing
    // items. The page is expected to show this as a warning rather than as an error.
    m_server->setResponse("/api/data-retention/recordings",
                          CannedResponse::json(409, R"({"message": "Would delete.",
        "impact": {"eligibleCount": 7, "eligibleBytes": 10240, "bytesEstimated": false}})"));
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view, QStringLiteral("SuperAdministrator")));
        QTRY_VERIFY(view.shown("retentionSection:recordings"));
        // The cards above have their content, so nothing moves under the click.
        QTRY_VERIFY(view.shown("setting:Capture.ScreenshotIntervalSeconds"));
        QQuickItem *recordings = view.find("retentionSection:recordings");
        QObject *section = recordings->property("section").value<QObject *>();
        QVERIFY(section);
        // The save's enabled state depends on the granted capability, so the check waits until
        // that answer has arrived.
        QTRY_VERIFY(m_capabilities->isLoaded());
        // Index 0 is the 24-hour preset, which is why the warning text says "older than 24 hours".
        section->setProperty("periodIndex", 0);
        QTRY_VERIFY(view.find("retentionSave", recordings)->isEnabled());
        // From the keyboard: the page is reachable without a mouse.
        view.find("retentionSave", recordings)->forceActiveFocus(Qt::TabFocusReason);
        // Space activates the focused save button, just as a click would.
        QTest::keyClick(view.window(), Qt::Key_Space);
        QTRY_VERIFY(view.find("retentionImpact", recordings)->isVisible());
        QVERIFY(!view.find("retentionSave", recordings)->isVisible());
        const QString drawn =
            view.find("retentionImpactText", recordings)->property("text").toString();
        // 10240 bytes is 10 × 1024, shown as 10 KB. The count of 7 comes from eligibleCount in the
        // 409 answer.
        QVERIFY2(drawn.contains(QStringLiteral("<b>7 recordings</b> (10 KB) are already older "
                                               "than 24 hours.")),
                 qPrintable(drawn));
        QCOMPARE(view.find("retentionConfirm", recordings)->property("text").toString(),
                 QStringLiteral("Save and delete 7"));
        view.snapshot(QStringLiteral("settings-retention-impact"));

        view.click(view.find("retentionKeep", recordings));
        QTRY_VERIFY(!view.find("retentionImpact", recordings)->isVisible());
        QVERIFY(view.find("retentionSave", recordings)->isVisible());
        // The server lives for the whole test function. The dark pass therefore sees its own
        // request plus the light pass's. Choosing Keep sends no second request.
        QCOMPARE(m_server->requestCount("/api/data-retention/recordings"), dark ? 2 : 1);
        view.close();
    }
}

void TestSettingsViews::releaseFormRefusal()
{
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY(loadView(view, QStringLiteral("SuperAdministrator")));
        QTRY_VERIFY(view.shown("publishToggle"));
        // The form stays hidden until publishToggle is clicked.
        QVERIFY(!view.shown("releaseForm"));
        view.click("publishToggle");
        QTRY_VERIFY(view.shown("releaseForm"));
        QCOMPARE(
            view.find("releaseHash")->property("placeholderText").toString(),
            QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QObject *card = view.find("softwareReleasesCard");
        QObject *releases = card->property("controller").value<QObject *>();
        releases->setProperty("version", QStringLiteral("1.5.0"));
        // Sixty-four hex characters pass the hash check, so the http URL is the only fault. The
        // error must therefore be the URL message.
        releases->setProperty("hash", QString(64, QLatin1Char('a')));
        releases->setProperty("signature", QStringLiteral("sig"));
        releases->setProperty("downloadUrl", QStringLiteral("http://downloads.example.com/a.msi"));
        view.click("releasePublish");
        QTRY_VERIFY(view.shown("releaseError"));
        QCOMPARE(view.text("releaseError"),
                 QStringLiteral("The download URL must be an absolute https:// URL."));
        QVERIFY(view.shown("releaseForm"));
        // The refused form keeps what was entered, so the user can correct the URL.
        QCOMPARE(view.find("releaseUrl")->property("text").toString(),
                 QStringLiteral("http://downloads.example.com/a.msi"));
        // Every request to the releases path was a GET, so the refusal happened before anything
        // was sent.
        for (const RecordedRequest &request : m_server->requests("/api/software-releases"))
            QCOMPARE(request.method, QByteArray("GET")); // nothing was published
        view.snapshot(QStringLiteral("settings-release-form"));
        view.close();
    }
}

void TestSettingsViews::chipOpensTheDialog()
{
    // Registration is process-wide, so it is cleared at the end of this test to keep it from
    // reaching later tests.
    MediaPanel::registerRetentionDialog(
        QUrl(QStringLiteral("qrc:/VeltraTeam/Policies/RetentionDialog.qml")));
    // One panel is shared by both passes. Each view receives it as the required panel property.
    RecordingsPanel panel;
    panel.setServices(m_services.get());
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        Services::attach(&view.engine(), m_services.get());
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import VeltraTeam.Media
            Item {
                id: root
                required property MediaPanel panel
                RetentionChip { objectName: "chip"; x: 20; y: 20; panel: root.panel }
            })",
                               QUrl(QStringLiteral("qrc:/ChipTest.qml")),
                               {{"panel", QVariant::fromValue<QObject *>(&panel)}}, {800, 900}),
                 qPrintable(view.errors()));
        QQuickItem *chip = view.find("chip");
        QVERIFY(chip->activeFocusOnTab());
        QCOMPARE(chip->property("opensDialog").toBool(), true);
        view.click(chip);
        QTRY_VERIFY(view.findShown("retentionDialogTitle"));
        QTRY_VERIFY(view.findShown("retentionSection:recordings"));
        // Opened from the recordings panel, the dialog shows only the recordings section.
        QVERIFY(!view.findShown("retentionSection:screenshots"));
        QCOMPARE(view.findShown("retentionDialogTitle")->property("text").toString(),
                 QStringLiteral("Storage & retention"));
        view.snapshot(QStringLiteral("settings-retention-dialog"));
        // Escape must close the dialog before the Enter path is tried on the same chip.
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!view.findShown("retentionDialogTitle"));

        // Enter on the focused chip opens it too.
        chip->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_Return);
        QTRY_VERIFY(view.findShown("retentionDialogTitle"));
        view.close();
    }
    MediaPanel::registerRetentionDialog(QUrl());
}

int main(int argc, char *argv[])
{
    // A fixed time zone is set before the application exists, and tzset makes the C library read
    // it. The UTC timestamps in the canned answers then render the same on every machine.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QGuiApplication app(argc, argv);
    // US English as the default locale fixes the drawn texts and the time form that settingsPage
    // compares against QLocale().
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TestSettingsViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_views.moc"

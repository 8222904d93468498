// The Settings page's controllers against a recording fake service: operational settings
// (only changed keys sent, a refused save puts the stored values back, a fast "Applies to"
// switch with a late first answer, clearing an override), the retention flow with its impact
// confirmation, data permissions with presets and the capability set, and publishing a
// release.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "policies/data_permissions_controller.h"
#include "policies/operational_settings_controller.h"
#include "policies/releases_controller.h"
#include "policies/retention_controller.h"
#include "shell/capability_set.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include <memory>

namespace {

// Every controller gets this locale, so times, sizes and dates take the US form. For example,
// "10:30 PM" is read back and sent as 22:30.
const QLocale us(QLocale::English, QLocale::UnitedStates);

// A fleet-wide list of six entries in four groups. interval fills %1, so a handler can return a
// changed value after a save. Retention is override-only with an empty value, and Some.FutureKey,
// in group "other", is a key the controller does not show.
QByteArray fleetSettings(const QString &interval = QStringLiteral("5"))
{
    return QStringLiteral(R"([
      {"key": "Capture.ScreenshotIntervalSeconds", "value": "%1", "group": "capture"},
      {"key": "Recording.BlackoutStart", "value": "21:00", "group": "capture"},
      {"key": "Media.RetentionHours", "value": "", "group": "capture", "overrideOnly": true},
      {"key": "Streaming.DefaultQuality", "value": "Balanced", "group": "streaming"},
      {"key": "Heartbeat.OfflineSeconds", "value": "90", "group": "heartbeat"},
      {"key": "Some.FutureKey", "value": "x", "group": "other"}
    ])")
        .arg(interval)
        .toUtf8();
}

// A per-machine list. The single multi-argument arg call fills %1, both %2 and %3. With overridden
// true, retention is 72 and retention and quality both come from Vm, which makes two overrides.
// With false, retention is empty and both come from Global. Heartbeat is marked not overridable.
QByteArray machineSettings(const QString &quality, bool overridden)
{
    return QStringLiteral(R"([
      {"key": "Capture.ScreenshotIntervalSeconds", "value": "5", "group": "capture",
       "overridable": true, "source": "Global", "globalValue": "5"},
      {"key": "Media.RetentionHours", "value": "%1", "group": "capture", "overridable": true,
       "source": "%2", "globalValue": ""},
      {"key": "Streaming.DefaultQuality", "value": "%3", "group": "streaming",
       "overridable": true, "source": "%2", "globalValue": "Balanced"},
      {"key": "Heartbeat.OfflineSeconds", "value": "90", "group": "heartbeat",
       "overridable": false, "source": "Global", "globalValue": "90"}
    ])")
        .arg(overridden ? QStringLiteral("72") : QString(),
             overridden ? QStringLiteral("Vm") : QStringLiteral("Global"), quality)
        .toUtf8();
}

// Parses a recorded body as a JSON object. A body that is not a JSON object gives an empty object,
// so a comparison then fails instead of throwing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Builds the data-retention overview. recordingHours and isDefault fill the recordings section.
// Screenshots are off at 120 hours with an update time and no last run. The 15-minute sweep and
// the pending and failing counts feed the notice and pending texts.
QByteArray overview(int recordingHours, bool isDefault)
{
    return QStringLiteral(R"({
      "recordings": {"enabled": true, "hours": %1, "isDefault": %2},
      "screenshots": {"enabled": false, "hours": 120, "isDefault": false,
                      "updatedUtc": "2026-03-01T08:00:00Z"},
      "recordingStorage": {"count": 40, "bytes": 1073741824},
      "screenshotStorage": {"count": 900, "bytes": 52428800},
      "lastRecordingsRun": {"utc": "2026-03-02T10:00:00Z", "removed": 3, "bytes": 2048},
      "sweepIntervalMinutes": 15,
      "pendingStorageDeletions": 4, "pendingStorageBytes": 4096,
      "failingStorageDeletions": 1
    })")
        .arg(recordingHours)
        .arg(isDefault ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

} // namespace

// The guiless main runs these tests without a window. init and cleanup give each test a fresh
// server, client and Services.
class TestSettingsControllers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsOnlyChangedKeys();
    void refusedSaveShowsStoredValues();
    void fieldsThatCannotBeSent();
    void lateAnswerOfAnEarlierChoiceIsDropped();
    void clearingAnOverride();
    void onlySuperAdministratorsEdit();

    void retentionImpactKeepAndConfirm();
    void retentionTextsAndRights();

    void presetsAndSwitches();
    void failedChangeKeepsTheSet();

    void publishRelease();

private:
    std::unique_ptr<OperationalSettingsController> makeSettings(const QString &role);
    void serveMachines();

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestSettingsControllers::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
}

void TestSettingsControllers::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

// vm/2 has a null employee name and a slash in its id. The slash is percent-encoded in per-machine
// paths, so the handlers for that machine are keyed on vm%2F2.
void TestSettingsControllers::serveMachines()
{
    m_server->setResponse("/api/vms", CannedResponse::json(200, R"({"items": [
        {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes", "vmCode": "VM-1"},
        {"id": "vm/2", "name": "SPARE-02", "employeeName": null, "vmCode": "VM-2"}],
        "totalCount": 2})"));
}

// Each settings controller gets the shared services, the US locale and a role. The role decides
// whether entries can be edited.
std::unique_ptr<OperationalSettingsController>
TestSettingsControllers::makeSettings(const QString &role)
{
    auto settings = std::make_unique<OperationalSettingsController>();
    settings->setServices(m_services.get());
    settings->setLocale(us);
    settings->setRole(role);
    return settings;
}

void TestSettingsControllers::sendsOnlyChangedKeys()
{
    serveMachines();
    // gets counts GET requests, so the handler serves interval 5 on the first load and 10 on every
    // later one. That lets the test tell the reload after saving apart from the first load.
    int gets = 0;
    m_server->setHandler("/api/settings", [&](const RecordedRequest &request) {
        if (request.method == "PUT")
            return CannedResponse::json(200, fleetSettings(QStringLiteral("10")));
        return CannedResponse::json(
            200, fleetSettings(++gets > 1 ? QStringLiteral("10") : QStringLiteral("5")));
    });
    auto settings = makeSettings(QStringLiteral("SuperAdministrator"));
    // Machines are loaded first, so appliesTo holds all four choices when read.
    testsupport::waitFor(settings->loadMachines());
    testsupport::waitFor(settings->load());

    // The Applies-to list: the fleet, the separator, then "{employee} · {machine}" or the name.
    const QVariantList choices = settings->appliesTo();
    // Global, the disabled separator, then one entry per machine. vm-1 has an employee name, so
    // its label joins name and machine. vm/2's null name leaves the machine name alone.
    QCOMPARE(choices.size(), 4);
    QCOMPARE(choices.at(0).toMap().value("text").toString(),
             QStringLiteral("Global default (all machines)"));
    QVERIFY(!choices.at(1).toMap().value("enabled").toBool());
    QCOMPARE(choices.at(2).toMap().value("text").toString(),
             QStringLiteral("Dana Reyes · FIN-WS-01"));
    QCOMPARE(choices.at(3).toMap().value("text").toString(), QStringLiteral("SPARE-02"));

    // Groups in the order of their first entry; an unknown key is not shown; the time is
    // shown in the locale's form; a fleet-wide override-only entry is read-only.
    const QVariantList groups = settings->groups();
    // The groups are capture, streaming and heartbeat. The "other" group holds only the unknown
    // key and does not appear.
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(0).toMap().value("title").toString(), QStringLiteral("Capture"));
    const QVariantList capture = groups.at(0).toMap().value("entries").toList();
    QCOMPARE(capture.size(), 3);
    QCOMPARE(capture.at(0).toMap().value("label").toString(),
             QStringLiteral("SCREENSHOT INTERVAL (SECONDS)"));
    // Index 2 of capture is Media.RetentionHours, which is override-only and therefore read-only
    // at the fleet level.
    QVERIFY(!capture.at(2).toMap().value("editable").toBool());
    QCOMPARE(settings->value(QStringLiteral("Recording.BlackoutStart")),
             us.toString(QTime(21, 0), QLocale::ShortFormat));
    QCOMPARE(settings->saveText(), QStringLiteral("Save changes"));
    QVERIFY(!settings->canSave());

    // Quality goes to High and back to Balanced. It then matches the stored value again and is not
    // sent.
    settings->setValue(QStringLiteral("Capture.ScreenshotIntervalSeconds"), QStringLiteral("10"));
    settings->setValue(QStringLiteral("Recording.BlackoutStart"), QStringLiteral("10:30 PM"));
    settings->setValue(QStringLiteral("Streaming.DefaultQuality"), QStringLiteral("High"));
    settings->setValue(QStringLiteral("Streaming.DefaultQuality"), QStringLiteral("Balanced"));
    QVERIFY(settings->canSave());
    testsupport::waitFor(settings->saveNow());

    // Keeps only the PUTs out of the GETs and PUTs recorded on the same path.
    const QList<RecordedRequest> puts = [&] {
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : m_server->requests("/api/settings")) {
            if (r.method == "PUT")
                found.append(r);
        }
        return found;
    }();
    QCOMPARE(puts.size(), 1);
    // Only the two real changes are sent, and the 12-hour time goes out as 22:30.
    QCOMPARE(bodyOf(puts.first()), QJsonObject({{"Capture.ScreenshotIntervalSeconds", "10"},
                                                {"Recording.BlackoutStart", "22:30"}}));
    // Saved, and the list loaded again.
    QCOMPARE(gets, 2);
    // "Saved" shows until savedMark clears on its own; the retry allows up to four seconds for
    // that.
    QVERIFY(settings->savedMark());
    QCOMPARE(settings->saveText(), QStringLiteral("Saved"));
    QCOMPARE(settings->value(QStringLiteral("Capture.ScreenshotIntervalSeconds")),
             QStringLiteral("10"));
    // The reload served interval 10, which now matches the value, so no change is pending.
    QVERIFY(settings->changedKeys().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!settings->savedMark(), 4000);
    QCOMPARE(settings->saveText(), QStringLiteral("Save changes"));
}

void TestSettingsControllers::refusedSaveShowsStoredValues()
{
    // Every PUT is refused with 400 and a message; every GET returns the fleet list.
    m_server->setHandler("/api/settings", [](const RecordedRequest &request) {
        if (request.method == "PUT") {
            return CannedResponse::json(
                400, R"({"message": "Heartbeat.OfflineSeconds must be more than 30."})");
        }
        return CannedResponse::json(200, fleetSettings());
    });
    auto settings = makeSettings(QStringLiteral("SuperAdministrator"));
    testsupport::waitFor(settings->load());
    settings->setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral("3"));
    settings->setValue(QStringLiteral("Streaming.DefaultQuality"), QStringLiteral("Native"));
    testsupport::waitFor(settings->saveNow());

    // The service's message becomes the save error.
    QCOMPARE(settings->saveError(),
             QStringLiteral("Heartbeat.OfflineSeconds must be more than 30."));
    // No field shows a value the service did not take.
    QCOMPARE(settings->value(QStringLiteral("Heartbeat.OfflineSeconds")), QStringLiteral("90"));
    QCOMPARE(settings->value(QStringLiteral("Streaming.DefaultQuality")),
             QStringLiteral("Balanced"));
    QVERIFY(settings->changedKeys().isEmpty());
    QVERIFY(!settings->savedMark());
    QCOMPARE(settings->saveText(), QStringLiteral("Save changes"));

    // A failure without a message reads the fallback.
    m_server->setHandler("/api/settings", [](const RecordedRequest &request) {
        if (request.method == "PUT")
            return CannedResponse::json(500, "{}");
        return CannedResponse::json(200, fleetSettings());
    });
    // A 500 with an empty object has no message, so the controller's own fallback text is shown.
    settings->setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral("120"));
    testsupport::waitFor(settings->saveNow());
    QCOMPARE(settings->saveError(), QStringLiteral("Failed to update settings."));
}

void TestSettingsControllers::fieldsThatCannotBeSent()
{
    m_server->setResponse("/api/settings", CannedResponse::json(200, fleetSettings()));
    auto settings = makeSettings(QStringLiteral("SuperAdministrator"));
    testsupport::waitFor(settings->load());

    // An empty number blocks saving and gives both a field error and a hint. A valid number clears
    // both.
    settings->setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QString());
    QVERIFY(!settings->canSave());
    QCOMPARE(settings->fieldError(QStringLiteral("Heartbeat.OfflineSeconds")),
             QStringLiteral("Enter a number."));
    QCOMPARE(settings->saveHint(), QStringLiteral("Fix the highlighted fields to save."));
    settings->setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral("120"));
    QVERIFY(settings->canSave());
    QVERIFY(settings->saveHint().isEmpty());

    // 24:00 is refused as a time and blocks saving until the field is changed back.
    settings->setValue(QStringLiteral("Recording.BlackoutStart"), QStringLiteral("24:00"));
    QVERIFY(!settings->canSave());
    QVERIFY(settings->fieldErrors().contains(QStringLiteral("Recording.BlackoutStart")));
    settings->setValue(QStringLiteral("Recording.BlackoutStart"), QStringLiteral("21:00"));
    // "21:00" is the stored time, written another way: unchanged.
    QCOMPARE(settings->changedKeys(), QStringList{QStringLiteral("Heartbeat.OfflineSeconds")});

    // Nothing is sent while a field cannot be.
    settings->setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral(" "));
    testsupport::waitFor(settings->saveNow());
    // One request, the initial GET: the blank value kept saveNow from sending.
    QCOMPARE(m_server->requestCount("/api/settings"), 1);
}

void TestSettingsControllers::lateAnswerOfAnEarlierChoiceIsDropped()
{
    serveMachines();
    m_server->setResponse("/api/settings", CannedResponse::json(200, fleetSettings()));
    // The true flag makes the fake server hold the vm-1 answer, seen through heldCount, until
    // release lets it go.
    m_server->setResponse(
        "/api/settings/vm/vm-1",
        CannedResponse::json(200, machineSettings(QStringLiteral("Low"), true), true));
    m_server->setHandler("/api/settings/vm/vm%2F2", [](const RecordedRequest &request) {
        if (request.method == "PUT")
            return CannedResponse::json(200, machineSettings(QStringLiteral("High"), true));
        return CannedResponse::json(200, machineSettings(QStringLiteral("Native"), false));
    });
    auto settings = makeSettings(QStringLiteral("SuperAdministrator"));
    testsupport::waitFor(settings->loadMachines());
    settings->start();
    // start() is used here rather than a waited load(), so loaded() is polled.
    QTRY_VERIFY(settings->loaded());

    settings->setVmId(QStringLiteral("vm-1"));
    // The vm-1 request is held in flight, so the controller is still loading when the choice moves
    // on.
    QTRY_COMPARE(m_server->heldCount("/api/settings/vm/vm-1"), 1);
    QVERIFY(settings->loading());
    settings->setVmId(QStringLiteral("vm/2"));
    // vm/2 is the fourth entry: global, separator, vm-1, vm/2.
    QCOMPARE(settings->appliesToIndex(), 3);
    QTRY_VERIFY(settings->loaded());
    // The stale vm-1 answer is released only after vm/2 has loaded. The short wait gives it time
    // to arrive and be handled.
    QCOMPARE(m_server->release("/api/settings/vm/vm-1"), 1);
    QTRY_COMPARE(m_server->answeredCount("/api/settings/vm/vm-1"), 1);
    QTest::qWait(50);

    // The second machine's list, not the first one's late answer.
    QCOMPARE(settings->value(QStringLiteral("Streaming.DefaultQuality")), QStringLiteral("Native"));
    // vm/2 has no overrides and no employee name, so the banner names the machine. The save label
    // offers to create an override.
    QCOMPARE(settings->banner(),
             QStringLiteral("SPARE-02 follows the organization default. Change a field and save "
                            "to create an override just for this machine."));
    QCOMPARE(settings->saveText(), QStringLiteral("Create override"));
    // Fleet-wide read-only, per machine editable; an entry that cannot be overridden says so.
    bool retentionEditable = false;
    QString heartbeatNote;
    for (const QVariant &group : settings->groups()) {
        for (const QVariant &item : group.toMap().value("entries").toList()) {
            const QVariantMap entry = item.toMap();
            if (entry.value("key") == QLatin1String("Media.RetentionHours"))
                retentionEditable = entry.value("editable").toBool();
            if (entry.value("key") == QLatin1String("Heartbeat.OfflineSeconds"))
                heartbeatNote = entry.value("note").toString();
        }
    }
    QVERIFY(retentionEditable);
    QCOMPARE(heartbeatNote,
             QStringLiteral("Organization-wide only — switch to Global default to change it."));

    settings->setValue(QStringLiteral("Streaming.DefaultQuality"), QStringLiteral("High"));
    testsupport::waitFor(settings->saveNow());
    // The save goes to vm/2 only.
    QCOMPARE(m_server->requests("/api/settings/vm/vm-1").size(), 1); // the GET only
    const QList<RecordedRequest> second = m_server->requests("/api/settings/vm/vm%2F2");
    // The PUT is the second vm/2 request, after the GET, and carries only the changed quality.
    QVERIFY(second.size() >= 2);
    QCOMPARE(second.at(1).method, QByteArray("PUT"));
    QCOMPARE(bodyOf(second.at(1)), QJsonObject({{"Streaming.DefaultQuality", "High"}}));
}

void TestSettingsControllers::clearingAnOverride()
{
    serveMachines();
    // vm-1 starts with both overrides. The quality clear answers with the list in which nothing is
    // overridden.
    m_server->setResponse("/api/settings/vm/vm-1",
                          CannedResponse::json(200, machineSettings(QStringLiteral("Low"), true)));
    m_server->setResponse(
        "/api/settings/vm/vm-1/Streaming.DefaultQuality",
        CannedResponse::json(200, machineSettings(QStringLiteral("Balanced"), false)));
    auto settings = makeSettings(QStringLiteral("SuperAdministrator"));
    testsupport::waitFor(settings->loadMachines());
    settings->setVmId(QStringLiteral("vm-1"));
    testsupport::waitFor(settings->load());
    // Two entries from Vm give "2 overrides".
    QCOMPARE(settings->banner(),
             QStringLiteral("FIN-WS-01 has 2 overrides. Overridden fields apply to this machine "
                            "only; the rest follow the organization default."));
    QString clearText;
    QString retentionClear;
    for (const QVariant &group : settings->groups()) {
        for (const QVariant &item : group.toMap().value("entries").toList()) {
            const QVariantMap entry = item.toMap();
            if (entry.value("key") == QLatin1String("Streaming.DefaultQuality"))
                clearText = entry.value("clearText").toString();
            if (entry.value("key") == QLatin1String("Media.RetentionHours"))
                retentionClear = entry.value("clearText").toString();
        }
    }
    // The clear label names the globalValue the field falls back to. Retention's empty globalValue
    // reads as "default".
    QCOMPARE(clearText, QStringLiteral("Clear · inherit Balanced"));
    QCOMPARE(retentionClear, QStringLiteral("Clear · inherit default"));

    // An unsaved edit of another field is dropped by the clear's answer.
    settings->setValue(QStringLiteral("Capture.ScreenshotIntervalSeconds"), QStringLiteral("9"));
    // The clear's answer replaces the whole list, so the unsaved interval edit of 9 goes back to
    // 5.
    testsupport::waitFor(settings->clearNow(QStringLiteral("Streaming.DefaultQuality")));
    const QList<RecordedRequest> clears =
        m_server->requests("/api/settings/vm/vm-1/Streaming.DefaultQuality");
    QCOMPARE(clears.size(), 1);
    // A clear is a DELETE on the machine path followed by the key.
    QCOMPARE(clears.first().method, QByteArray("DELETE"));
    QCOMPARE(settings->value(QStringLiteral("Streaming.DefaultQuality")),
             QStringLiteral("Balanced"));
    QCOMPARE(settings->value(QStringLiteral("Capture.ScreenshotIntervalSeconds")),
             QStringLiteral("5"));
    // No override is left, so the save label reads "Create override" again.
    QCOMPARE(settings->saveText(), QStringLiteral("Create override"));

    // A failed clear shows in the red box.
    m_server->setResponse("/api/settings/vm/vm-1/Media.RetentionHours",
                          CannedResponse::json(500, "{}"));
    testsupport::waitFor(settings->clearNow(QStringLiteral("Media.RetentionHours")));
    QCOMPARE(settings->saveError(), QStringLiteral("Failed to clear this override."));
}

void TestSettingsControllers::onlySuperAdministratorsEdit()
{
    serveMachines();
    m_server->setResponse("/api/settings/vm/vm-1",
                          CannedResponse::json(200, machineSettings(QStringLiteral("Low"), true)));
    // With Administrator rather than SuperAdministrator, every entry is read-only with no clear
    // label, and setValue records nothing.
    auto settings = makeSettings(QStringLiteral("Administrator"));
    testsupport::waitFor(settings->loadMachines());
    settings->setVmId(QStringLiteral("vm-1"));
    testsupport::waitFor(settings->load());
    for (const QVariant &group : settings->groups()) {
        for (const QVariant &item : group.toMap().value("entries").toList()) {
            QVERIFY(!item.toMap().value("editable").toBool());
            QVERIFY(item.toMap().value("clearText").toString().isEmpty());
        }
    }
    settings->setValue(QStringLiteral("Capture.ScreenshotIntervalSeconds"), QStringLiteral("9"));
    QVERIFY(!settings->canSave());
    QVERIFY(settings->changedKeys().isEmpty());
}

void TestSettingsControllers::retentionImpactKeepAndConfirm()
{
    // overviews counts loads. The first serves 168 hours and later ones serve 24, so the reload
    // after a confirmed save can be seen in the period.
    int overviews = 0;
    m_server->setHandler("/api/data-retention", [&](const RecordedRequest &) {
        return CannedResponse::json(200, overview(++overviews > 1 ? 24 : 168, false));
    });
    // Without confirmImmediateDeletion the save is refused with 409 and an impact of 12 items and
    // 1536 bytes. With it, the save is accepted.
    m_server->setHandler("/api/data-retention/recordings", [](const RecordedRequest &request) {
        if (bodyOf(request).value("confirmImmediateDeletion").toBool())
            return CannedResponse::json(200, "{}");
        return CannedResponse::json(409, R"({"message": "12 recordings would be deleted.",
            "impact": {"eligibleCount": 12, "eligibleBytes": 1536, "bytesEstimated": true}})");
    });
    m_server->setResponse(
        "/api/administrators/me/capabilities",
        CannedResponse::json(200, R"({"capabilities": ["ManageDataRetention"]})"));
    CapabilitySet capabilities(m_api.get());
    RetentionController retention;
    retention.setServices(m_services.get());
    retention.setLocale(us);
    retention.setCapabilities(&capabilities);
    // canManage follows the capability set, so it is only checked once the set has loaded with
    // ManageDataRetention.
    QTRY_VERIFY(capabilities.isLoaded());
    QVERIFY(retention.canManage());
    QSignalSpy saved(&retention, &RetentionController::saved);
    testsupport::waitFor(retention.load());

    RetentionSection *recordings = retention.section(QStringLiteral("recordings"));
    // 168 hours is the preset at index 3.
    QCOMPARE(recordings->periodIndex(), 3); // "7 days"
    QVERIFY(!recordings->canSave());
    recordings->setPeriodIndex(0); // 24 hours
    QVERIFY(recordings->canSave());
    // saveNow(false) saves without confirming. The 409 turns into the impact panel rather than an
    // error notice.
    testsupport::waitFor(recordings->saveNow(false));

    QVERIFY(recordings->impactShown());
    // 1536 bytes reads as about 1.5 KB. The 15 minutes come from sweepIntervalMinutes and the 24
    // hours from the chosen period.
    QCOMPARE(recordings->impactCountText(), QStringLiteral("12 recordings"));
    QCOMPARE(recordings->impactText(),
             QStringLiteral(" (about 1.5 KB) are already older than 24 hours. They will be "
                            "permanently deleted by the next cleanup, within 15 minutes of "
                            "saving."));
    QCOMPARE(recordings->confirmText(), QStringLiteral("Save and delete 12"));
    // While the impact is shown, saving goes only through the confirm button.
    QVERIFY(!recordings->canSave());
    QVERIFY(recordings->noticeText().isEmpty());

    // "Keep current policy": nothing more is sent, the controls show the stored policy.
    recordings->keepCurrent();
    QVERIFY(!recordings->impactShown());
    QCOMPARE(recordings->periodIndex(), 3);
    QCOMPARE(m_server->requestCount("/api/data-retention/recordings"), 1);
    QCOMPARE(saved.size(), 0);

    recordings->setPeriodIndex(0);
    testsupport::waitFor(recordings->saveNow(false));
    QVERIFY(recordings->impactShown());
    testsupport::waitFor(recordings->saveNow(true));
    // Three requests: the first refused save, a second refused save after choosing 24 hours again,
    // and the confirmed one.
    const QList<RecordedRequest> puts = m_server->requests("/api/data-retention/recordings");
    QCOMPARE(puts.size(), 3);
    QCOMPARE(puts.at(1).method, QByteArray("PUT"));
    QCOMPARE(bodyOf(puts.at(1)),
             QJsonObject({{"enabled", true}, {"hours", 24}, {"confirmImmediateDeletion", false}}));
    QCOMPARE(bodyOf(puts.at(2)),
             QJsonObject({{"enabled", true}, {"hours", 24}, {"confirmImmediateDeletion", true}}));
    QVERIFY(!recordings->impactShown());
    QCOMPARE(recordings->noticeTone(), QStringLiteral("success"));
    QCOMPARE(recordings->noticeText(),
             QStringLiteral("Saved. Recordings older than 24 hours are removed from the server "
                            "once an admin computer has saved them."));
    QCOMPARE(saved.size(), 1);
    // Rebuilt from the overview loaded again.
    QCOMPARE(overviews, 2);
    // The reload served 24 hours, which is index 0.
    QCOMPARE(recordings->periodIndex(), 0);

    // Turning it off, and a failure that puts the stored policy back.
    RetentionSection *screenshots = retention.section(QStringLiteral("screenshots"));
    // 120 hours matches no preset, so it shows as custom: 5 in unit 1, days, since 120 / 24 = 5.
    QVERIFY(screenshots->custom());
    QCOMPARE(screenshots->customNumber(), QStringLiteral("5"));
    QCOMPARE(screenshots->customUnit(), 1);
    m_server->setResponse("/api/data-retention/screenshots", CannedResponse::json(200, "{}"));
    screenshots->setEnabled(true);
    screenshots->setCustomNumber(QStringLiteral("36"));
    screenshots->setCustomUnit(0);
    QVERIFY(screenshots->canSave());
    // This answer replaces the earlier one, so the save fails with 500 and a message. The section
    // shows it as an error and puts back the stored state: disabled, 5 days.
    m_server->setResponse("/api/data-retention/screenshots",
                          CannedResponse::json(500, R"({"message": "Storage is busy."})"));
    testsupport::waitFor(screenshots->saveNow(false));
    QCOMPARE(screenshots->noticeTone(), QStringLiteral("error"));
    QCOMPARE(screenshots->noticeText(), QStringLiteral("Storage is busy."));
    QVERIFY(!screenshots->enabled());
    QCOMPARE(screenshots->customNumber(), QStringLiteral("5"));
    QCOMPARE(screenshots->customUnit(), 1);
}

void TestSettingsControllers::retentionTextsAndRights()
{
    // 100 hours with isDefault set gives custom 100 in unit 0, hours, and the "Using the default
    // policy" info text.
    m_server->setResponse("/api/data-retention", CannedResponse::json(200, overview(100, true)));
    m_server->setResponse("/api/administrators/me/capabilities",
                          CannedResponse::json(200, R"({"capabilities": ["DeleteRecordings"]})"));
    CapabilitySet capabilities(m_api.get());
    RetentionController retention;
    retention.setServices(m_services.get());
    retention.setLocale(us);
    retention.setCapabilities(&capabilities);
    QTRY_VERIFY(capabilities.isLoaded());
    testsupport::waitFor(retention.load());

    RetentionSection *recordings = retention.section(QStringLiteral("recordings"));
    // 40 files and 1073741824 bytes read as 1.0 GB.
    QCOMPARE(recordings->storageText(), QStringLiteral("40 stored · 1.0 GB"));
    QVERIFY(recordings->custom());
    QCOMPARE(recordings->customNumber(), QStringLiteral("100"));
    QCOMPARE(recordings->customUnit(), 0);
    QVERIFY(recordings->infoText().startsWith(QStringLiteral("Using the default policy. Last "
                                                             "cleanup ")));
    // Built from the last run's 3 removed items and 2048 bytes, plus the 15-minute sweep interval.
    QVERIFY(recordings->infoText().contains(QStringLiteral(": 3 removed (2.0 KB). Cleanup runs "
                                                           "every 15 minutes")));
    RetentionSection *screenshots = retention.section(QStringLiteral("screenshots"));
    // Screenshots have an updatedUtc but no last run, hence "Last changed" and "No cleanup has run
    // yet".
    QVERIFY(screenshots->infoText().startsWith(QStringLiteral("Last changed ")));
    QVERIFY(screenshots->infoText().contains(QStringLiteral(". No cleanup has run yet. ")));
    // 4 pending deletions of 4096 bytes with 1 failing. The failing count also sets
    // pendingFailing.
    QCOMPARE(retention.pendingText(),
             QStringLiteral("4 stored file(s) (4.0 KB) are queued for removal; 1 failed and will "
                            "be retried automatically."));
    QVERIFY(retention.pendingFailing());

    // Without the right nothing can be saved, not even the default policy.
    QVERIFY(!retention.canManage());
    QVERIFY(!recordings->canSave());
    testsupport::waitFor(recordings->saveNow(false));
    // Without ManageDataRetention, saveNow sent nothing.
    QCOMPARE(m_server->requestCount("/api/data-retention/recordings"), 0);

    // With it, a policy still on the default can be saved unchanged; bad periods cannot.
    m_server->setResponse(
        "/api/administrators/me/capabilities",
        CannedResponse::json(200, R"({"capabilities": ["ManageDataRetention"]})"));
    // invalidate drops the loaded set, and ensureLoaded fetches it again, now with
    // ManageDataRetention.
    capabilities.invalidate();
    capabilities.ensureLoaded();
    QTRY_VERIFY(retention.canManage());
    QVERIFY(recordings->canSave());
    // A custom period of 0 hours and one of 87601 hours are both refused.
    recordings->setCustomNumber(QStringLiteral("0"));
    QVERIFY(!recordings->canSave());
    recordings->setCustomNumber(QStringLiteral("87601"));
    QVERIFY(!recordings->canSave());
    // setOnlyKind narrows kinds to the one named section.
    retention.setOnlyKind(QStringLiteral("screenshots"));
    QCOMPARE(retention.kinds(), QStringList{QStringLiteral("screenshots")});
}

void TestSettingsControllers::presetsAndSwitches()
{
    // The signed-in administrator has no capabilities. adm-7's PUT echoes the body back, so the
    // stored set becomes whatever was sent.
    m_server->setResponse("/api/administrators/me/capabilities",
                          CannedResponse::json(200, R"({"capabilities": []})"));
    m_server->setHandler(
        "/api/administrators/adm-7/capabilities", [](const RecordedRequest &request) {
            if (request.method == "PUT")
                return CannedResponse::json(200, request.body);
            return CannedResponse::json(200, R"({"capabilities": ["VeltraDnsView"]})");
        });
    CapabilitySet capabilities(m_api.get());
    // The signed-in set is loaded first, so the test can see it dropped after a change.
    capabilities.ensureLoaded();
    QTRY_VERIFY(capabilities.isLoaded());

    DataPermissionsController permissions;
    permissions.setServices(m_services.get());
    permissions.setSignedInCapabilities(&capabilities);
    permissions.setAdministratorId(QStringLiteral("adm-7"));
    // The administrator's set loads as the input is given.
    QTRY_COMPARE(permissions.capabilities(), QStringList{QStringLiteral("VeltraDnsView")});
    // Gathers the labels of presets marked highlighted. A set holding only one capability matches
    // none of them.
    const auto highlighted = [&] {
        QStringList labels;
        for (const QVariant &preset : permissions.presets()) {
            if (preset.toMap().value("highlighted").toBool())
                labels.append(preset.toMap().value("label").toString());
        }
        return labels;
    };
    QVERIFY(highlighted().isEmpty());

    testsupport::waitFor(permissions.applyPresetNow(2)); // Security
    QCOMPARE(highlighted(), QStringList{QStringLiteral("Security")});
    QVERIFY(!capabilities.isLoaded()); // dropped: the next reader fetches it again
    // The Security preset includes DeleteRecordings.
    QVERIFY(permissions.isOn(QStringLiteral("DeleteRecordings")));

    // The set is loaded again, so the next change can be seen to drop it once more.
    capabilities.ensureLoaded();
    QTRY_VERIFY(capabilities.isLoaded());
    testsupport::waitFor(permissions.setPermissionNow(QStringLiteral("DeleteMessages"), false));
    // The last adm-7 request is the PUT. Its capabilities array carries the whole set, 15 entries,
    // not just the switched key.
    const QJsonArray sent =
        bodyOf(m_server->requests("/api/administrators/adm-7/capabilities").last())
            .value("capabilities")
            .toArray();
    QCOMPARE(sent.size(), 15);
    QVERIFY(sent.contains(QStringLiteral("VeltraDnsOverride")));
    QVERIFY(sent.contains(QStringLiteral("VeltraDnsViewAnalytics")));
    QVERIFY(!sent.contains(QStringLiteral("DeleteMessages")));
    QVERIFY(!permissions.isOn(QStringLiteral("DeleteMessages")));
    QVERIFY(permissions.capabilities().contains(QStringLiteral("VeltraDnsOverride")));
    // With DeleteMessages off, the set no longer matches Security, so no preset is highlighted.
    QVERIFY(highlighted().isEmpty());
    QVERIFY(!capabilities.isLoaded());

    // A Super Administrator holds everything by the role: all on, nothing sent.
    permissions.setSuperAdministrator(true);
    QVERIFY(permissions.isOn(QStringLiteral("DeleteMessages")));
    // The request count is taken before the two calls; if it is unchanged afterwards, neither call
    // sent anything.
    const int before = m_server->requestCount("/api/administrators/adm-7/capabilities");
    testsupport::waitFor(permissions.setPermissionNow(QStringLiteral("DeleteMessages"), true));
    testsupport::waitFor(permissions.applyPresetNow(0));
    QCOMPARE(m_server->requestCount("/api/administrators/adm-7/capabilities"), before);
    QCOMPARE(permissions.groups().at(0).toMap().value("line").toString(),
             QStringLiteral("Super Administrators hold every data permission."));
}

void TestSettingsControllers::failedChangeKeepsTheSet()
{
    m_server->setResponse("/api/administrators/me/capabilities",
                          CannedResponse::json(200, R"({"capabilities": []})"));
    // PUTs fail with 500 and no message; GETs return DeleteRecordings.
    m_server->setHandler(
        "/api/administrators/adm-7/capabilities", [](const RecordedRequest &request) {
            if (request.method == "PUT")
                return CannedResponse::json(500, "{}");
            return CannedResponse::json(200, R"({"capabilities": ["DeleteRecordings"]})");
        });
    CapabilitySet capabilities(m_api.get());
    capabilities.ensureLoaded();
    QTRY_VERIFY(capabilities.isLoaded());
    DataPermissionsController permissions;
    permissions.setServices(m_services.get());
    permissions.setSignedInCapabilities(&capabilities);
    permissions.setAdministratorId(QStringLiteral("adm-7"));
    QTRY_COMPARE(permissions.capabilities(), QStringList{QStringLiteral("DeleteRecordings")});

    // A failed switch keeps DeleteRecordings on, clears the saving key and leaves the signed-in
    // set loaded.
    testsupport::waitFor(permissions.setPermissionNow(QStringLiteral("DeleteRecordings"), false));
    QCOMPARE(permissions.errorText(), QStringLiteral("Failed to save data permissions."));
    QVERIFY(permissions.isOn(QStringLiteral("DeleteRecordings")));
    QVERIFY(permissions.savingKey().isEmpty());
    QVERIFY(capabilities.isLoaded()); // nothing changed: the set stays

    // Now PUTs are refused with 403 and a message, and the GET for the load below fails with 500.
    m_server->setHandler("/api/administrators/adm-7/capabilities",
                         [](const RecordedRequest &request) {
                             if (request.method == "PUT")
                                 return CannedResponse::json(403, R"({"message": "Not yours."})");
                             return CannedResponse::json(500, "{}");
                         });
    // The preset fails with the service's message, and the set stays as it was.
    testsupport::waitFor(permissions.applyPresetNow(1));
    QCOMPARE(permissions.errorText(), QStringLiteral("Not yours."));
    QCOMPARE(permissions.capabilities(), QStringList{QStringLiteral("DeleteRecordings")});

    // A failed load leaves an empty set and says so.
    testsupport::waitFor(permissions.load());
    QVERIFY(permissions.capabilities().isEmpty());
    QCOMPARE(permissions.errorText(),
             QStringLiteral("Failed to load this administrator's data permissions."));
}

void TestSettingsControllers::publishRelease()
{
    // lists counts GETs: one for load and one after publishing.
    int lists = 0;
    m_server->setHandler("/api/software-releases", [&](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(201, "{}");
        ++lists;
        return CannedResponse::json(200, R"([
          {"id": 1, "version": "1.2.0", "channel": "Production",
           "publishedUtc": "2026-03-01T08:00:00Z", "minimumSupportedVersion": "1.0.0"},
          {"id": 2, "version": "1.3.0-beta", "channel": "Pilot",
           "publishedUtc": "2026-03-05T08:00:00Z"}])");
    });
    ReleasesController releases;
    releases.setServices(m_services.get());
    releases.setLocale(us);
    testsupport::waitFor(releases.load());
    QCOMPARE(releases.releases().size(), 2);
    const QVariantMap first = releases.releases().at(0).toMap();
    // The version gets a "v" prefix, and the minimum supported version is appended when present.
    QCOMPARE(first.value("versionText").toString(), QStringLiteral("v1.2.0"));
    QVERIFY(first.value("publishedText").toString().startsWith(QStringLiteral("Published ")));
    QVERIFY(first.value("publishedText").toString().endsWith(QStringLiteral(" · min v1.0.0")));
    // The Production release reads success and the Pilot release reads warning.
    QCOMPARE(first.value("tone").toString(), QStringLiteral("success"));
    QCOMPARE(releases.releases().at(1).toMap().value("tone").toString(), QStringLiteral("warning"));
    QCOMPARE(releases.hashPlaceholder(),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));

    releases.setFormOpen(true);
    // The version has spaces around it, and the size is written in exponent form.
    releases.setProperty("version", QStringLiteral(" 1.4.0 "));
    releases.setProperty("hash", QString(64, QLatin1Char('A')));
    releases.setProperty("signature", QStringLiteral("sig"));
    releases.setProperty("downloadUrl", QStringLiteral("https://downloads.example.com/a.msi"));
    releases.setProperty("sizeBytes", QStringLiteral("1e6"));
    testsupport::waitFor(releases.publishNow());
    // "1e6" is refused as not a whole number. The form stays open and still holds the untrimmed
    // version.
    QCOMPARE(releases.formError(), QStringLiteral("Size (bytes) must be a positive whole number."));
    QCOMPARE(releases.property("version").toString(), QStringLiteral(" 1.4.0 "));
    QVERIFY(releases.formOpen());

    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly.
    releases.setProperty("sizeBytes", QStringLiteral("9007199254740993")); // beyond a double
    testsupport::waitFor(releases.publishNow());
    QVERIFY(releases.formError().isEmpty());
    // Finds the POST among the recorded requests, or an empty RecordedRequest if there is none.
    const RecordedRequest sent = [&] {
        for (const RecordedRequest &r : m_server->requests("/api/software-releases")) {
            if (r.method == "POST")
                return r;
        }
        return RecordedRequest{};
    }();
    // The exact digits are checked in the raw bytes rather than in the parsed object.
    QVERIFY(sent.body.contains("\"sizeBytes\":9007199254740993"));
    const QJsonObject body = bodyOf(sent);
    // The sent version is trimmed, the channel defaults to Development, and the empty minimum
    // version goes out as null.
    QCOMPARE(body.value("version").toString(), QStringLiteral("1.4.0"));
    QCOMPARE(body.value("channel").toString(), QStringLiteral("Development"));
    QVERIFY(body.value("minimumSupportedVersion").isNull());
    // A successful publish closes and clears the form and loads the list again.
    QVERIFY(!releases.formOpen());
    QVERIFY(releases.property("version").toString().isEmpty());
    QCOMPARE(lists, 2);
}

QTEST_GUILESS_MAIN(TestSettingsControllers)

#include "tst_settings_controllers.moc"

// Monitoring policies without a service: reading the service's answers (missing fields, wrong
// types, unknown switches carried), the values derived from a set of switches, the catalogue
// and the texts of the page and the workstation editor.
#include "policies/policy_api.h"
#include "policies/policy_catalogue.h"
#include "policies/policy_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Gives an empty object when the text is not a JSON object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every catalogue key is set true, maintenanceMode included, yet only 16 count as enabled (see
// flipAndFlipBackIsNotDirty).
QJsonObject allOn()
{
    QJsonObject set;
    for (const QString &key : policy_catalogue::keys())
        set.insert(key, true);
    return set;
}

} // namespace

class TestPolicyRules : public QObject
{
    Q_OBJECT

private slots:
    void readsAnswers_data();
    void readsAnswers();
    void derivedValues_data();
    void derivedValues();
    void flipAndFlipBackIsNotDirty();
    void normalisedKeepsUnknownEntries();
    void catalogueOrderAndGroups();
    void privacyRows_data();
    void privacyRows();
    void headerLine_data();
    void headerLine();
    void bannersAndSaveButton();
    void appliesTo();
};

void TestPolicyRules::readsAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<bool>("updated");
    QTest::addColumn<QString>("vmId");
    QTest::addColumn<int>("enabled");   // counted capabilities on
    QTest::addColumn<QString>("extra"); // an unknown entry that must be carried ("" none)

    QTest::newRow("complete")
        << QByteArray(R"({"toggles":{"screenStreaming":true,"audio":true,"maintenanceMode":true},
                          "version":4,"updatedUtc":"2026-03-04T08:15:00Z","virtualMachineId":"vm-1"})")
        << qint64(4) << true << "vm-1" << 2 << "";
    // An empty answer gives the defaults: version 0, no time, no machine, nothing on.
    QTest::newRow("empty object") << QByteArray("{}") << qint64(0) << false << "" << 0 << "";
    // Toggles that are not an object give no switches, while the version beside them is still
    // read.
    QTest::newRow("toggles not an object") << QByteArray(R"({"toggles":[true,true],"version":2})")
                                           << qint64(2) << false << "" << 0 << "";
    // Only a JSON true turns a switch on: the string "true", 1 and null all read as off, so the
    // count is 1.
    QTest::newRow("switches that are not booleans read as off")
        << QByteArray(R"({"toggles":{"screenStreaming":"true","audio":1,"twoWayChat":null,
                                     "remoteControl":true}})")
        << qint64(0) << false << "" << 1 << "";
    // The unknown entry is not counted but is kept; screenRecording alone makes the count 1.
    QTest::newRow("unknown switch carried")
        << QByteArray(R"({"toggles":{"futureThing":true,"screenRecording":true},"version":1})")
        << qint64(1) << false << "" << 1 << "futureThing";
    // The version is taken only as a whole, non-negative JSON number; text, negative or fractional
    // values read as 0.
    QTest::newRow("version as text")
        << QByteArray(R"({"version":"7"})") << qint64(0) << false << "" << 0 << "";
    QTest::newRow("version negative")
        << QByteArray(R"({"version":-3})") << qint64(0) << false << "" << 0 << "";
    QTest::newRow("version fractional")
        << QByteArray(R"({"version":2.5})") << qint64(0) << false << "" << 0 << "";
    // 2^32 is kept in full, since the version is read into a 64-bit value.
    QTest::newRow("version large")
        << QByteArray(R"({"version":4294967296})") << qint64(4294967296) << false << "" << 0 << "";
    // An unreadable time, or one that is not text, gives an invalid update time while the version
    // is still read.
    QTest::newRow("unreadable time") << QByteArray(R"({"version":3,"updatedUtc":"yesterday"})")
                                     << qint64(3) << false << "" << 0 << "";
    QTest::newRow("time not text")
        << QByteArray(R"({"version":3,"updatedUtc":12})") << qint64(3) << false << "" << 0 << "";
    // A numeric identifier is read as its text, 42 giving "42"; null gives an empty identifier.
    QTest::newRow("identifier as number")
        << QByteArray(R"({"virtualMachineId":42})") << qint64(0) << false << "42" << 0 << "";
    QTest::newRow("identifier null")
        << QByteArray(R"({"virtualMachineId":null})") << qint64(0) << false << "" << 0 << "";
}

void TestPolicyRules::readsAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(qint64, version);
    QFETCH(bool, updated);
    QFETCH(QString, vmId);
    QFETCH(int, enabled);
    QFETCH(QString, extra);

    const policy_api::MonitoringPolicy policy =
        policy_api::readPolicy(QJsonDocument::fromJson(answer).object());
    QCOMPARE(policy.version, version);
    QCOMPARE(policy.updatedUtc.isValid(), updated);
    QCOMPARE(policy.virtualMachineId, vmId);
    QCOMPARE(policy_catalogue::enabledCount(policy.toggles), enabled);
    // Only rows that name an unknown entry check what a machine save would send.
    if (!extra.isEmpty()) {
        // Carried unchanged into what a save sends, beside every capability as a boolean.
        const QJsonObject sent = policy_api::workstationBody(
            policy_catalogue::normalised(policy.toggles), policy.version);
        QCOMPARE(sent.value(extra), QJsonValue(true));
        // JSON numbers are doubles, so the version is compared as one.
        QCOMPARE(sent.value("version"), QJsonValue(double(version)));
        // 17 catalogue switches plus the unknown entry plus the version.
        QCOMPARE(sent.size(), 17 + 2);
    }
}

void TestPolicyRules::derivedValues_data()
{
    QTest::addColumn<QByteArray>("toggles");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("risk");

    // percent is enabled out of 16 rounded to nearest, halves up: 1 gives 6.25, so 6; 2 gives
    // 12.5, so 13; 8 gives 50.
    QTest::newRow("none") << QByteArray("{}") << 0 << 0 << false;
    // maintenanceMode is not among the 16 counted switches, and turning it on alone suspends
    // nothing.
    QTest::newRow("maintenance alone is not counted and no risk")
        << QByteArray(R"({"maintenanceMode":true})") << 0 << 0 << false;
    QTest::newRow("maintenance with anti-tamper")
        << QByteArray(R"({"maintenanceMode":true,"antiTamper":true})") << 1 << 6 << true;
    QTest::newRow("maintenance with violation lockout")
        << QByteArray(R"({"maintenanceMode":true,"violationLockout":true})") << 1 << 6 << true;
    QTest::newRow("protections on, maintenance off")
        << QByteArray(R"({"maintenanceMode":false,"antiTamper":true,"violationLockout":true})") << 2
        << 13 << false;
    // Only a JSON true turns maintenance on, so the text "true" suspends no protection.
    QTest::newRow("maintenance as text is off")
        << QByteArray(R"({"maintenanceMode":"true","antiTamper":true})") << 1 << 6 << false;
    QTest::newRow("half") << QByteArray(R"({"screenStreaming":true,"screenRecording":true,
        "nightRecording":true,"activityLogging":true,"periodicScreenshots":true,
        "urlFiltering":true,"gitHubAccountRestriction":true,"deviceLockdown":true})")
                          << 8 << 50 << false;
}

void TestPolicyRules::derivedValues()
{
    QFETCH(QByteArray, toggles);
    QFETCH(int, enabled);
    QFETCH(int, percent);
    QFETCH(bool, risk);
    const QJsonObject set = QJsonDocument::fromJson(toggles).object();
    QCOMPARE(policy_catalogue::enabledCount(set), enabled);
    QCOMPARE(policy_catalogue::enabledPercent(enabled), percent);
    QCOMPARE(policy_catalogue::enabledText(enabled),
             QStringLiteral("%1 of 16 capabilities enabled").arg(enabled));
    QCOMPARE(policy_catalogue::protectionSuspended(set), risk);
}

// differs compares catalogue switches only, with an absent switch the same as an off one; turning
// a switch on and back off leaves nothing to save.
void TestPolicyRules::flipAndFlipBackIsNotDirty()
{
    const QJsonObject loaded = policy_catalogue::normalised(json(R"({"audio":true})"));
    QJsonObject edited = loaded;
    QVERIFY(!policy_catalogue::differs(loaded, edited));
    edited.insert("maintenanceMode", true);
    QVERIFY(policy_catalogue::differs(loaded, edited));
    edited.insert("maintenanceMode", false);
    QVERIFY(!policy_catalogue::differs(loaded, edited));
    // An absent switch and an off one are the same; unknown entries are no capability.
    QVERIFY(!policy_catalogue::differs(json(R"({"audio":false,"other":1})"), json("{}")));
    QVERIFY(policy_catalogue::differs(json(R"({"aiDailyReport":true})"), json("{}")));
    // All 17 keys on still counts 16, since maintenanceMode is not counted.
    QCOMPARE(policy_catalogue::enabledCount(allOn()), 16);
}

// normalised makes every catalogue switch a boolean, turning any non-boolean into false, and keeps
// entries it does not know untouched.
void TestPolicyRules::normalisedKeepsUnknownEntries()
{
    const QJsonObject set = policy_catalogue::normalised(
        json(R"({"audio":"yes","custom":{"a":1},"screenStreaming":true})"));
    QCOMPARE(set.value("audio"), QJsonValue(false));
    QCOMPARE(set.value("screenStreaming"), QJsonValue(true));
    QCOMPARE(set.value("custom"), QJsonValue(QJsonObject{{"a", 1}}));
    for (const QString &key : policy_catalogue::keys())
        QVERIFY2(set.value(key).isBool(), qPrintable(key));
}

void TestPolicyRules::catalogueOrderAndGroups()
{
    QCOMPARE(policy_catalogue::keys(),
             QStringList({"screenStreaming", "screenRecording", "nightRecording", "activityLogging",
                          "periodicScreenshots", "urlFiltering", "gitHubAccountRestriction",
                          "deviceLockdown", "blockedApplicationReporting", "audio", "remoteControl",
                          "twoWayChat", "microphone", "antiTamper", "violationLockout",
                          "maintenanceMode", "aiDailyReport"}));
    QStringList sensitive;
    QStringList groupsInOrder;
    // The loop gathers the sensitive keys in catalogue order and each group title when it first
    // appears.
    for (const policy_catalogue::Capability &c : policy_catalogue::capabilities()) {
        if (c.sensitive)
            sensitive.append(c.key);
        // A group name is added only when it differs from the previous one, so a group split apart
        // in the catalogue would appear twice and no longer match groupTitles.
        if (groupsInOrder.isEmpty() || groupsInOrder.last() != c.group)
            groupsInOrder.append(c.group);
        QVERIFY(!c.label.isEmpty());
        QVERIFY(!c.description.isEmpty());
    }
    QCOMPARE(sensitive, QStringList({"deviceLockdown", "audio", "remoteControl", "microphone",
                                     "maintenanceMode"}));
    // Each group's capabilities stand together, in the groups' order.
    QCOMPARE(groupsInOrder, policy_catalogue::groupTitles());
    QCOMPARE(policy_catalogue::countedTotal(), 16);
}

void TestPolicyRules::privacyRows_data()
{
    // A null QByteArray means no global policy was loaded; "{}" means one was loaded with nothing
    // on.
    QTest::addColumn<QByteArray>("global"); // "" : not loaded
    QTest::addColumn<QStringList>("pills");
    QTest::addColumn<int>("enabled");

    const QString req = QStringLiteral("Enabled and Required");
    const QString on = QStringLiteral("Enabled");
    const QString off = QStringLiteral("Disabled");
    // The first row is always on and required, so even with nothing loaded the count is 1 of 9.
    QTest::newRow("no global policy: defaults, 1 of 9")
        << QByteArray() << QStringList{req, off, off, off, off, off, off, off, off} << 1;
    // Five mirrored switches turn on rows 2 to 6; with the required row that makes 6.
    QTest::newRow("mirrored keys on")
        << QByteArray(R"({"screenRecording":true,"audio":true,"remoteControl":true,
                          "twoWayChat":true,"microphone":true})")
        << QStringList{req, on, on, on, on, on, off, off, off} << 6;
    QTest::newRow("loaded, nothing on")
        << QByteArray("{}") << QStringList{req, off, off, off, off, off, off, off, off} << 1;
}

void TestPolicyRules::privacyRows()
{
    QFETCH(QByteArray, global);
    QFETCH(QStringList, pills);
    QFETCH(int, enabled);
    std::optional<QJsonObject> toggles;
    // toggles stays empty for the not-loaded row, and privacyRowEnabled then falls back to each
    // row's default.
    if (!global.isNull())
        toggles = QJsonDocument::fromJson(global).object();
    const QList<policy_catalogue::PrivacyRow> &rows = policy_catalogue::privacyRows();
    QCOMPARE(rows.size(), 9);
    QStringList drawn;
    int count = 0;
    for (const policy_catalogue::PrivacyRow &row : rows) {
        const bool on = policy_catalogue::privacyRowEnabled(row, toggles);
        drawn.append(policy_catalogue::privacyPill(row, on));
        count += on ? 1 : 0;
        // A row with no policy key cannot be changed, and its hint says so; every other row points
        // to the Policies page.
        QCOMPARE(policy_catalogue::privacyRowHint(row),
                 row.policyKey.isEmpty() ? QStringLiteral("Policy locked")
                                         : QStringLiteral("Set on the Policies page"));
        QVERIFY(!row.details.isEmpty());
        QVERIFY(!row.compliance.isEmpty());
    }
    QCOMPARE(drawn, pills);
    QCOMPARE(count, enabled);
    // A row's own key can differ from the policy switch it mirrors.
    QCOMPARE(rows.at(2).key, QStringLiteral("audioRecording"));
    QCOMPARE(rows.at(2).policyKey, QStringLiteral("audio"));
}

void TestPolicyRules::headerLine_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("loaded"); // -1: nothing loaded, else the version
    QTest::addColumn<QString>("expected");

    // With nothing loaded the global line stops after its first sentence; version 0 adds the
    // built-in defaults note.
    QTest::newRow("global, loading")
        << true << "" << -1 << "Global defaults applied to every VM without its own policy.";
    QTest::newRow("global, built-in defaults")
        << true << "" << 0
        << "Global defaults applied to every VM without its own policy. Not yet customised — "
           "showing built-in defaults.";
    QTest::newRow("workstation, version without time")
        << false << "Dana Ruiz — NW-7" << 3 << "Editing Dana Ruiz — NW-7 only. Version 3.";
    QTest::newRow("workstation outside the list")
        << false << "" << 0
        << "Editing this machine only. Not yet customised — showing built-in defaults.";
}

void TestPolicyRules::headerLine()
{
    QFETCH(bool, global);
    QFETCH(QString, label);
    QFETCH(int, loaded);
    QFETCH(QString, expected);
    // A null time, so the line shows the version with no update part.
    policy_rules::Loaded policy{loaded, QDateTime()};
    // A negative version stands for nothing loaded and is passed as a null pointer.
    QCOMPARE(policy_rules::headerLine(global, label, loaded < 0 ? nullptr : &policy), expected);
}

void TestPolicyRules::bannersAndSaveButton()
{
    using namespace policy_rules;
    // With a time: " · updated {local date and time}." after the version.
    const Loaded stored{5, QDateTime(QDate(2026, 3, 4), QTime(8, 15), Qt::UTC)};
    const QString line = policy_rules::headerLine(true, QString(), &stored);
    QVERIFY2(line.startsWith("Global defaults applied to every VM without its own policy. "
                             "Version 5 · updated "),
             qPrintable(line));
    QVERIFY(line.endsWith(u'.'));

    // The first flag picks the own-policy wording, the second the VM wording over the employee
    // wording.
    QCOMPARE(bannerLead(true, false) + bannerRest(true, false),
             "This employee has their own policy. These switches apply to this machine only and "
             "override the global default.");
    QCOMPARE(bannerLead(false, false) + bannerRest(false, false),
             "This employee is following the global default. Changing anything here and saving "
             "creates an override just for this machine.");
    QCOMPARE(bannerLead(true, true) + bannerRest(true, true),
             "This VM has its own policy. These switches apply to this machine only and override "
             "the global default on the Policies page.");
    QCOMPARE(bannerLead(false, true) + bannerRest(false, true),
             "This VM is following the global default. Changing anything here and saving creates "
             "an override just for this machine.");

    // Saving wins over every other flag; outside a per-machine editor the text is Save changes;
    // per-machine without an own policy it offers an override, with VM wording when the last flag
    // is set.
    QCOMPARE(saveText(true, true, false, false), "Saving…");
    QCOMPARE(saveText(false, false, false, false), "Save changes");
    QCOMPARE(saveText(false, true, false, false), "Create override");
    QCOMPARE(saveText(false, true, true, false), "Save changes");
    QCOMPARE(saveText(false, true, false, true), "Create VM override");
    QCOMPARE(saveText(false, true, true, true), "Save changes");

    // Only the two administrator roles may edit a machine's policy; an empty role may not.
    QVERIFY(mayEditWorkstation("SuperAdministrator"));
    QVERIFY(mayEditWorkstation("Administrator"));
    QVERIFY(!mayEditWorkstation("ReadOnlyMonitor"));
    QVERIFY(!mayEditWorkstation(QString()));
}

void TestPolicyRules::appliesTo()
{
    using workstation_list::Machine;
    // The third field is trimmed; when nothing is left the second field is used instead, and the
    // fourth is joined after an em dash.
    QCOMPARE(policy_rules::appliesToLabel(Machine{"1", "NW-WS-01", "  Dana Ruiz ", "VM-01", {}}),
             "Dana Ruiz — VM-01");
    QCOMPARE(policy_rules::appliesToLabel(Machine{"2", "NW-WS-02", "   ", "VM-02", {}}),
             "NW-WS-02 — VM-02");

    // With no machines the list holds the global default alone.
    const QVariantList none = policy_rules::appliesToEntries({});
    QCOMPARE(none.size(), 1);
    QCOMPARE(none.first().toMap().value("text").toString(), "Global default (all employees)");

    const QVariantList two = policy_rules::appliesToEntries(
        {Machine{"1", "A", "Dana", "VM-01", {}}, Machine{"2", "B", "", "VM-02", {}}});
    // The global default, a disabled separator, then one entry per machine whose value is the
    // machine's first field.
    QCOMPARE(two.size(), 4);
    QCOMPARE(two.at(1).toMap().value("text").toString(), "──────────");
    QCOMPARE(two.at(1).toMap().value("enabled").toBool(), false);
    QCOMPARE(two.at(2).toMap().value("value").toString(), "1");
    QCOMPARE(two.at(3).toMap().value("text").toString(), "B — VM-02");
}

QTEST_GUILESS_MAIN(TestPolicyRules)
#include "tst_policy_rules.moc"

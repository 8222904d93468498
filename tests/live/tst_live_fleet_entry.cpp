/*
 * Table-driven tests for the fleet entry helpers. They cover mapping a service status text to a
 * status key with its label, tone and pulse flag; the capture-state label; name initials; the load
 * gauge; and turning a service record into the variant map the views read. Each _data function
 * builds rows, and its partner fetches the columns by name, so a name used in QTEST must match its
 * addColumn exactly. The record tests parse literal JSON, build a FleetEntry with fromRecord, and
 * inspect toVariantMap's keys plus the parsed last-seen time.
 */
#include "live/fleet_entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TestFleetEntry : public QObject
{
    Q_OBJECT

private slots:
    void status_data();
    void status();
    void captureLabel_data();
    void captureLabel();
    void initials_data();
    void initials();
    void loadGauge_data();
    void loadGauge();
    void recordMapping();
    void sparseRecord();
};

void TestFleetEntry::status_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<bool>("pulses");
    // Only the exact service spellings map to a status. A row's label and tone follow from the
    // mapped key, not from the service text.
    QTest::newRow("online") << "Online"
                            << "connected"
                            << "Connected"
                            << "success" << false;
    QTest::newRow("connecting") << "Connecting"
                                << "connecting"
                                << "Connecting"
                                << "warning" << true;
    QTest::newRow("reconnecting") << "Reconnecting"
                                  << "reconnecting"
                                  << "Reconnecting"
                                  << "warning" << true;
    QTest::newRow("agent stopped") << "AgentStopped"
                                   << "agentStopped"
                                   << "Agent Stopped"
                                   << "neutral" << false;
    QTest::newRow("update required") << "UpdateRequired"
                                     << "updateRequired"
                                     << "Update Required"
                                     << "primary" << false;
    QTest::newRow("error") << "Error"
                           << "error"
                           << "Error"
                           << "danger" << false;
    QTest::newRow("offline") << "Offline"
                             << "offline"
                             << "Offline"
                             << "danger" << false;
    // Any text the mapping does not know falls back to offline with the danger tone. This includes
    // a known word in the wrong case and the empty string.
    QTest::newRow("unknown text") << "Hibernating"
                                  << "offline"
                                  << "Offline"
                                  << "danger" << false;
    QTest::newRow("wrong case") << "online"
                                << "offline"
                                << "Offline"
                                << "danger" << false;
    QTest::newRow("empty") << ""
                           << "offline"
                           << "Offline"
                           << "danger" << false;
}

void TestFleetEntry::status()
{
    QFETCH(QString, service);
    QFETCH(QString, status);
    // The mapped key is checked first and then fed to the other three helpers, so those helpers
    // take keys such as connected, not service texts.
    const QString mapped = fleet::statusFromService(service);
    QCOMPARE(mapped, status);
    QTEST(fleet::statusLabel(mapped), "label");
    QTEST(fleet::statusTone(mapped), "tone");
    QTEST(fleet::statusPulses(mapped), "pulses");
}

void TestFleetEntry::captureLabel_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("label");
    // Just three capture states have a label. Any other state, or none at all, gives an empty
    // label.
    QTest::newRow("locked") << "PausedLocked" << QStringLiteral("Paused — screen locked");
    QTest::newRow("failed") << "CaptureFailed"
                            << "Capture failed";
    QTest::newRow("starting") << "Starting" << QStringLiteral("Starting…");
    QTest::newRow("other") << "Capturing"
                           << "";
    QTest::newRow("none") << ""
                          << "";
}

void TestFleetEntry::captureLabel()
{
    QFETCH(QString, state);
    QTEST(fleet::captureStateLabel(state), "label");
}

void TestFleetEntry::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("two words") << "Jordan Rivera"
                               << "JR";
    // Only the first two words count, so a three-word name still gives two letters.
    QTest::newRow("three words") << "Mary Ann Smith"
                                 << "MA";
    QTest::newRow("one word") << "Prince"
                              << "P";
    QTest::newRow("lower case") << "sam patel"
                                << "SP";
    // Blanks at both ends are dropped before the words are taken.
    QTest::newRow("padded") << "  Riley Chen  "
                            << "RC";
    // Two blanks in a row leave an empty second word, so this row expects only one letter.
    QTest::newRow("double blank") << "Riley  Chen"
                                  << "R";
    // A name that is empty or only blanks gives a question mark.
    QTest::newRow("blank") << "   "
                           << "?";
    QTest::newRow("empty") << ""
                           << "?";
}

void TestFleetEntry::initials()
{
    QFETCH(QString, name);
    QTEST(fleet::initialsOf(name), "initials");
}

void TestFleetEntry::loadGauge_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<bool>("hasBar");
    // A missing reading shows a dash, has no bar and takes the neutral tone. Every reported value,
    // zero included, has a bar.
    QTest::newRow("not reported") << QVariant() << 80.0 << 60.0 << QStringLiteral("—")
                                  << "Not reported"
                                  << "neutral" << false;
    QTest::newRow("zero") << QVariant(0.0) << 80.0 << 60.0 << "0%"
                          << "Normal"
                          << "primary" << true;
    QTest::newRow("at lower") << QVariant(60.0) << 80.0 << 60.0 << "60%"
                              << "Normal"
                              << "primary" << true;
    // The verdict compares the value rounded to a whole percent with the bounds. Up to lower is
    // Normal, above lower up to upper is Moderate, and above upper is High. For example, 60.5
    // rounds to 61, which is above 60, so it is Moderate; 80.4 rounds to 80 and stays Moderate.
    QTest::newRow("rounds up past lower") << QVariant(60.5) << 80.0 << 60.0 << "61%"
                                          << "Moderate"
                                          << "warning" << true;
    QTest::newRow("at upper") << QVariant(80.0) << 80.0 << 60.0 << "80%"
                              << "Moderate"
                              << "warning" << true;
    QTest::newRow("above upper") << QVariant(80.6) << 80.0 << 60.0 << "81%"
                                 << "High"
                                 << "danger" << true;
    QTest::newRow("rounds down to upper") << QVariant(80.4) << 80.0 << 60.0 << "80%"
                                          << "Moderate"
                                          << "warning" << true;
    // These three rows are all that pin the list's memory bounds: 70 is Normal, 84 Moderate and 86
    // High. So the lower bound lies from 70 up to below 84, and the upper from 84 up to below 86.
    QTest::newRow("ram in the list: 84")
        << QVariant(84.0) << fleet::ramListUpper << fleet::ramListLower << "84%"
        << "Moderate"
        << "warning" << true;
    QTest::newRow("ram in the list: 86")
        << QVariant(86.0) << fleet::ramListUpper << fleet::ramListLower << "86%"
        << "High"
        << "danger" << true;
    QTest::newRow("ram in the list: 70")
        << QVariant(70.0) << fleet::ramListUpper << fleet::ramListLower << "70%"
        << "Normal"
        << "primary" << true;
}

void TestFleetEntry::loadGauge()
{
    QFETCH(QVariant, value);
    QFETCH(double, upper);
    QFETCH(double, lower);
    // An invalid QVariant marks a reading that was never reported and is passed on as nullopt. Any
    // valid one is converted to double.
    const auto gauge = fleet::loadGauge(
        value.isValid() ? std::optional(value.toDouble()) : std::nullopt, upper, lower);
    QTEST(gauge.text, "text");
    QTEST(gauge.verdict, "verdict");
    QTEST(gauge.tone, "tone");
    QTEST(gauge.hasBar, "hasBar");
}

void TestFleetEntry::recordMapping()
{
    // A full record holding every field the mapping reads. The map's keys differ from the
    // record's: employeeName becomes employee, name becomes vm and vmCode becomes vmId.
    const QJsonObject record = QJsonDocument::fromJson(R"({
        "id": "vm-1", "name": "NW-ENG-01", "vmCode": "VM-0041", "employeeName": "Jordan Rivera",
        "department": "Engineering", "tailscaleAddress": "100.64.1.2",
        "operatingSystem": "Windows 11 Pro", "agentVersion": "2.4.1", "status": "Online",
        "captureState": "PausedLocked", "captureDetail": "locked", "cpuPercent": 42.5,
        "memoryPercent": 70, "lastSeenUtc": "2026-03-01T09:30:00.000Z",
        "displays": [{"id": "d1", "displayIndex": 0, "friendlyName": "Display 1",
                      "width": 1920, "height": 1080}],
        "enrollmentState": "Enrolled"})")
                                   .object();
    const FleetEntry e = FleetEntry::fromRecord(record);
    const QVariantMap map = e.toVariantMap();
    QCOMPARE(map.value("id").toString(), QStringLiteral("vm-1"));
    QCOMPARE(map.value("employee").toString(), QStringLiteral("Jordan Rivera"));
    QCOMPARE(map.value("initials").toString(), QStringLiteral("JR"));
    QCOMPARE(map.value("dept").toString(), QStringLiteral("Engineering"));
    // The record has no email, so the map shows a dash for it.
    QCOMPARE(map.value("email").toString(), QStringLiteral("—"));
    QCOMPARE(map.value("vm").toString(), QStringLiteral("NW-ENG-01"));
    QCOMPARE(map.value("vmId").toString(), QStringLiteral("VM-0041"));
    QCOMPARE(map.value("ip").toString(), QStringLiteral("100.64.1.2"));
    QCOMPARE(map.value("os").toString(), QStringLiteral("Windows 11 Pro"));
    QCOMPARE(map.value("agent").toString(), QStringLiteral("2.4.1"));
    // The service status Online is stored as the mapped key connected.
    QCOMPARE(map.value("status").toString(), QStringLiteral("connected"));
    QCOMPARE(map.value("captureState").toString(), QStringLiteral("PausedLocked"));
    QCOMPARE(map.value("captureDetail").toString(), QStringLiteral("locked"));
    QCOMPARE(map.value("cpu").toDouble(), 42.5);
    QCOMPARE(map.value("ram").toDouble(), 70.0);
    // The record has no network value. The raw net entry is null, while its label and hb both read
    // as a dash.
    QVERIFY(map.value("net").isNull());
    QCOMPARE(map.value("netLabel").toString(), QStringLiteral("—"));
    QCOMPARE(map.value("hb").toString(), QStringLiteral("—"));
    // The time text is parsed as UTC. The map shows it in local time using the default locale's
    // short format, so this check holds in any time zone.
    const QDateTime seen(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    QCOMPARE(e.lastSeenUtc, seen);
    QCOMPARE(map.value("lastSeen").toString(),
             QLocale().toString(seen.toLocalTime(), QLocale::ShortFormat));
    QCOMPARE(map.value("displays").toList().size(), 1);
    QCOMPARE(map.value("enrollmentState").toString(), QStringLiteral("Enrolled"));
}

void TestFleetEntry::sparseRecord()
{
    // This record has an empty name, null fields, and no status, time, memory or displays, so each
    // fallback shows.
    const FleetEntry e = FleetEntry::fromRecord(
        QJsonDocument::fromJson(R"({"id": "vm-2", "employeeName": "", "captureState": null,
                                    "cpuPercent": null})")
            .object());
    const QVariantMap map = e.toVariantMap();
    QCOMPARE(map.value("initials").toString(), QStringLiteral("?"));
    // A missing status falls back to offline, as unknown texts do, and a missing time reads Never.
    QCOMPARE(map.value("status").toString(), QStringLiteral("offline"));
    QCOMPARE(map.value("lastSeen").toString(), QStringLiteral("Never"));
    // Nulls in the record stay null in the map rather than turning into empty strings or zero.
    QVERIFY(map.value("captureState").isNull());
    QVERIFY(map.value("captureDetail").isNull());
    QVERIFY(map.value("cpu").isNull());
    QVERIFY(map.value("ram").isNull());
    QVERIFY(map.value("displays").toList().isEmpty());
}

QTEST_GUILESS_MAIN(TestFleetEntry)
#include "tst_live_fleet_entry.moc"

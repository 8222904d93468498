/*
 * Checks the pure alerts functions on fixture fleets: alert synthesis and its fixed kind order,
 * how names are chosen and joined, the fleet health label and tone, the panel case, the counted
 * texts and the break toast texts. Each row is built with fixture::fleetOf, so machine "a" has id
 * "id-a" and employee "A"; that is how the expected bodies tell employee names from machine names.
 * No event loop or window is used.
 */
#include "fleet_fixture.h"
#include "live/console_alerts.h"

#include <QTest>

// The alert synthesis, the fleet health summary and the texts of the bell, the panel and the
// break toasts.
class TestConsoleAlerts : public QObject
{
    Q_OBJECT

private slots:
    void durationText_data();
    void durationText();
    void joinNames_data();
    void joinNames();
    void synthesis_data();
    void synthesis();
    void watchNames();
    void health_data();
    void health();
    void panel_data();
    void panel();
    void toastText_data();
    void toastText();
};

// Zero, negative and anything under 60 s read "under 1 min", even 59 s, which would round to a
// minute, so that check is on the raw seconds. Above it minutes round half up: 90 s is 1.5, so "2
// min"; 3570 s is 59.5, so 60 and "1 h"; 7169 s is about 119.48, so 119 and "1 h 59 min". Whole
// hours drop the minutes.
void TestConsoleAlerts::durationText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "under 1 min";
    QTest::newRow("59 s") << 59.0 << "under 1 min";
    QTest::newRow("negative") << -5.0 << "under 1 min";
    QTest::newRow("60 s") << 60.0 << "1 min";
    QTest::newRow("90 s rounds up") << 90.0 << "2 min";
    QTest::newRow("45 min") << 2700.0 << "45 min";
    QTest::newRow("3570 s is an hour") << 3570.0 << "1 h";
    QTest::newRow("5400 s") << 5400.0 << "1 h 30 min";
    QTest::newRow("2 h") << 7200.0 << "2 h";
    QTest::newRow("just under 2 h") << 7169.0 << "1 h 59 min";
}

void TestConsoleAlerts::durationText()
{
    QFETCH(double, seconds);
    QTEST(alerts::durationText(seconds), "text");
}

// Up to three names are listed in full; past three, the rest are only counted, so five names give
// "and 2 more".
void TestConsoleAlerts::joinNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QStringList{"A"} << "A";
    QTest::newRow("three") << QStringList{"A", "B", "C"} << "A, B, C";
    QTest::newRow("four") << QStringList{"A", "B", "C", "D"} << "A, B, C and 1 more";
    QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"} << "A, B, C and 2 more";
}

void TestConsoleAlerts::joinNames()
{
    QFETCH(QStringList, names);
    QTEST(alerts::joinNames(names), "text");
}

// Each row: the fleet, the live status, who is on break ("vm" or "vm!" for over), the locked
// and maintenance workstation ids, and the alerts as "kind|severity|title|body".
void TestConsoleAlerts::synthesis_data()
{
    QTest::addColumn<QStringList>("fleet");
    QTest::addColumn<QString>("liveStatus");
    QTest::addColumn<QStringList>("breaks");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("maintenance");
    QTest::addColumn<QStringList>("expected");

    // One empty list reused for every column a row leaves unset.
    const QStringList none;
    QTest::newRow("healthy fleet")
        << QStringList{"a", "b"} << "live" << none << none << none << none;
    // The body is the fleet's employee "A", not the list's own name, which synthesis sets to
    // "listed".
    QTest::newRow("one locked")
        << QStringList{"a"} << "live" << none << QStringList{"id-a"} << none
        << QStringList{"tamperLockout|error|1 machine is locked for a tamper violation|A"};
    QTest::newRow("two in maintenance")
        << QStringList{"a", "b"} << "live" << none << none << QStringList{"id-a", "id-b"}
        << QStringList{"maintenanceMode|warning|2 machines have protection suspended "
                       "(maintenance mode)|A, B"};
    // "b!" is over its break: it is listed under breakOverstay only and left out of the two on a
    // break, and the overstay alert comes first.
    QTest::newRow("breaks over and not")
        << QStringList{"a", "b", "c"} << "live" << QStringList{"a", "b!", "c"} << none << none
        << QStringList{"breakOverstay|warning|1 employee is over their break|B",
                       "breakActive|info|2 employees are on a break|A, C"};
    QTest::newRow("feed down")
        << QStringList{"a"} << "down" << none << none << none
        << QStringList{"liveStatusDown|error|Live status is not updating|Statuses on this page "
                       "are as of the last successful update, not now."};
    // Only "down" raises the feed alert.
    QTest::newRow("reconnecting is not down")
        << QStringList{"a"} << "reconnecting" << none << none << none << none;
    // Capture bodies name machines, not employees; the one detail given follows the names after a
    // dash.
    QTest::newRow("capture with detail")
        << QStringList{"a:connected:CaptureFailed", "b:connected:CaptureFailed:GPU lost"} << "live"
        << none << none << none
        << QStringList{QStringLiteral("captureFailed|error|Screen capture failed on 2 "
                                      "machines|a, b — GPU lost")};
    // The trailing colon sets an empty detail, and then no dash is added.
    QTest::newRow("capture without detail")
        << QStringList{"a:connected:CaptureFailed:"} << "live" << none << none << none
        << QStringList{"captureFailed|error|Screen capture failed on 1 machine|a"};
    // A machine in error whose capture failed is reported under captureFailed alone; b, with no
    // capture state, gets vmError.
    QTest::newRow("error with failed capture only once")
        << QStringList{"a:error:CaptureFailed", "b:error"} << "live" << none << none << none
        << QStringList{"captureFailed|error|Screen capture failed on 1 machine|a",
                       "vmError|error|1 machine is reporting an error|b"};
    // agentStopped counts as not reporting along with offline; five names join as three and "and 2
    // more".
    QTest::newRow("five not reporting")
        << QStringList{"a:offline", "b:agentStopped", "c:offline", "d:offline", "e:offline"}
        << "live" << none << none << none
        << QStringList{"vmSilent|warning|5 machines are not reporting|a, b, c and 2 more"};
    // The count words follow the number: "2 agents need" here, "1 agent needs" in the next row.
    QTest::newRow("updates") << QStringList{"a:updateRequired", "b:updateRequired"} << "live"
                             << none << none << none
                             << QStringList{"agentUpdate|warning|2 agents need updating|a, b"};
    QTest::newRow("one update") << QStringList{"a:updateRequired"} << "live" << none << none << none
                                << QStringList{"agentUpdate|warning|1 agent needs updating|a"};
    // The kind order is fixed whatever the fleet order: lockout, maintenance, overstay, break,
    // feed, capture, error, silent, update. a is both locked and due an update, so it appears in
    // two alerts.
    QTest::newRow("fixed order")
        << QStringList{"a:updateRequired",          "b:offline", "c:error",
                       "d:connected:CaptureFailed", "e",         "f"}
        << "down" << QStringList{"e", "f!"} << QStringList{"id-a"} << QStringList{"id-b"}
        << QStringList{"tamperLockout|error|1 machine is locked for a tamper violation|A",
                       "maintenanceMode|warning|1 machine has protection suspended (maintenance "
                       "mode)|B",
                       "breakOverstay|warning|1 employee is over their break|F",
                       "breakActive|info|1 employee is on a break|E",
                       "liveStatusDown|error|Live status is not updating|Statuses on this page "
                       "are as of the last successful update, not now.",
                       "captureFailed|error|Screen capture failed on 1 machine|d",
                       "vmError|error|1 machine is reporting an error|c",
                       "vmSilent|warning|1 machine is not reporting|b",
                       "agentUpdate|warning|1 agent needs updating|a"};
}

void TestConsoleAlerts::synthesis()
{
    QFETCH(QStringList, fleet);
    QFETCH(QString, liveStatus);
    QFETCH(QStringList, breaks);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, maintenance);
    QFETCH(QStringList, expected);

    const QList<FleetEntry> entries = fixture::fleetOf(fleet);
    alerts::Inputs inputs;
    // inputs.fleet points at entries, which must outlive the synthesize call.
    inputs.fleet = &entries;
    inputs.liveStatus = liveStatus;
    // A trailing "!" marks an overstay; the key is "id-" plus the name so it matches the fixture
    // ids.
    for (QString vm : breaks) {
        const bool over = vm.endsWith(QLatin1Char('!'));
        vm.remove(QLatin1Char('!'));
        inputs.breakSummary.insert(QStringLiteral("id-") + vm,
                                   QVariantMap{{"onBreak", true}, {"activeBreakIsOverstay", over}});
    }
    // Every lockout and maintenance item names "listed", so a "listed" body would mean the fleet's
    // name was passed over.
    for (const QString &id : locked)
        inputs.lockouts.append(QVariantMap{{"vmId", id}, {"employeeName", "listed"}});
    for (const QString &id : maintenance)
        inputs.maintenance.append(QVariantMap{{"vmId", id}, {"employeeName", "listed"}});

    QStringList actual;
    for (const alerts::Alert &alert : alerts::synthesize(inputs))
        actual.append(QStringList{alert.kind, alert.severity, alert.title, alert.body}.join('|'));
    QCOMPARE(actual, expected);
}

// A locked or maintenance workstation is named by its fleet entry's employee, else its machine
// name, else the list's employee name, else its id; one machine with several open violations
// counts once. A break summary that is not on break raises nothing.
void TestConsoleAlerts::watchNames()
{
    QList<FleetEntry> entries = fixture::fleetOf({"a", "b"});
    // b loses its employee, so its machine name "b" must be used.
    entries[1].employee.clear();
    alerts::Inputs inputs;
    inputs.fleet = &entries;
    // onBreak false raises nothing; the single alert below shows it.
    inputs.breakSummary.insert("id-a", QVariantMap{{"onBreak", false}});
    // Worked case: id-a appears twice but counts once; id-b has no employee and gives "b"; "gone"
    // is not in the fleet and gives its listed name; "nameless" has neither and falls back to its
    // id. Four machines, the fourth hidden in "and 1 more".
    inputs.lockouts = {QVariantMap{{"vmId", "id-a"}, {"employeeName", "x"}},
                       QVariantMap{{"vmId", "id-b"}, {"employeeName", "x"}},
                       QVariantMap{{"vmId", "gone"}, {"employeeName", "Listed Name"}},
                       QVariantMap{{"vmId", "nameless"}, {"employeeName", ""}},
                       QVariantMap{{"vmId", "id-a"}, {"employeeName", "x"}}};
    const QList<alerts::Alert> list = alerts::synthesize(inputs);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().title, QStringLiteral("4 machines are locked for a tamper violation"));
    QCOMPARE(list.first().body, QStringLiteral("A, b, Listed Name and 1 more"));
}

// Precedence: error, updateRequired or agentStopped give danger with their count, and offline
// alone does not; else any offline gives warning and outranks connecting; else connecting and
// reconnecting give warning; else "ok". An empty fleet is neutral.
void TestConsoleAlerts::health_data()
{
    QTest::addColumn<QStringList>("fleet");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::newRow("empty") << QStringList{} << "No VMs enrolled"
                           << "neutral";
    QTest::newRow("one needs attention")
        << QStringList{"a:agentStopped", "b:offline", "c"} << "1 needs attention"
        << "danger";
    QTest::newRow("two need attention")
        << QStringList{"a:error", "b:updateRequired"} << "2 need attention"
        << "danger";
    // b is connecting but not mentioned, since offline comes first.
    QTest::newRow("offline") << QStringList{"a:offline", "b:connecting"} << "1 offline"
                             << "warning";
    QTest::newRow("connecting") << QStringList{"a:connecting", "b:reconnecting", "c"}
                                << "2 connecting"
                                << "warning";
    QTest::newRow("one healthy") << QStringList{"a"} << "1 VM healthy"
                                 << "ok";
    QTest::newRow("all healthy") << QStringList{"a", "b", "c"} << "3 VMs healthy"
                                 << "ok";
}

void TestConsoleAlerts::health()
{
    QFETCH(QStringList, fleet);
    const alerts::Health health = alerts::fleetHealth(fixture::fleetOf(fleet));
    QTEST(health.label, "label");
    QTEST(health.tone, "tone");
}

// A load error wins even while loading; loading shows "checking" only with no known machines, so
// reloading a known fleet keeps answering from it.
void TestConsoleAlerts::panel_data()
{
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("fleet");
    QTest::addColumn<int>("alertCount");
    QTest::addColumn<QString>("panelCase");
    QTest::newRow("load error wins") << true << true << 0 << 2 << "loadError";
    QTest::newRow("loading an empty fleet") << false << true << 0 << 0 << "checking";
    QTest::newRow("reloading a known fleet") << false << true << 3 << 0 << "nothingToReport";
    QTest::newRow("loaded and empty") << false << false << 0 << 0 << "nothingToReport";
    QTest::newRow("alerts") << false << false << 3 << 1 << "alerts";
}

void TestConsoleAlerts::panel()
{
    QFETCH(bool, failed);
    QFETCH(bool, loading);
    QFETCH(int, fleet);
    QFETCH(int, alertCount);
    // panelCaseName gives the same names the panel takes as its panelCase property.
    QTEST(alerts::panelCaseName(alerts::panelCase(failed, loading, fleet, alertCount)),
          "panelCase");
    // These fixed checks run on every row; bellHint(0) is a plain label with no count.
    QCOMPARE(alerts::checkedText(0), QStringLiteral("0 machines checked · no one on break."));
    QCOMPARE(alerts::checkedText(1), QStringLiteral("1 machine checked · no one on break."));
    QCOMPARE(alerts::bellHint(0), QStringLiteral("Notifications"));
    QCOMPARE(alerts::bellHint(1), QStringLiteral("1 notification"));
    QCOMPARE(alerts::bellHint(4), QStringLiteral("4 notifications"));
}

// Durations follow durationText: 900 s is "15 min", 5400 s "1 h 30 min". The short planned row
// shows the text is dropped in as is, giving "a under 1 min".
void TestConsoleAlerts::toastText_data()
{
    QTest::addColumn<QVariantMap>("event");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::newRow("started") << QVariantMap{{"kind", "Started"},
                                            {"who", "Dana Ruiz"},
                                            {"plannedDurationSeconds", 900}}
                             << "Break started"
                             << "Dana Ruiz started a 15 min break";
    QTest::newRow("overstay") << QVariantMap{{"kind", "Overstay"},
                                             {"who", "Dana Ruiz"},
                                             {"plannedDurationSeconds", 1800},
                                             {"elapsedSeconds", 5400}}
                              << "Break running over"
                              << QStringLiteral("Dana Ruiz — on break 1 h 30 min (planned 30 min)");
    QTest::newRow("short planned")
        << QVariantMap{{"kind", "Started"}, {"who", "A"}, {"plannedDurationSeconds", 30}}
        << "Break started"
        << "A started a under 1 min break";
    // Ended has no toast; the empty title and body mark that.
    QTest::newRow("ended raises none") << QVariantMap{{"kind", "Ended"}, {"who", "A"}} << ""
                                       << "";
}

void TestConsoleAlerts::toastText()
{
    QFETCH(QVariantMap, event);
    QFETCH(QString, title);
    const std::optional<alerts::ToastText> text = alerts::breakToastText(event);
    // An empty expected title means breakToastText must return no value.
    QCOMPARE(text.has_value(), !title.isEmpty());
    if (!text)
        return;
    QCOMPARE(text->title, title);
    QTEST(text->body, "body");
    // The toast's kind is the event's kind.
    QCOMPARE(text->kind, event.value("kind").toString());
}

// No GUI application is needed for these pure functions.
QTEST_GUILESS_MAIN(TestConsoleAlerts)
#include "tst_console_alerts.moc"

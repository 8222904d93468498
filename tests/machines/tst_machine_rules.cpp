/*
 * Table-driven QtTest cases for the pure rule functions behind the machine list and the
 * registration form: address and field validation, search matching, gauge thresholds, display
 * strings, department and figure totals, break summaries and view-button state. QtTest runs each
 * x_data slot first to build named rows, then calls slot x once per row. That slot reads the
 * columns back with QFETCH and compares the rule's output with the row. The same filled-in fleet
 * entry from searchable() feeds both search tests, and the whole run needs no window.
 */
#include "../live/fleet_fixture.h"
#include "machines/machine_list_rules.h"
#include "machines/registration_rules.h"

#include <QTest>

using namespace machines;

namespace {

// Builds one entry whose searched fields each hold distinct text, so every search row can be tied
// to exactly one field. The address mixes upper and lower case so the rows can tell a case-folding
// compare from an exact one.
FleetEntry searchable()
{
    FleetEntry e = fixture::entry(QStringLiteral("WS-Alpha"));
    e.employee = QStringLiteral("Dana Ruiz");
    e.dept = QStringLiteral("Engineering");
    e.vmId = QStringLiteral("VM-0042");
    e.os = QStringLiteral("Windows 11 Pro");
    e.ip = QStringLiteral("100.64.Ab.7"); // letters only to show how case is compared
    // The e-mail holds the dash placeholder, and employeeSearch expects a search for that dash to
    // match, so the e-mail field is searched there.
    e.email = QStringLiteral("—");
    return e;
}

} // namespace

// QtTest pairs each x_data slot with x and runs x once per row. texts and departmentsAndFigures
// have no table and run once.
class TestMachineRules : public QObject
{
    Q_OBJECT

private slots:
    void tailscaleAddress_data();
    void tailscaleAddress();
    void fieldChecks_data();
    void fieldChecks();
    void vmSearch_data();
    void vmSearch();
    void employeeSearch_data();
    void employeeSearch();
    void gauges_data();
    void gauges();
    void texts();
    void departmentsAndFigures();
    void breakToday_data();
    void breakToday();
    void viewAction_data();
    void viewAction();
};

// Valid addresses lie inside the range named in the error text: first part 100, second 64 to 127,
// third and fourth 0 to 255. Each boundary row sits one step inside or outside that range. The
// malformed rows cover part counts, signs, leading zeros, stray characters and non-ASCII digits.
void TestMachineRules::tailscaleAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lowest") << "100.64.0.1" << true;
    QTest::newRow("highest") << "100.127.255.255" << true;
    QTest::newRow("range start") << "100.64.0.0" << true;
    // Only surrounding whitespace is dropped; the "space inside" row below must still fail.
    QTest::newRow("spaces around are trimmed") << " 100.64.0.1 " << true;
    QTest::newRow("second below 64") << "100.63.0.1" << false;
    QTest::newRow("just below the range") << "100.63.255.255" << false;
    QTest::newRow("second above 127") << "100.128.0.1" << false;
    QTest::newRow("first not 100") << "101.64.0.1" << false;
    QTest::newRow("three parts") << "100.64.0" << false;
    QTest::newRow("five parts") << "100.64.0.1.2" << false;
    QTest::newRow("letters after digits") << "100.64.0.01x" << false;
    QTest::newRow("sign") << "100.64.0.-1" << false;
    QTest::newRow("plus sign") << "100.64.+1.1" << false;
    QTest::newRow("above 255") << "100.64.0.256" << false;
    QTest::newRow("empty part") << "100.64..1" << false;
    QTest::newRow("space inside") << "100.64. 0.1" << false;
    // "064" has an in-range value, but the row expects it rejected, so a part may not carry
    // leading zeros. A lone "0", as in "range start", is accepted.
    QTest::newRow("leading zero") << "100.064.0.1" << false;
    QTest::newRow("four digits") << "100.64.0.0001" << false;
    QTest::newRow("trailing dot") << "100.64.0.1." << false;
    // The Arabic-Indic digit is a Unicode digit, yet the row expects a failure, so only ASCII
    // digits count.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("100.64.0.\u0661") << false;
    QTest::newRow("empty") << "" << false;
}

void TestMachineRules::tailscaleAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(registration::isTailscaleAddress(address), valid);
    const QString expected =
        valid ? QString()
        : address.trimmed().isEmpty()
            ? QStringLiteral("Tailscale IP is required")
            : QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)");
    QCOMPARE(registration::addressError(address), expected);
}

// The field column picks which validator the test slot calls, and an empty error column means the
// value is accepted. Length limits apply after trimming: two spaces, 100 letters and a space pass,
// while 101 letters fail.
void TestMachineRules::fieldChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    const QString longName(101, QLatin1Char('n'));
    QTest::newRow("name") << "employee"
                          << "Jane Smith"
                          << "";
    QTest::newRow("blank name") << "employee"
                                << "   "
                                << "Employee name is required";
    QTest::newRow("name of 100 after trimming")
        << "employee" << QStringLiteral("  ") + QString(100, QLatin1Char('n')) + QStringLiteral(" ")
        << "";
    QTest::newRow("name of 101") << "employee" << longName
                                 << "Employee name must be at most 100 characters";
    QTest::newRow("email") << "email"
                           << "jane@company.com"
                           << "";
    // Only the at sign is exercised. A blank e-mail gets the same message as a malformed one, not
    // a separate "required" message.
    QTest::newRow("email without at sign") << "email"
                                           << "jane.company.com"
                                           << "Valid email is required";
    QTest::newRow("blank email") << "email"
                                 << " "
                                 << "Valid email is required";
    QTest::newRow("vm") << "vm"
                        << "Engineering-WorkStation-01"
                        << "";
    QTest::newRow("blank vm") << "vm"
                              << "\t"
                              << "VM name is required";
    QTest::newRow("vm of 65") << "vm" << QString(65, QLatin1Char('v'))
                              << "VM name must be at most 64 characters";
    QTest::newRow("agent") << "agent"
                           << "2.4.1"
                           << "";
    // Unlike the other fields, an empty agent version yields no error.
    QTest::newRow("blank agent") << "agent"
                                 << ""
                                 << "";
    QTest::newRow("agent of 33") << "agent" << QString(33, QLatin1Char('1'))
                                 << "Agent version must be at most 32 characters";
}

// Any field name other than the three tested falls through to agentVersionError, so a misspelt
// field in the data silently tests the agent rule.
void TestMachineRules::fieldChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QString got;
    if (field == u"employee")
        got = registration::employeeNameError(value);
    else if (field == u"email")
        got = registration::emailError(value);
    else if (field == u"vm")
        got = registration::vmNameError(value);
    else
        got = registration::agentVersionError(value);
    QCOMPARE(got, error);
}

// An empty or blank search matches everything. Other text is trimmed and then compared without
// regard to case against employee, machine, department, VM code and OS. The address is compared
// exactly: "64.Ab" matches but "64.ab" does not.
void TestMachineRules::vmSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("match");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("blanks only") << "   " << true;
    QTest::newRow("employee, other case") << "dana" << true;
    QTest::newRow("machine, other case") << "ws-alpha" << true;
    QTest::newRow("department") << "ENGINEER" << true;
    QTest::newRow("vm code") << "vm-0042" << true;
    QTest::newRow("operating system") << "windows 11" << true;
    QTest::newRow("trimmed") << "  Ruiz  " << true;
    QTest::newRow("address as typed") << "64.Ab" << true;
    QTest::newRow("address in another case") << "64.ab" << false;
    QTest::newRow("no field") << "linux" << false;
}

void TestMachineRules::vmSearch()
{
    QFETCH(QString, search);
    QFETCH(bool, match);
    QCOMPARE(matchesVmSearch(searchable(), search), match);
}

// This search covers fewer fields than the VM search: employee, department, machine name and
// e-mail, but not the VM code or the address.
void TestMachineRules::employeeSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("match");
    QTest::newRow("employee") << "DANA" << true;
    QTest::newRow("department") << "engineering" << true;
    QTest::newRow("machine") << "ws-alpha" << true;
    QTest::newRow("e-mail placeholder") << "—" << true;
    QTest::newRow("vm code is not searched here") << "vm-0042" << false;
    QTest::newRow("address is not searched here") << "100.64" << false;
}

void TestMachineRules::employeeSearch()
{
    QFETCH(QString, search);
    QFETCH(bool, match);
    QCOMPARE(matchesEmployeeSearch(searchable(), search), match);
}

// An invalid QVariant means no reading, shown as a dash with a neutral tone. From the rows, CPU is
// Normal up to 60, Moderate from 61 to 80 and High above 80. RAM is Normal at 70, Moderate from 75
// to 85 and High at 86. The shown text is a whole percent: 80.6 reads "81%".
void TestMachineRules::gauges_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("tone");
    QTest::newRow("cpu not reported") << "cpu" << QVariant() << "—"
                                      << "Not reported"
                                      << "neutral";
    QTest::newRow("cpu 60 is normal") << "cpu" << QVariant(60.0) << "60%"
                                      << "Normal"
                                      << "primary";
    QTest::newRow("cpu 61 moderate") << "cpu" << QVariant(61.0) << "61%"
                                     << "Moderate"
                                     << "warning";
    QTest::newRow("cpu 80 moderate") << "cpu" << QVariant(80.0) << "80%"
                                     << "Moderate"
                                     << "warning";
    QTest::newRow("cpu 80.6 high") << "cpu" << QVariant(80.6) << "81%"
                                   << "High"
                                   << "danger";
    QTest::newRow("ram 70 normal") << "ram" << QVariant(70.0) << "70%"
                                   << "Normal"
                                   << "primary";
    QTest::newRow("ram 75 moderate") << "ram" << QVariant(75.0) << "75%"
                                     << "Moderate"
                                     << "warning";
    QTest::newRow("ram 85 moderate") << "ram" << QVariant(85.0) << "85%"
                                     << "Moderate"
                                     << "warning";
    QTest::newRow("ram 86 high") << "ram" << QVariant(86.0) << "86%"
                                 << "High"
                                 << "danger";
}

// The QVariant becomes an optional so the "not reported" row calls the gauge with nullopt. Any
// kind other than "cpu" goes to ramGauge. The netTone checks do not depend on the row and repeat
// on every row.
void TestMachineRules::gauges()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, verdict);
    QFETCH(QString, tone);
    const std::optional<double> v =
        value.isValid() ? std::optional(value.toDouble()) : std::nullopt;
    const fleet::LoadGauge g = kind == u"cpu" ? cpuGauge(v) : ramGauge(v);
    QCOMPARE(g.text, text);
    QCOMPARE(g.verdict, verdict);
    QCOMPARE(g.tone, tone);
    QCOMPARE(netTone(QStringLiteral("Excellent")), QStringLiteral("success"));
    QCOMPARE(netTone(QStringLiteral("Good")), QStringLiteral("primary"));
    QCOMPARE(netTone(QStringLiteral("—")), QStringLiteral("neutral"));
}

// resultCountText returns an empty string once the query is blank after trimming, whatever the
// count. The singular form appears only for 1, so 0 reads "0 results".
void TestMachineRules::texts()
{
    QCOMPARE(resultCountText(3, QStringLiteral("ab")), QStringLiteral("— 3 results"));
    QCOMPARE(resultCountText(1, QStringLiteral("ab")), QStringLiteral("— 1 result"));
    QCOMPARE(resultCountText(0, QStringLiteral("ab")), QStringLiteral("— 0 results"));
    QCOMPARE(resultCountText(5, QStringLiteral("  ")), QString());
    QCOMPARE(vmFooter(3, 10), QStringLiteral("Showing 3 of 10 virtual machines"));
    QCOMPARE(employeeFooter(0, 4), QStringLiteral("Showing 0 of 4 employees"));
    QCOMPARE(employeeSubtitle(10, 7), QStringLiteral("10 employees · 7 VMs connected"));
    QCOMPARE(
        deleteSubject(QStringLiteral("WS-1"), QStringLiteral("VM-0001"), QStringLiteral("Dana")),
        QStringLiteral("WS-1 · VM-0001 · Dana"));
    // A blank employee part is dropped together with its separator.
    QCOMPARE(deleteSubject(QStringLiteral("WS-1"), QStringLiteral("VM-0001"), QStringLiteral(" ")),
             QStringLiteral("WS-1 · VM-0001"));
    // The chip list holds eight entries: "All VMs" with the primary tone first, then seven
    // statuses in a fixed order.
    const QVariantList chips = statusChips();
    QCOMPARE(chips.size(), 8);
    QCOMPARE(chips.first().toMap().value("text").toString(), QStringLiteral("All VMs"));
    QCOMPARE(chips.first().toMap().value("tone").toString(), QStringLiteral("primary"));
    QStringList labels;
    for (const QVariant &chip : chips.mid(1))
        labels << chip.toMap().value("text").toString();
    QCOMPARE(labels, (QStringList{"Connected", "Connecting", "Reconnecting", "Offline",
                                  "Agent Stopped", "Update Required", "Error"}));
    QCOMPARE(registration::vmNamePlaceholder(QStringLiteral("QA")),
             QStringLiteral("QA-WorkStation-XX"));
}

// Six entries, with statuses taken from the ":status" suffix. Entries a and d have no suffix and
// are the two counted online. Entries b and e make the two offline, and c (connecting) and f
// (error) count as neither.
void TestMachineRules::departmentsAndFigures()
{
    QList<FleetEntry> fleet =
        fixture::fleetOf({"a", "b:offline", "c:connecting", "d", "e:offline", "f:error"});
    const QStringList depts{"Sales", "Design", "Sales", "", "Design", "Legal"};
    for (int i = 0; i < fleet.size(); ++i)
        fleet[i].dept = depts.at(i);
    // Departments come back sorted and distinct, and the empty one is left out.
    QCOMPARE(departmentsOf(fleet), (QStringList{"Design", "Legal", "Sales"}));

    // Summaries are keyed by "id-" plus the entry name. Only id-a and id-f are on break and
    // present in the fleet, which gives 2; an overstay still counts as a break. The id-gone entry
    // is ignored, and id-b is not on break.
    const QVariantMap breaks{
        {"id-a", QVariantMap{{"onBreak", true}}},
        {"id-b", QVariantMap{{"onBreak", false}, {"totalBreakSeconds", 600}}},
        {"id-f", QVariantMap{{"onBreak", true}, {"activeBreakIsOverstay", true}}},
        {"id-gone", QVariantMap{{"onBreak", true}}}, // not in the fleet
    };
    EmployeeFigures expected;
    expected.workstations = 6;
    expected.online = 2;
    expected.onBreak = 2;
    expected.offline = 2;
    expected.departments = 3; // without "All"
    QCOMPARE(employeeFigures(fleet, breaks), expected);
    // An empty fleet with no summaries must equal a default-constructed EmployeeFigures.
    QCOMPARE(employeeFigures({}, {}), EmployeeFigures{});
}

// A missing or zero total reads "None", and under 60 s reads "under 1 min". 1530 s is 25.5 minutes
// and is shown as "26 min"; 5400 s reads "1 h 30 min". A badge appears only while onBreak is set:
// "On break" with the warning tone, or "Over break" with danger on an overstay. The text still
// comes from the total, so an overstay with 0 s reads "None".
void TestMachineRules::breakToday_data()
{
    QTest::addColumn<QVariantMap>("summary");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("tone");
    QTest::newRow("no summary") << QVariantMap{} << "None"
                                << ""
                                << "";
    QTest::newRow("zero") << QVariantMap{{"totalBreakSeconds", 0}} << "None"
                          << ""
                          << "";
    QTest::newRow("under a minute") << QVariantMap{{"totalBreakSeconds", 45}} << "under 1 min"
                                    << ""
                                    << "";
    QTest::newRow("minutes") << QVariantMap{{"totalBreakSeconds", 1530}} << "26 min"
                             << ""
                             << "";
    QTest::newRow("on break") << QVariantMap{{"totalBreakSeconds", 5400}, {"onBreak", true}}
                              << "1 h 30 min"
                              << "On break"
                              << "warning";
    QTest::newRow("over break") << QVariantMap{{"totalBreakSeconds", 0},
                                               {"onBreak", true},
                                               {"activeBreakIsOverstay", true}}
                                << "None"
                                << "Over break"
                                << "danger";
}

void TestMachineRules::breakToday()
{
    QFETCH(QVariantMap, summary);
    QFETCH(QString, text);
    QFETCH(QString, badge);
    QFETCH(QString, tone);
    const BreakToday today = machines::breakToday(summary);
    QCOMPARE(today.text, text);
    QCOMPARE(today.badge, badge);
    QCOMPARE(today.badgeTone, tone);
}

// Only "connected" enables the button. "connecting" keeps it disabled, sets the connecting flag
// and replaces the text. Every other status keeps the given label and builds its hint from the raw
// status string, as in "VM is agentStopped".
void TestMachineRules::viewAction_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("connected") << "connected" << true << false << "View"
                               << "Open live stream";
    QTest::newRow("connecting") << "connecting" << false << true << "Connecting"
                                << "VM is connecting";
    QTest::newRow("offline") << "offline" << false << false << "View"
                             << "VM is offline";
    QTest::newRow("agent stopped") << "agentStopped" << false << false << "View"
                                   << "VM is agentStopped";
}

// The label passed in is the text used whenever the status is not connecting.
void TestMachineRules::viewAction()
{
    QFETCH(QString, status);
    QFETCH(bool, enabled);
    QFETCH(bool, connecting);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    const ViewAction action = machines::viewAction(status, QStringLiteral("View"));
    QCOMPARE(action.enabled, enabled);
    QCOMPARE(action.connecting, connecting);
    QCOMPARE(action.text, text);
    QCOMPARE(action.hint, hint);
}

// The rules need no window, so the test's main uses a non-GUI application. The .moc include
// supplies the meta-object for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestMachineRules)
#include "tst_machine_rules.moc"

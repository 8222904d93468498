/*
 * Checks the dashboard functions on fixture fleets and plain values: the summary figures, the
 * footnotes and composed texts, search matching, the greeting and date line, the insight list, the
 * status chip, the uptime trend, escaping in the no-results text and each card's face. Most cases
 * are data-driven: a row names a fleet in fixture form and the expected text or tone, and the slot
 * builds entries with fixture::fleetOf and compares. Texts that carry counts are checked at zero,
 * one and many to pin the singular and plural forms.
 */
#include "fleet_fixture.h"
#include "live/dashboard_rules.h"

#include <QTest>

// The dashboard's figures, texts, search and fleet insights.
class TestDashboardRules : public QObject
{
    Q_OBJECT

private slots:
    void hoursMinutes_data();
    void hoursMinutes();
    void figures_data();
    void figures();
    void focus();
    void texts();
    void search_data();
    void search();
    void greeting_data();
    void greeting();
    void dateWithoutYear_data();
    void dateWithoutYear();
    void dateLineInTheLocalesOwnOrder();
    void insights_data();
    void insights();
    void chip_data();
    void chip();
    void uptimeTrend_data();
    void uptimeTrend();
    void composedTexts();
    void noResultsEscapesTheSearch_data();
    void noResultsEscapesTheSearch();
    void cardFace_data();
    void cardFace();
};

void TestDashboardRules::hoursMinutes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("29 s") << 29.0 << "0h 0m";
    QTest::newRow("30 s rounds up") << 30.0 << "0h 1m";
    QTest::newRow("3 h 5 min") << 11100.0 << "3h 5m";
    QTest::newRow("3 h 59 min 40 s") << 14380.0 << "4h 0m";
    QTest::newRow("over a day") << 100000.0 << "27h 47m";
    QTest::newRow("nothing") << 0.0 << "0h 0m";
}

void TestDashboardRules::hoursMinutes()
{
    QFETCH(double, seconds);
    QTEST(dashboard::hoursMinutesText(seconds), "text");
}

// connected counts only "connected"; attention counts error, agentStopped and updateRequired;
// connecting counts connecting and reconnecting; offline is in none of them.
void TestDashboardRules::figures_data()
{
    QTest::addColumn<QStringList>("fleet");
    QTest::addColumn<int>("connected");
    QTest::addColumn<double>("uptime");
    QTest::addColumn<int>("attention");
    QTest::addColumn<int>("connecting");
    QTest::newRow("empty") << QStringList{} << 0 << 0.0 << 0 << 0;
    // uptime is connected over total as a percent with one decimal: 2 of 3 gives 66.7.
    QTest::newRow("two of three") << QStringList{"a", "b", "c:offline"} << 2 << 66.7 << 0 << 0;
    QTest::newRow("one of three") << QStringList{"a", "b:error", "c:reconnecting"} << 1 << 33.3 << 1
                                  << 1;
    // Worked case: only a is connected, 1 of 8 is 12.5; c and d need attention; b is connecting;
    // the four offline machines count nowhere.
    QTest::newRow("one of eight")
        << QStringList{"a",         "b:connecting", "c:agentStopped", "d:updateRequired",
                       "e:offline", "f:offline",    "g:offline",      "h:offline"}
        << 1 << 12.5 << 2 << 1;
}

void TestDashboardRules::figures()
{
    QFETCH(QStringList, fleet);
    const dashboard::Figures f = dashboard::figuresOf(fixture::fleetOf(fleet));
    QCOMPARE(f.total, fleet.size());
    // QTEST on a double uses Qt's fuzzy compare, so uptime must already be rounded to one decimal
    // to equal 66.7.
    QTEST(int(f.connected), "connected");
    QTEST(f.uptime, "uptime");
    QTEST(int(f.attentionRows.size()), "attention");
    QTEST(int(f.connecting), "connecting");
}

// People are the distinct non-empty employee names; focus is rounded to a whole percent.
void TestDashboardRules::focus()
{
    QList<FleetEntry> entries = fixture::fleetOf({"a", "b", "c", "d"});
    // b shares a's employee and c has none, so the people are A and D: 2.
    entries[1].employee = entries[0].employee;
    entries[2].employee.clear();
    QCOMPARE(dashboard::figuresOf(entries).people, 2);

    // focusOf gives the first over the second as a whole percent: 2 over 3 is 66.7, so 67; a zero
    // second value gives 0.
    QCOMPARE(dashboard::focusOf(0, 0), 0);
    QCOMPARE(dashboard::focusOf(2, 3), 67);
    QCOMPARE(dashboard::focusOf(3600, 3600), 100);
}

void TestDashboardRules::texts()
{
    // The noun is plural at zero as well as above one.
    QCOMPARE(dashboard::peopleFootnote(1), QStringLiteral("1 person monitored"));
    QCOMPARE(dashboard::peopleFootnote(0), QStringLiteral("0 people monitored"));
    // The first count is attention, the second connecting; any attention hides the connecting
    // count.
    QCOMPARE(dashboard::attentionFootnote(2, 1), QStringLiteral("error / stopped / update"));
    QCOMPARE(dashboard::attentionFootnote(0, 3), QStringLiteral("3 still connecting"));
    QCOMPARE(dashboard::attentionFootnote(0, 0), QStringLiteral("All healthy"));
    QCOMPARE(dashboard::attentionEmptyText(0),
             QStringLiteral("All systems healthy — nothing needs review."));
    QCOMPARE(dashboard::attentionEmptyText(1),
             QStringLiteral("Nothing needs review — but 1 machine is still connecting."));
    QCOMPARE(dashboard::attentionEmptyText(2),
             QStringLiteral("Nothing needs review — but 2 machines are still connecting."));
    // The search is quoted exactly as given, outer spaces kept.
    QCOMPARE(dashboard::resultsText(1, "ab"), QStringLiteral(" — 1 result for “ab”"));
    QCOMPARE(dashboard::resultsText(0, " Zed "), QStringLiteral(" — 0 results for “ Zed ”"));
}

// Search is trimmed and case-insensitive; a blank search matches everything; employee, machine
// name, department, vmId and address match by substring, the operating system never.
void TestDashboardRules::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("matches");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blank") << "   " << true;
    QTest::newRow("employee, any case") << "  dana " << true;
    QTest::newRow("machine") << "WS-04" << true;
    QTest::newRow("department") << "engineer" << true;
    QTest::newRow("code") << "vm-9" << true;
    QTest::newRow("address") << "100.64.1" << true;
    QTest::newRow("operating system is not searched") << "windows" << false;
    QTest::newRow("nothing") << "zzz" << false;
}

void TestDashboardRules::search()
{
    // Each field holds a value the other fields lack, so each row points at one field.
    FleetEntry e = fixture::entry("ws-04");
    e.employee = QStringLiteral("Dana Ruiz");
    e.dept = QStringLiteral("Engineering");
    e.vmId = QStringLiteral("VM-9");
    e.ip = QStringLiteral("100.64.1.7");
    e.os = QStringLiteral("Windows 11");
    QFETCH(QString, search);
    QTEST(dashboard::matchesSearch(e, search), "matches");
}

// greetingName takes the first word after any leading spaces; an empty or blank name gives
// "there".
void TestDashboardRules::greeting_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("name");
    QTest::newRow("two words") << "Dana Ruiz"
                               << "Dana";
    QTest::newRow("leading spaces") << "   Dana Ruiz"
                                    << "Dana";
    QTest::newRow("empty") << ""
                           << "there";
    QTest::newRow("blank") << "  "
                           << "there";
}

void TestDashboardRules::greeting()
{
    QFETCH(QString, displayName);
    QTEST(dashboard::greetingName(displayName), "name");
}

// withoutYear drops the year field together with the separator or quoted word bound to it: ",
// yyyy" and " 'de' yyyy" go from the end, "yyyy. " and the year with its mark from the start, and
// a quoted mark after the year goes with it. A format without a year comes back unchanged.
void TestDashboardRules::dateWithoutYear_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("year last") << "dddd, MMMM d, yyyy"
                               << "dddd, MMMM d";
    QTest::newRow("day first") << "dddd, d. MMMM yyyy"
                               << "dddd, d. MMMM";
    QTest::newRow("year first with its mark")
        << QString::fromUtf8("yyyy年M月d日dddd") << QString::fromUtf8("M月d日dddd");
    QTest::newRow("year first, then a full stop") << "yyyy. MMMM d., dddd"
                                                  << "MMMM d., dddd";
    QTest::newRow("quoted word before the year") << "dddd, d 'de' MMMM 'de' yyyy"
                                                 << "dddd, d 'de' MMMM";
    QTest::newRow("quoted mark after the year")
        << QString::fromUtf8("dddd, d MMMM yyyy 'г'.") << "dddd, d MMMM";
    QTest::newRow("no year") << "dddd d MMMM"
                             << "dddd d MMMM";
}

void TestDashboardRules::dateWithoutYear()
{
    QFETCH(QString, format);
    QTEST(dashboard::withoutYear(format), "expected");
}

// Three locales are compared whole; the others only have to drop the year and keep the day, since
// their month and weekday names are their own.
void TestDashboardRules::dateLineInTheLocalesOwnOrder()
{
    const QDate day(2026, 12, 16);
    const QString tail = QStringLiteral(" · Here's how your estate is doing.");
    QCOMPARE(dashboard::dateLine(day, QLocale(QLocale::English, QLocale::UnitedStates)),
             QStringLiteral("Wednesday, December 16") + tail);
    QCOMPARE(dashboard::dateLine(day, QLocale(QLocale::English, QLocale::UnitedKingdom)),
             QStringLiteral("Wednesday, 16 December") + tail);
    QCOMPARE(dashboard::dateLine(day, QLocale(QLocale::German, QLocale::Germany)),
             QStringLiteral("Mittwoch, 16. Dezember") + tail);
    // QLocale(language) picks that language's default country.
    for (const QLocale::Language language :
         {QLocale::Japanese, QLocale::Russian, QLocale::Spanish, QLocale::Hungarian,
          QLocale::Chinese, QLocale::French, QLocale::Korean}) {
        const QString line = dashboard::dateLine(day, QLocale(language));
        QVERIFY2(!line.contains(QLatin1String("2026")), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("16")), qPrintable(line));
    }
}

// Insight order: the connected line, then offline, error, stopped, update, reconnecting and
// connecting lines where their counts are not zero, then the two fixed lines, then the all-clear
// line, stopping at six. "VM" or "VMs" follows the total and "is" or "are" the connected count, as
// in "0 of 1 VM are".
void TestDashboardRules::insights_data()
{
    const QString tickets = QStringLiteral(
        "All active stream connections are authorized via short-lived, server-issued tickets "
        "(fail-closed).");
    const QString consent = QStringLiteral(
        "Two-way audio and remote control run only with owner policy AND the employee's "
        "revocable consent; webcam, clipboard, and file transfer are absent.");
    QTest::addColumn<QStringList>("fleet");
    QTest::addColumn<QStringList>("expected"); // "tone|text"

    // An empty fleet gets a warning and the two fixed lines, without the all-clear line.
    QTest::newRow("empty fleet") << QStringList{}
                                 << QStringList{"warning|No VMs are registered yet.",
                                                "success|" + tickets, "success|" + consent};
    QTest::newRow("one of one") << QStringList{"a"}
                                << QStringList{
                                       "success|1 of 1 VM is currently connected and available.",
                                       "success|" + tickets, "success|" + consent,
                                       "success|No system alerts require administrator review."};
    QTest::newRow("none connected")
        << QStringList{"a:offline"}
        << QStringList{"warning|0 of 1 VM are currently connected and available.",
                       "warning|1 VM offline (a).", "success|" + tickets, "success|" + consent};
    // Offline lines name two machines, then "…".
    QTest::newRow("offline names")
        << QStringList{"a", "b:offline", "c:offline", "d:offline", "e"}
        << QStringList{"success|2 of 5 VMs are currently connected and available.",
                       QStringLiteral("warning|3 VMs offline (b, c, …)."), "success|" + tickets,
                       "success|" + consent};
    // Six problem lines fill the list, so the fixed lines are cut.
    QTest::newRow("six at most") << QStringList{"a:offline",      "b:error",
                                                "c:agentStopped", "d:updateRequired",
                                                "e:reconnecting", "f:connecting"}
                                 << QStringList{
                                        "warning|0 of 6 VMs are currently connected and available.",
                                        "warning|1 VM offline (a).",
                                        "danger|1 VM reporting an agent error and needs review.",
                                        "danger|1 VM has a stopped monitoring agent.",
                                        "warning|1 VM needs an agent update.",
                                        "warning|1 VM currently reconnecting."};
    // Plural counts switch the verb ("need review", "have a stopped"), and the connecting line
    // names its machines.
    QTest::newRow("plurals and connecting names")
        << QStringList{"a:error",        "b:error",      "c:agentStopped",
                       "d:agentStopped", "e:connecting", "f:connecting"}
        << QStringList{"warning|0 of 6 VMs are currently connected and available.",
                       "danger|2 VMs reporting an agent error and need review.",
                       "danger|2 VMs have a stopped monitoring agent.",
                       "warning|2 VMs still connecting and not yet available (e, f).",
                       "success|" + tickets,
                       "success|" + consent};
}

void TestDashboardRules::insights()
{
    QFETCH(QStringList, fleet);
    QStringList actual;
    for (const dashboard::Insight &insight : dashboard::fleetInsights(fixture::fleetOf(fleet))) {
        // Every insight must carry a mark; its value is not compared.
        QVERIFY(!insight.mark.isEmpty());
        actual.append(insight.tone + QLatin1Char('|') + insight.text);
    }
    QTEST(actual, "expected");
}

// Need-review counts error and updateRequired but not offline, so error plus offline gives "1 VM
// needs review" in danger; offline beside a healthy machine gives warning; a healthy fleet gives
// success.
void TestDashboardRules::chip_data()
{
    QTest::addColumn<QStringList>("fleet");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tone");
    QTest::newRow("empty") << QStringList{} << "Nothing enrolled"
                           << "neutral";
    QTest::newRow("one needs review") << QStringList{"a:error", "b:offline"} << "1 VM needs review"
                                      << "danger";
    QTest::newRow("two need review")
        << QStringList{"a:error", "b:updateRequired"} << "2 VMs need review"
        << "danger";
    QTest::newRow("healthy") << QStringList{"a"} << "All systems operational"
                             << "success";
    QTest::newRow("offline") << QStringList{"a", "b:offline"} << "1 offline"
                             << "warning";
}

void TestDashboardRules::chip()
{
    QFETCH(QStringList, fleet);
    const dashboard::Chip chip = dashboard::intelligenceChip(fixture::fleetOf(fleet));
    QTEST(chip.text, "text");
    QTEST(chip.tone, "tone");
}

// The text has one decimal and a percent sign; 60.0 is the lowest "up" value and 59.9 is "down".
// An empty fleet has no text and reads "down".
void TestDashboardRules::uptimeTrend_data()
{
    QTest::addColumn<double>("uptime");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("direction");
    QTest::newRow("empty fleet: no trend") << 0.0 << 0 << ""
                                           << "down";
    QTest::newRow("all down") << 0.0 << 4 << "0.0%"
                              << "down";
    QTest::newRow("just under the line") << 59.9 << 10 << "59.9%"
                                         << "down";
    QTest::newRow("on the line") << 60.0 << 5 << "60.0%"
                                 << "up";
    QTest::newRow("all up") << 100.0 << 3 << "100.0%"
                            << "up";
}

void TestDashboardRules::uptimeTrend()
{
    QFETCH(double, uptime);
    QFETCH(int, total);
    QFETCH(QString, text);
    QFETCH(QString, direction);
    const dashboard::Trend trend = dashboard::uptimeTrend(uptime, total);
    QCOMPARE(trend.text, text);
    QCOMPARE(trend.direction, direction);
}

void TestDashboardRules::composedTexts()
{
    // Takes the first word of a padded name with several inner spaces; an empty name gives
    // "there".
    QCOMPARE(dashboard::greeting(QStringLiteral("  Dana   Ruiz ")),
             QStringLiteral("Welcome back, Dana"));
    QCOMPARE(dashboard::greeting(QString()), QStringLiteral("Welcome back, there"));
    // An empty profile name shows a dash, and lastSignInText just prefixes what it is given.
    QCOMPARE(dashboard::profileName(QString()), QStringLiteral("—"));
    QCOMPARE(dashboard::profileName(QStringLiteral("Dana Ruiz")), QStringLiteral("Dana Ruiz"));
    QCOMPARE(dashboard::lastSignInText(QStringLiteral("—")), QStringLiteral("Last sign-in —"));
    QCOMPARE(dashboard::connectedFootnote(7, 10), QStringLiteral("7 of 10 online"));
    QCOMPARE(dashboard::connectedFootnote(0, 0), QStringLiteral("0 of 0 online"));
    // Any nonzero attention count is danger.
    QCOMPARE(dashboard::attentionTone(0), QStringLiteral("success"));
    QCOMPARE(dashboard::attentionTone(1), QStringLiteral("danger"));
    QCOMPARE(dashboard::trackedOfText(QStringLiteral("145h 0m")),
             QStringLiteral("of 145h 0m tracked"));
}

// The markup escapes &, <, > and double quotes inside the bold tags; the plain text keeps the
// search untouched.
void TestDashboardRules::noResultsEscapesTheSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("markup");
    QTest::newRow("plain") << "zz"
                           << "No results match “<b>zz</b>”";
    QTest::newRow("tags stay text") << "<i>x</i>"
                                    << "No results match “<b>&lt;i&gt;x&lt;/i&gt;</b>”";
    QTest::newRow("ampersand and quote") << "a&b \"c\""
                                         << "No results match “<b>a&amp;b &quot;c&quot;</b>”";
}

void TestDashboardRules::noResultsEscapesTheSearch()
{
    QFETCH(QString, search);
    QFETCH(QString, markup);
    QCOMPARE(dashboard::noResultsMarkup(search), markup);
    QCOMPARE(dashboard::noResultsText(search),
             QStringLiteral("No results match “") + search + QStringLiteral("”"));
}

// Exactly one of connected, connecting and dimmed holds per card; a failed capture leaves a
// connected card connected, and an error card reports it too.
void TestDashboardRules::cardFace_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("state"); // connected, connecting or dimmed
    QTest::addColumn<QString>("line");  // the connecting text or the reason
    QTest::addColumn<QString>("icon");  // the reason's icon
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("captureFailed");
    QTest::newRow("connected") << "ws-a:connected"
                               << "connected"
                               << ""
                               << ""
                               << "View" << false;
    QTest::newRow("connected, capture failed") << "ws-a:connected:CaptureFailed"
                                               << "connected"
                                               << ""
                                               << ""
                                               << "View" << true;
    QTest::newRow("connecting") << "ws-a:connecting"
                                << "connecting"
                                << "Establishing secure connection…"
                                << ""
                                << "Connecting" << false;
    QTest::newRow("reconnecting") << "ws-a:reconnecting"
                                  << "connecting"
                                  << "Reconnecting…"
                                  << ""
                                  << "Reconnecting" << false;
    // The fixture sets no last-seen value, so the line reads "Never".
    QTest::newRow("offline") << "ws-a:offline"
                             << "dimmed"
                             << "Last seen: Never"
                             << "schedule"
                             << "Offline" << false;
    QTest::newRow("agent stopped") << "ws-a:agentStopped"
                                   << "dimmed"
                                   << "Agent stopped"
                                   << "error_outline"
                                   << "Agent Stopped" << false;
    QTest::newRow("update required") << "ws-a:updateRequired"
                                     << "dimmed"
                                     << "Update required"
                                     << "system_update_alt"
                                     << "Update Required" << false;
    QTest::newRow("error") << "ws-a:error:CaptureFailed"
                           << "dimmed"
                           << "Agent error"
                           << "error_outline"
                           << "Error" << true;
}

void TestDashboardRules::cardFace()
{
    QFETCH(QString, spec);
    QFETCH(QString, state);
    QFETCH(QString, line);
    QFETCH(QString, icon);
    QFETCH(QString, action);
    QFETCH(bool, captureFailed);
    // Not const, so the employee can be cleared at the end.
    FleetEntry entry = fixture::entry(spec);
    const dashboard::CardFace face = dashboard::cardFace(entry);
    QCOMPARE(face.connected, state == u"connected");
    QCOMPARE(face.connecting, state == u"connecting");
    QCOMPARE(face.dimmed, state == u"dimmed");
    // The line is compared only in the state whose card shows it.
    if (face.connecting)
        QCOMPARE(face.connectingText, line);
    if (face.dimmed) {
        QCOMPARE(face.reasonText, line);
        QCOMPARE(face.reasonIcon, icon);
    }
    QCOMPARE(face.actionText, action);
    // Only connected cards get the primary tone and the visibility icon; the others get quiet and
    // no icon.
    QCOMPARE(face.actionTone, face.connected ? QStringLiteral("primary") : QStringLiteral("quiet"));
    QCOMPARE(face.actionIcon, face.connected ? QStringLiteral("visibility") : QString());
    QCOMPARE(face.captureFailed, captureFailed);
    // error_outline for a failed capture, pause_circle otherwise, in every state.
    QCOMPARE(face.captureIcon,
             captureFailed ? QStringLiteral("error_outline") : QStringLiteral("pause_circle"));
    // The accessible name is the machine name, a comma, then the status label.
    QCOMPARE(face.accessibleName, QStringLiteral("ws-a, ") + fleet::statusLabel(entry.status));
    QCOMPARE(face.employeeText, QStringLiteral("WS-A"));
    // With no employee the card reads "Unassigned".
    entry.employee.clear();
    QCOMPARE(dashboard::cardFace(entry).employeeText, QStringLiteral("Unassigned"));
}

// No GUI application is needed for these pure functions.
QTEST_GUILESS_MAIN(TestDashboardRules)
#include "tst_dashboard_rules.moc"

/*
 * Data-driven checks of pure functions from reports and insights. Each _data slot lays out rows of
 * inputs and expected results, and its matching slot runs one row at a time through QFETCH. utcDay
 * maps a time with its zone to the UTC calendar date, splitOf turns second counts into printed
 * percents and bar widths, the text helpers build labels, readReport turns a JSON object into a
 * Report, and snapshotOf counts a fleet by status. No service or window is involved, so the test
 * runs without a GUI.
 */
#include "activity/insights_panel.h"
#include "activity/report_rules.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <limits>

// The rules of the report view and the insights panel: the UTC day a report view starts on,
// the productivity bar's shares and drawn widths, the report's texts, and the panel's snapshot.
class TestReportRules : public QObject
{
    Q_OBJECT

private slots:
    void utcDay_data();
    void utcDay();
    void split_data();
    void split();
    void texts();
    void readsTheReport();
    void snapshot_data();
    void snapshot();
};

void TestReportRules::utcDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("day");

    const QDate march4(2026, 3, 4);
    // In these rows New York is five hours behind UTC and Tokyo nine hours ahead.
    const QTimeZone newYork("America/New_York");
    // 07:00 in Tokyo is 22:00 UTC the evening before.
    const QTimeZone tokyo("Asia/Tokyo");
    // Midday UTC stays on its own date.
    QTest::newRow("utc midday") << QDateTime(march4, QTime(12, 0), QTimeZone::utc()) << march4;
    // Late in the evening west of Greenwich it is already tomorrow in UTC.
    QTest::newRow("evening in New York")
        << QDateTime(march4, QTime(21, 30), newYork) << march4.addDays(1);
    // 15:00 in New York is 20:00 UTC, still the same date.
    QTest::newRow("afternoon in New York") << QDateTime(march4, QTime(15, 0), newYork) << march4;
    // Early in the morning east of Greenwich it is still yesterday in UTC.
    QTest::newRow("early morning in Tokyo")
        << QDateTime(march4, QTime(7, 0), tokyo) << march4.addDays(-1);
    // 23:59:59 UTC is still the same day; one second later would be the next.
    QTest::newRow("last second of the UTC day")
        << QDateTime(march4, QTime(23, 59, 59), QTimeZone::utc()) << march4;
    // A fixed offset of minus five hours: 20:00 there is 01:00 UTC the next day, which here also
    // crosses into the next year.
    QTest::newRow("new year's eve west")
        << QDateTime(QDate(2026, 12, 31), QTime(20, 0), QTimeZone(-5 * 3600)) << QDate(2027, 1, 1);
}

void TestReportRules::utcDay()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, day);
    // The expected day is the whole result: a QDate, with no time left in it.
    QCOMPARE(reports::utcDay(now), day);
}

void TestReportRules::split_data()
{
    QTest::addColumn<QList<double>>("seconds"); // productive, neutral, unproductive, total
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<QList<double>>("widths");

    // NaN stands for an unreadable count; the same row also has a negative one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 50, 30 and 20 of 100 give the same percents and widths of 0.5, 0.3 and 0.2.
    QTest::newRow("plain") << QList<double>{50, 30, 20, 100} << QList<int>{50, 30, 20}
                           << QList<double>{0.5, 0.3, 0.2};
    // Printed as rounded (101 together), drawn within the bar.
    QTest::newRow("rounds to 101") << QList<double>{34, 33, 34, 101} << QList<int>{34, 33, 34}
                                   << QList<double>{0.34, 0.33, 0.33};
    // Each third rounds to 33, and the widths follow the rounded percents, 0.33 each, rather than
    // exact thirds. In the row above, 34, 33 and 34 add up to 101, so the last width is cut to the
    // 0.33 that is left.
    QTest::newRow("thirds") << QList<double>{1, 1, 1, 3} << QList<int>{33, 33, 33}
                            << QList<double>{0.33, 0.33, 0.33};
    // Uncategorised time stays empty at the bar's end.
    QTest::newRow("part unknown") << QList<double>{30, 0, 10, 100} << QList<int>{30, 0, 10}
                                  << QList<double>{0.3, 0, 0.1};
    // Nothing tracked: every percent and width is zero.
    QTest::newRow("no tracked time")
        << QList<double>{0, 0, 0, 0} << QList<int>{0, 0, 0} << QList<double>{0, 0, 0};
    // Without a total, the parts give zero instead of a division by zero.
    QTest::newRow("parts without a total")
        << QList<double>{60, 0, 0, 0} << QList<int>{0, 0, 0} << QList<double>{0, 0, 0};
    // Parts the service added up wrong never draw past the end.
    QTest::newRow("parts over the total")
        << QList<double>{80, 60, 10, 100} << QList<int>{80, 60, 10} << QList<double>{0.8, 0.2, 0};
    // NaN and -5 both count as zero, while 25 of 100 still gives 25 and 0.25.
    QTest::newRow("unreadable parts")
        << QList<double>{nan, -5, 25, 100} << QList<int>{0, 0, 25} << QList<double>{0, 0, 0.25};
    // 1 of 200 is 0.5% and 199 is 99.5%, rounding up to 1 and 100; the last width is clamped to
    // the 0.99 left after 0.01.
    QTest::newRow("half rounds up")
        << QList<double>{1, 0, 199, 200} << QList<int>{1, 0, 100} << QList<double>{0.01, 0, 0.99};
}

void TestReportRules::split()
{
    QFETCH(QList<double>, seconds);
    QFETCH(QList<int>, percents);
    QFETCH(QList<double>, widths);
    // Arguments in column order: productive, neutral, unproductive, then total.
    const reports::Split split =
        reports::splitOf(seconds.at(0), seconds.at(1), seconds.at(2), seconds.at(3));
    QCOMPARE((QList<int>{split.productivePercent, split.neutralPercent, split.unproductivePercent}),
             percents);
    const QList<double> drawn{split.productiveWidth, split.neutralWidth, split.unproductiveWidth};
    // Doubles are compared within 1e-9; on failure the part's index and drawn value are printed.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(qAbs(drawn.at(i) - widths.at(i)) < 1e-9,
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(drawn.at(i))));
    // Holds in every row. With parts of 80, 60 and 10 out of 100, the widths are 0.8, then the 0.2
    // that is left, then 0.
    QVERIFY(drawn.at(0) + drawn.at(1) + drawn.at(2) <= 1.0 + 1e-9);
}

void TestReportRules::texts()
{
    // The marker template gets a fixed label and tooltip, while any other model string is shown
    // unchanged and named in the tooltip.
    QCOMPARE(reports::pillText(QStringLiteral("template")), QStringLiteral("Template"));
    QCOMPARE(reports::pillTooltip(QStringLiteral("template")),
             QStringLiteral("Deterministic summary (no Claude key configured)"));
    QCOMPARE(reports::pillText(QStringLiteral("claude-3-5-haiku")),
             QStringLiteral("claude-3-5-haiku"));
    QCOMPARE(reports::pillTooltip(QStringLiteral("claude-3-5-haiku")),
             QStringLiteral("Written by claude-3-5-haiku"));
    // Only the exact marker is the template.
    QCOMPARE(reports::pillText(QStringLiteral("Template-2")), QStringLiteral("Template-2"));

    // 3660 seconds is 1h 1m; zero still prints as 0m.
    QCOMPARE(reports::productivityText(3660), QStringLiteral("PRODUCTIVITY · 1h 1m tracked"));
    QCOMPARE(reports::productivityText(0), QStringLiteral("PRODUCTIVITY · 0m tracked"));
    // No breaks gives an empty text even with seconds. One break is singular, 900 seconds is 15m,
    // and 3600 seconds is 1h with no minutes part.
    QCOMPARE(reports::breaksText(0, 600), QString());
    QCOMPARE(reports::breaksText(1, 900), QStringLiteral("1 break · 15m"));
    QCOMPARE(reports::breaksText(3, 3600), QStringLiteral("3 breaks · 1h"));

    // Generating takes precedence whether or not a report exists; otherwise the label depends only
    // on having a report.
    QCOMPARE(reports::generateLabel(false, false), QStringLiteral("Generate report"));
    QCOMPARE(reports::generateLabel(false, true), QStringLiteral("Regenerate"));
    QCOMPARE(reports::generateLabel(true, true), QStringLiteral("Generating…"));
    QCOMPARE(reports::generateLabel(true, false), QStringLiteral("Generating…"));

    const QDateTime generated(QDate(2026, 3, 4), QTime(18, 30), QTimeZone::utc());
    // The expected text uses the default locale's short format of the local time, so it holds in
    // whatever locale and zone the test runs.
    QCOMPARE(reports::generatedText(generated),
             QStringLiteral("Generated ") +
                 QLocale().toString(generated.toLocalTime(), QLocale::ShortFormat));
}

void TestReportRules::readsTheReport()
{
    // Valid fields are mixed with unreadable ones: a negative and a string count, and an empty and
    // a non-string highlight.
    const QJsonObject object = QJsonDocument::fromJson(R"({
        "model":"template","narrative":"A <b>focused</b> day.","totalSeconds":7200.4,
        "productiveSeconds":3600,"neutralSeconds":-1,"unproductiveSeconds":"x",
        "breakCount":2,"breakSeconds":1200,
        "topApps":[{"name":"Editor","seconds":3000},{"name":"Browser","seconds":1200}],
        "topSites":[{"host":"docs.example.com","seconds":900}],
        "taskHighlights":["Reviewing PR #12","",7],
        "generatedUtc":"2026-03-04T18:30:00Z"})")
                                   .object();
    const reports::Report report = reports::readReport(object);
    QCOMPARE(report.model, QStringLiteral("template"));
    QCOMPARE(report.narrative, QStringLiteral("A <b>focused</b> day."));
    // A fractional total is kept as given, not rounded.
    QCOMPARE(report.totalSeconds, 7200.4);
    // Both -1 and the string x read as zero.
    QCOMPARE(report.neutralSeconds, 0.0);
    QCOMPARE(report.unproductiveSeconds, 0.0);
    QCOMPARE(report.breakCount, 2);
    QCOMPARE(report.topApps.size(), 2);
    QCOMPARE(report.topApps.at(1).name, QStringLiteral("Browser"));
    // A site's host lands in the same name field an app uses.
    QCOMPARE(report.topSites.at(0).name, QStringLiteral("docs.example.com"));
    // The empty and the numeric highlights are dropped.
    QCOMPARE(report.taskHighlights, QStringList{QStringLiteral("Reviewing PR #12")});
    // The Z suffix is read as UTC.
    QCOMPARE(report.generatedUtc, QDateTime(QDate(2026, 3, 4), QTime(18, 30), QTimeZone::utc()));
}

void TestReportRules::snapshot_data()
{
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QList<qsizetype>>("figures"); // connected, offline, attention, total
    QTest::addColumn<QStringList>("tones");        // connected, offline, attention

    // An empty fleet gives all zeros and neutral tones.
    QTest::newRow("no workstations") << QStringList{} << QList<qsizetype>{0, 0, 0, 0}
                                     << QStringList{"neutral", "neutral", "neutral"};
    // Any connected workstation turns the connected tone to success.
    QTest::newRow("all connected")
        << QStringList{"connected", "connected"} << QList<qsizetype>{2, 0, 0, 2}
        << QStringList{"success", "neutral", "neutral"};
    // Connecting and reconnecting count towards the total only.
    QTest::newRow("every status") << QStringList{"connected",    "connecting",     "reconnecting",
                                                 "agentStopped", "updateRequired", "error",
                                                 "offline"}
                                  << QList<qsizetype>{1, 1, 3, 7}
                                  << QStringList{"success", "warning", "danger"};
    // Offline alone gives warning only to the offline figure. In the row above, agentStopped,
    // updateRequired and error are the three needing attention, and their tone is danger.
    QTest::newRow("all offline") << QStringList{"offline", "offline", "offline"}
                                 << QList<qsizetype>{0, 3, 0, 3}
                                 << QStringList{"neutral", "warning", "neutral"};
}

void TestReportRules::snapshot()
{
    QFETCH(QStringList, statuses);
    QFETCH(QList<qsizetype>, figures);
    QFETCH(QStringList, tones);
    // Entries carry only an id and a status; each id is the entry's index, such as 0 or 1.
    QList<FleetEntry> fleet;
    for (const QString &status : statuses) {
        FleetEntry entry;
        entry.id = QString::number(fleet.size());
        entry.status = status;
        fleet.append(entry);
    }
    const insights::Snapshot snapshot = insights::snapshotOf(fleet);
    QCOMPARE((QList<qsizetype>{snapshot.connected, snapshot.offline, snapshot.attention,
                               snapshot.total}),
             figures);
    // The tones are worked out from the counts alone, not from the entries.
    QCOMPARE((QStringList{insights::connectedTone(snapshot.connected),
                          insights::offlineTone(snapshot.offline),
                          insights::attentionTone(snapshot.attention)}),
             tones);
}

QTEST_GUILESS_MAIN(TestReportRules)

#include "tst_report_rules.moc"

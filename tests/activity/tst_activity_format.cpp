/*
 * Checks the three duration formatters against one shared table. Each row gives a length in
 * seconds and the text expected from the analytics, sample and report formatters, and durations()
 * compares all three. Zero, negative and NaN input all read as nothing. Analytics rounds to the
 * nearest minute and writes "<1m" for any time under half a minute. The sample text keeps rounded
 * seconds until an hour, then drops them. The report text truncates to whole minutes.
 */
#include "activity/activity_format.h"

#include <QTest>

#include <limits>

// The three duration texts of the activity views side by side: the same length of time reads
// differently on the analytics page, in the activity list and in a daily report.
class TestActivityFormat : public QObject
{
    Q_OBJECT

private slots:
    void durations_data();
    void durations();
};

void TestActivityFormat::durations_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("analytics");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("report");

    const auto row = [](const char *name, double seconds, const char *analytics, const char *sample,
                        const char *report) {
        QTest::newRow(name) << seconds << QString::fromUtf8(analytics) << QString::fromUtf8(sample)
                            << QString::fromUtf8(report);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    row("none", 0.0, "0m", "0s", "0m");
    row("negative", -5.0, "0m", "0s", "0m");
    row("unreadable", nan, "0m", "0s", "0m");
    // 0.4 s is some time for the analytics page ("<1m"), but none for the other two.
    row("half a second", 0.4, "<1m", "0s", "0m");
    row("half a minute", 30.0, "<1m", "30s", "0m");
    row("just under a minute", 59.0, "1m", "59s", "0m");
    row("a minute and a bit", 89.0, "1m", "1m 29s", "1m");
    // 90 s is 1.5 minutes and still reads 1m on the analytics page, while 91 s reads 2m.
    row("half a minute over", 90.0, "1m", "1m 30s", "1m");
    row("an hour", 3600.0, "1h 0m", "1h 0m", "1h");
    row("an hour and a minute", 3660.0, "1h 1m", "1h 1m", "1h 1m");
    // Rounded to minutes first: never "1h 60m" nor "60m".
    row("rounds up to the hour", 3599.0, "1h 0m", "59m 59s", "59m");
    row("rounds up to the next hour", 7171.0, "2h 0m", "1h 59m", "1h 59m");
    row("over half a minute over", 91.0, "2m", "1m 31s", "1m");
    // 59.6 s rounds to 60 s, so the sample text reads "1m 0s" and not "59s".
    row("fractional seconds", 59.6, "1m", "1m 0s", "1m");
    // 37234 s is 10h 20m 34s. Analytics rounds it up to 21m; the other two drop the 34 s.
    row("a long day", 36000.0 + 1234.0, "10h 21m", "10h 20m", "10h 20m");
}

void TestActivityFormat::durations()
{
    QFETCH(double, seconds);
    QFETCH(QString, analytics);
    QFETCH(QString, sample);
    QFETCH(QString, report);
    QCOMPARE(activity::analyticsDuration(seconds), analytics);
    QCOMPARE(activity::sampleDuration(seconds), sample);
    QCOMPARE(activity::reportDuration(seconds), report);
}

QTEST_GUILESS_MAIN(TestActivityFormat)
#include "tst_activity_format.moc"

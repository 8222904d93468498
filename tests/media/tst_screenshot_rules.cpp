// The screenshots browser's rules: local days in a zone with daylight saving (the test runs
// with TZ=Europe/Berlin, set before anything reads the time), day sections and their headers,
// the long day label, the offset sent to the days call and the viewer's steps across pages.
#include "media/screenshot_rules.h"

#include <QCoreApplication>
#include <QTest>

#include <ctime>

using namespace screenshot_rules;

// Registers Step with Qt's meta-type system so it can be a column type in steps_data and be read
// back by QFETCH in steps.
Q_DECLARE_METATYPE(screenshot_rules::Step)

namespace {

// Parses an ISO 8601 string and returns it with a UTC time spec; an unparsable string yields an
// invalid QDateTime, which toUTC leaves invalid.
QDateTime utc(const char *iso)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return time.toUTC();
}

} // namespace

// Each _data slot fills a table of named rows, and QTest runs the matching slot once per row,
// fetching the columns by name; the expected values assume the process runs in Berlin's zone, as
// set up in main.
class TestScreenshotRules : public QObject
{
    Q_OBJECT

private slots:
    // On the night the clocks go back, 00:30Z is 02:30 at UTC+2 and 01:30Z is 02:30 at UTC+1, so
    // both map to the 26th even though the local clock reads the same.
    void localDayOfCapture_data();
    void localDayOfCapture();
    void groupsKeepFirstAppearance();
    void dayHeader_data();
    void dayHeader();
    void longDayLabel_data();
    void longDayLabel();
    void dayBoundsAreWholeLocalDays_data();
    void dayBoundsAreWholeLocalDays();
    void offsetMinutes_data();
    void offsetMinutes();
    void categoryTones();
    void position_data();
    void position();
    void steps_data();
    void steps();
    void wishLandsOnNewPage();
};

void TestScreenshotRules::localDayOfCapture_data()
{
    QTest::addColumn<QDateTime>("captured");
    QTest::addColumn<QDate>("day");
    // Winter (UTC+1): a minute either side of local midnight.
    QTest::newRow("winter 23:59") << utc("2025-03-03T22:59:00Z") << QDate(2025, 3, 3);
    QTest::newRow("winter 00:01") << utc("2025-03-03T23:01:00Z") << QDate(2025, 3, 4);
    // Summer (UTC+2).
    QTest::newRow("summer 23:59") << utc("2025-07-01T21:59:00Z") << QDate(2025, 7, 1);
    QTest::newRow("summer 00:01") << utc("2025-07-01T22:01:00Z") << QDate(2025, 7, 2);
    // The night the clocks go back: 02:30 happens twice, both on the 26th.
    QTest::newRow("first 02:30") << utc("2025-10-26T00:30:00Z") << QDate(2025, 10, 26);
    QTest::newRow("second 02:30") << utc("2025-10-26T01:30:00Z") << QDate(2025, 10, 26);
    QTest::newRow("25th 23:59") << utc("2025-10-25T21:59:00Z") << QDate(2025, 10, 25);
    // An invalid capture time must give a null QDate rather than some default day.
    QTest::newRow("invalid") << QDateTime() << QDate();
}

void TestScreenshotRules::localDayOfCapture()
{
    QFETCH(QDateTime, captured);
    // QTEST compares the result with the row's "day" column.
    QTEST(localDay(captured), "day");
}

// groupByDay returns sections in the order their day first appears, each holding indexes into the
// input list. Index 1 (23:30Z on the 3rd, 00:30 on the 4th in Berlin) joins index 0, and index 3
// rejoins the 4th's section instead of opening a new one after the 3rd.
void TestScreenshotRules::groupsKeepFirstAppearance()
{
    // The service's order, newest first, with one item of the 4th after one of the 3rd.
    const QList<QDateTime> times{
        utc("2025-03-04T10:00:00Z"), utc("2025-03-03T23:30:00Z"), // both the 4th locally
        utc("2025-03-03T22:30:00Z"),                              // the 3rd
        utc("2025-03-04T08:00:00Z"),                              // the 4th again
        utc("2025-03-02T09:00:00Z"),
    };
    const QList<DaySection> expected{
        {QDate(2025, 3, 4), {0, 1, 3}},
        {QDate(2025, 3, 3), {2}},
        {QDate(2025, 3, 2), {4}},
    };
    QCOMPARE(groupByDay(times), expected);
    QVERIFY(groupByDay({}).isEmpty());
    // The same page seen from New York: 23:30 UTC on the 3rd is still the 3rd there.
    const QList<DaySection> west = groupByDay(times, QTimeZone("America/New_York"));
    QCOMPARE(west.size(), 3);
    QCOMPARE(west.at(0).indexes, QList<int>({0, 3}));
    QCOMPARE(west.at(1).day, QDate(2025, 3, 3));
    QCOMPARE(west.at(1).indexes, QList<int>({1, 2}));
}

// count comes from the days call and is empty when that day is missing from it; shown is how many
// of the day's items the page holds. Worked cases: 120 and 40 give "120 screenshots · 40 shown",
// an empty count falls back to shown, and 1 takes the singular.
void TestScreenshotRules::dayHeader_data()
{
    QTest::addColumn<std::optional<qint64>>("count");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("all shown") << std::optional<qint64>(5) << 5 << "5 screenshots";
    QTest::newRow("one") << std::optional<qint64>(1) << 1 << "1 screenshot";
    QTest::newRow("day across pages")
        << std::optional<qint64>(120) << 40 << "120 screenshots · 40 shown";
    QTest::newRow("one of two shown") << std::optional<qint64>(2) << 1 << "2 screenshots · 1 shown";
    QTest::newRow("day missing in counts") << std::optional<qint64>() << 3 << "3 screenshots";
    QTest::newRow("day missing, one") << std::optional<qint64>() << 1 << "1 screenshot";
    // The counts were taken before newer captures: never "· k shown" above the count.
    QTest::newRow("count behind the page") << std::optional<qint64>(3) << 4 << "3 screenshots";
}

void TestScreenshotRules::dayHeader()
{
    QFETCH(std::optional<qint64>, count);
    QFETCH(int, shown);
    QTEST(dayHeaderText(count, shown), "text");
}

// Each locale gives its own long date order and wording; an invalid date gives an empty string.
void TestScreenshotRules::longDayLabel_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << QDate(2025, 3, 4)
                           << "Tuesday, March 4, 2025";
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QDate(2025, 3, 4)
                           << "Tuesday, 4 March 2025";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QDate(2025, 3, 4)
                           << "Dienstag, 4. März 2025";
    QTest::newRow("none") << QLocale(QLocale::English, QLocale::UnitedStates) << QDate()
                          << QString();
}

void TestScreenshotRules::longDayLabel()
{
    QFETCH(QLocale, locale);
    QFETCH(QDate, day);
    QTEST(longDay(day, locale), "text");
}

// The range runs from local midnight at the start of from to local midnight after to, both in UTC.
// For example, the 4th of March starts at 00:00 at UTC+1, which is 23:00Z on the 3rd. On the 30th
// of March the clocks jump forward, so the day runs from 23:00Z to 22:00Z and lasts 23 hours. The
// three days from the 29th to the 31st therefore last 72 minus 1, or 71, hours.
void TestScreenshotRules::dayBoundsAreWholeLocalDays_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDateTime>("fromUtc");
    QTest::addColumn<QDateTime>("toUtc");
    QTest::addColumn<int>("hours");
    QTest::newRow("winter day") << QDate(2025, 3, 4) << QDate(2025, 3, 4)
                                << utc("2025-03-03T23:00:00Z") << utc("2025-03-04T23:00:00Z") << 24;
    QTest::newRow("summer day") << QDate(2025, 7, 1) << QDate(2025, 7, 1)
                                << utc("2025-06-30T22:00:00Z") << utc("2025-07-01T22:00:00Z") << 24;
    QTest::newRow("clocks forward: 23 h")
        << QDate(2025, 3, 30) << QDate(2025, 3, 30) << utc("2025-03-29T23:00:00Z")
        << utc("2025-03-30T22:00:00Z") << 23;
    QTest::newRow("clocks back: 25 h")
        << QDate(2025, 10, 26) << QDate(2025, 10, 26) << utc("2025-10-25T22:00:00Z")
        << utc("2025-10-26T23:00:00Z") << 25;
    QTest::newRow("range across the change")
        << QDate(2025, 3, 29) << QDate(2025, 3, 31) << utc("2025-03-28T23:00:00Z")
        << utc("2025-03-31T22:00:00Z") << 71;
    // A reversed or incomplete pair of dates must give an invalid range whose two ends are invalid
    // times.
    QTest::newRow("from after to")
        << QDate(2025, 3, 5) << QDate(2025, 3, 4) << QDateTime() << QDateTime() << 0;
    QTest::newRow("to missing") << QDate(2025, 3, 5) << QDate() << QDateTime() << QDateTime() << 0;
}

void TestScreenshotRules::dayBoundsAreWholeLocalDays()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDateTime, fromUtc);
    QFETCH(QDateTime, toUtc);
    QFETCH(int, hours);
    const UtcRange range = dayBounds(from, to);
    QCOMPARE(range.isValid(), fromUtc.isValid());
    QCOMPARE(range.fromUtc, fromUtc);
    QCOMPARE(range.toUtc, toUtc);
    if (range.isValid()) {
        QCOMPARE(range.fromUtc.timeSpec(), Qt::UTC);
        // Checks the length in seconds, which catches days that are 23 or 25 hours long.
        QCOMPARE(range.fromUtc.secsTo(range.toUtc), qint64(hours) * 3600);
        // The first and the last minute of the range are on its days locally.
        QCOMPARE(localDay(range.fromUtc), from);
        // toUtc is the exclusive end, the next day's local midnight, so the minute before it must
        // still fall on the last day.
        QCOMPARE(localDay(range.toUtc.addSecs(-60)), to);
    }
    // For a single day, the one-argument form must start at the same instant as the two-date form.
    if (from == to && from.isValid())
        QCOMPARE(dayBounds(from).fromUtc, fromUtc);
}

// The offset is in minutes east of UTC for the zone and moment given. A local QDateTime follows
// TZ, so it reads 60 in January and 120 in July, while Kolkata's half-hour offset gives 330.
void TestScreenshotRules::offsetMinutes_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("minutes");
    // The system's zone (TZ) as the console reads it.
    QTest::newRow("local Berlin winter") << QDateTime(QDate(2025, 1, 15), QTime(12, 0)) << 60;
    QTest::newRow("local Berlin summer") << QDateTime(QDate(2025, 7, 15), QTime(12, 0)) << 120;
    QTest::newRow("New York winter")
        << QDateTime(QDate(2025, 1, 15), QTime(12, 0), QTimeZone("America/New_York")) << -300;
    QTest::newRow("Kolkata") << QDateTime(QDate(2025, 1, 15), QTime(12, 0),
                                          QTimeZone("Asia/Kolkata"))
                             << 330;
    QTest::newRow("UTC") << QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::UTC) << 0;
}

void TestScreenshotRules::offsetMinutes()
{
    QFETCH(QDateTime, now);
    QTEST(utcOffsetMinutes(now), "minutes");
}

// The names are matched case-sensitively, so "productive" falls through to "neutral", as do
// unknown and empty names.
void TestScreenshotRules::categoryTones()
{
    QCOMPARE(categoryTone(QStringLiteral("Productive")), QStringLiteral("success"));
    QCOMPARE(categoryTone(QStringLiteral("Neutral")), QStringLiteral("primary"));
    QCOMPARE(categoryTone(QStringLiteral("Unproductive")), QStringLiteral("danger"));
    QCOMPARE(categoryTone(QStringLiteral("Unknown")), QStringLiteral("neutral"));
    QCOMPARE(categoryTone(QStringLiteral("productive")), QStringLiteral("neutral"));
    QCOMPARE(categoryTone(QString()), QStringLiteral("neutral"));
}

// The rows fit a 1-based position of (page − 1) × 100 + index + 1, so page 2, index 0 gives 101
// and page 3, index 49 gives 250.
void TestScreenshotRules::position_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << 1 << 0 << qint64(250) << "· 1 of 250";
    QTest::newRow("first of page 2") << 2 << 0 << qint64(250) << "· 101 of 250";
    QTest::newRow("last of page 3") << 3 << 49 << qint64(250) << "· 250 of 250";
}

void TestScreenshotRules::position()
{
    QFETCH(int, page);
    QFETCH(int, index);
    QFETCH(qint64, total);
    QTEST(positionText(page, index, total), "text");
}

// When a step crosses onto another page, its index is -1 and its wish says which end to open once
// that page's items are known. An index of -1 means nothing is open, so there is no step either
// way.
void TestScreenshotRules::steps_data()
{
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("items");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<Step>("step");
    // A default-constructed Step is the expected result wherever no move exists, compared field by
    // field in steps.
    const Step none;
    // 250 screenshots: pages of 100, 100 and 50.
    QTest::newRow("next within the page")
        << true << 2 << 5 << 100 << qint64(250) << Step{true, 2, 6, Wish::None};
    QTest::newRow("next on the last of page 2 of 3")
        << true << 2 << 99 << 100 << qint64(250) << Step{true, 3, -1, Wish::OpenFirst};
    QTest::newRow("next on the last of the last page")
        << true << 3 << 49 << 50 << qint64(250) << none;
    QTest::newRow("next on the only page") << true << 1 << 9 << 10 << qint64(10) << none;
    // With 200 in total, the full second page ends at item 200, so there is no next page even
    // though the page is full.
    QTest::newRow("next on a full last page") << true << 2 << 99 << 100 << qint64(200) << none;
    QTest::newRow("previous within the page")
        << false << 3 << 1 << 50 << qint64(250) << Step{true, 3, 0, Wish::None};
    QTest::newRow("previous on the first of page 3")
        << false << 3 << 0 << 50 << qint64(250) << Step{true, 2, -1, Wish::OpenLast};
    QTest::newRow("previous on the first of page 1")
        << false << 1 << 0 << 100 << qint64(250) << none;
    QTest::newRow("nothing open") << true << 1 << -1 << 100 << qint64(250) << none;
    QTest::newRow("nothing open, previous") << false << 1 << -1 << 100 << qint64(250) << none;
}

void TestScreenshotRules::steps()
{
    QFETCH(bool, next);
    QFETCH(int, page);
    QFETCH(int, index);
    QFETCH(int, items);
    QFETCH(qint64, total);
    QFETCH(Step, step);
    const Step got =
        next ? nextStep(page, index, items, total) : previousStep(page, index, items, total);
    QCOMPARE(got.available, step.available);
    QCOMPARE(got.page, step.page);
    QCOMPARE(got.index, step.index);
    // The wish is compared as an int so the enum values compare directly.
    QCOMPARE(int(got.wish), int(step.wish));
}

// wishedIndex turns a page-crossing wish into an index once the new page's item count is known.
// OpenLast on an empty page and None both give -1.
void TestScreenshotRules::wishLandsOnNewPage()
{
    QCOMPARE(wishedIndex(Wish::OpenFirst, 50), 0);
    QCOMPARE(wishedIndex(Wish::OpenLast, 100), 99);
    QCOMPARE(wishedIndex(Wish::OpenLast, 0), -1);
    QCOMPARE(wishedIndex(Wish::None, 10), -1);
}

int main(int argc, char *argv[])
{
    // Before anything reads the time: local days are Berlin's.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C runtime read the new TZ value, so local-time conversions use Berlin
    // instead of the zone read at start-up.
    tzset();
    QCoreApplication app(argc, argv);
    TestScreenshotRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshot_rules.moc"

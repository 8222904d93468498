/*
 * Checks the pure rules behind list pages and date fields with Qt Test data-driven cases. The
 * rules covered are page counting and the numbered navigator, when a page choice is taken, the
 * range summary, bulk-deletion wording and typed confirmation, select-all across pages, and
 * locale-aware date parsing, field checking and month grids. Each foo_data slot fills a table of
 * named rows, and QtTest runs foo once per row, which fetches the columns by name and compares
 * them with list_page or date_rules results. The last two slots drive a DateRange object directly,
 * counting its changed signal and reading its UTC bounds across time zones.
 */
#include "shell/design/date_rules.h"
#include "shell/design/list_page_rules.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// "1 … 9 10 11 … 20"
QString listed(int current, int pages)
{
    // Renders listedPages as one string so a row can state the expected navigator in a single
    // literal; the gap sentinel becomes an ellipsis and each other entry its page number.
    QStringList parts;
    for (int p : list_page::listedPages(current, pages))
        parts << (p == list_page::gap ? QStringLiteral("…") : QString::number(p));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Private slots are the test functions; QtTest pairs each foo with foo_data by name and runs foo
// once per row.
class TestListPageRules : public QObject
{
    Q_OBJECT

private slots:
    void navigator_data();
    void navigator();
    void choosingAPage_data();
    void choosingAPage();
    void rangeTextGroupsNumbers();
    void bulkDeletionTexts_data();
    void bulkDeletionTexts();
    void typedConfirmation_data();
    void typedConfirmation();
    void selectAll_data();
    void selectAll();
    void parseDates_data();
    void parseDates();
    void fieldReading_data();
    void fieldReading();
    void monthGridStartsOnTheLocalesFirstDay();
    void rangeKeepsFromBeforeTo();
    void rangeCoversLocalDays();
};

// Every row assumes 100 items per page, the size navigator passes below, so 101 items need two
// pages and counts round up. With up to seven pages all numbers are listed. Beyond that the text
// keeps the first and last page, the current page with its neighbours, and an ellipsis for each
// skipped run. When the current page is within two of either end, the four pages at that end are
// listed instead: page 3 of 8 gives "1 2 3 4 … 8", page 4 gives "1 … 3 4 5 … 8".
void TestListPageRules::navigator_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("listed");

    // Zero items still count as one page, listed as "1", with the navigator hidden.
    QTest::newRow("nothing") << qint64(0) << 1 << false << 1 << "1";
    QTest::newRow("exactly one page") << qint64(100) << 1 << false << 1 << "1";
    QTest::newRow("one over") << qint64(101) << 1 << true << 2 << "1 2";
    QTest::newRow("7 pages, all listed") << qint64(700) << 4 << true << 7 << "1 2 3 4 5 6 7";
    QTest::newRow("8 pages on page 1") << qint64(800) << 1 << true << 8 << "1 2 3 4 … 8";
    QTest::newRow("8 pages on page 3") << qint64(750) << 3 << true << 8 << "1 2 3 4 … 8";
    QTest::newRow("8 pages on page 4") << qint64(800) << 4 << true << 8 << "1 … 3 4 5 … 8";
    QTest::newRow("8 pages on page 6") << qint64(800) << 6 << true << 8 << "1 … 5 6 7 8";
    QTest::newRow("8 pages on the last") << qint64(800) << 8 << true << 8 << "1 … 5 6 7 8";
    QTest::newRow("20 pages on page 10") << qint64(2000) << 10 << true << 20 << "1 … 9 10 11 … 20";
    QTest::newRow("20 pages on page 2") << qint64(1999) << 2 << true << 20 << "1 2 3 4 … 20";
    QTest::newRow("20 pages on page 5") << qint64(2000) << 5 << true << 20 << "1 … 4 5 6 … 20";
    QTest::newRow("20 pages on page 18") << qint64(2000) << 18 << true << 20 << "1 … 17 18 19 20";
    QTest::newRow("20 pages on page 17") << qint64(2000) << 17 << true << 20 << "1 … 16 17 18 … 20";
}

void TestListPageRules::navigator()
{
    QFETCH(qint64, total);
    QFETCH(int, current);
    QFETCH(bool, shown);
    QFETCH(int, pages);
    QFETCH(QString, listed);

    // The navigator is expected to show only when there is more than one page.
    QCOMPARE(list_page::navigatorShown(total, 100), shown);
    QCOMPARE(list_page::pageCount(total, 100), pages);
    QCOMPARE(::listed(current, pages), listed);
}

// Rows are checked against page 3 of 8: a choice is taken only for a different page within 1 to 8,
// and only while not busy.
void TestListPageRules::choosingAPage_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("taken");

    // On page 3 of 8.
    QTest::newRow("another page") << 5 << false << true;
    QTest::newRow("the last") << 8 << false << true;
    QTest::newRow("the current page") << 3 << false << false;
    QTest::newRow("before the first") << 0 << false << false;
    QTest::newRow("after the last") << 9 << false << false;
    QTest::newRow("while busy") << 5 << true << false;
}

void TestListPageRules::choosingAPage()
{
    QFETCH(int, target);
    QFETCH(bool, busy);
    QFETCH(bool, taken);
    QCOMPARE(list_page::canChoose(target, 3, 8, busy), taken);
}

// The range runs from (page-1)*size+1 to the smaller of page*size and the total, so page 13 of
// 1,234 at 100 per page reads 1,201–1,234. 12,345 items need 124 pages. Numbers are grouped by the
// given locale, with a dot in German, while the words stay English.
void TestListPageRules::rangeTextGroupsNumbers()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(list_page::rangeText(13, 100, 1234, QStringLiteral("recordings"), english),
             QStringLiteral("1,201–1,234 of 1,234 recordings · page 13 of 13"));
    QCOMPARE(list_page::rangeText(1, 100, 250, QStringLiteral("screenshots"), english),
             QStringLiteral("1–100 of 250 screenshots · page 1 of 3"));
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(list_page::rangeText(2, 100, 12345, QStringLiteral("recordings"), german),
             QStringLiteral("101–200 of 12.345 recordings · page 2 of 124"));
}

// The rows pin two thresholds: a typed confirmation starts at 25 items, and the
// background-deletion sentence starts at 201. countedNoun gets the singular and is expected to add
// an s for any count but one. Where no typing is needed, the text to type is empty.
void TestListPageRules::bulkDeletionTexts_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("noun");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("toType");
    QTest::addColumn<bool>("background");

    QTest::newRow("one") << qint64(1) << "recording"
                         << "1 recording selected" << false << "" << false;
    QTest::newRow("two") << qint64(2) << "recordings"
                         << "2 recordings selected" << false << "" << false;
    QTest::newRow("24") << qint64(24) << "recordings"
                        << "24 recordings selected" << false << "" << false;
    QTest::newRow("25") << qint64(25) << "recordings"
                        << "25 recordings selected" << true << "25" << false;
    QTest::newRow("200") << qint64(200) << "recordings"
                         << "200 recordings selected" << true << "200" << false;
    QTest::newRow("201") << qint64(201) << "recordings"
                         << "201 recordings selected" << true << "201" << true;
    // The digits as the service returned them: no grouping, whatever the locale.
    QTest::newRow("12345") << qint64(12345) << "recordings"
                           << "12345 recordings selected" << true << "12345" << true;
}

void TestListPageRules::bulkDeletionTexts()
{
    QFETCH(qint64, count);
    QFETCH(QString, noun);
    QFETCH(QString, selection);
    QFETCH(bool, typed);
    QFETCH(QString, toType);
    QFETCH(bool, background);

    QCOMPARE(list_page::countedNoun(count, QStringLiteral("recording")), noun);
    QCOMPARE(list_page::selectionText(count, QStringLiteral("recording")), selection);
    QCOMPARE(list_page::needsTypedConfirmation(count), typed);
    QCOMPARE(list_page::confirmationText(count), toType);
    // The sentence begins with a space so it can follow another sentence directly; below the
    // threshold the expected value is QString().
    QCOMPARE(list_page::backgroundSentence(count),
             background ? QStringLiteral(" This many are deleted in the background; you can keep "
                                         "working while it runs.")
                        : QString());
}

// Matching trims surrounding whitespace, tabs included, then demands the exact digits, so grouping
// separators, inner spaces, and missing or extra digits all fail.
void TestListPageRules::typedConfirmation_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("confirms");

    QTest::newRow("exact") << "1234" << true;
    QTest::newRow("spaces around") << "  1234\t" << true;
    QTest::newRow("grouped") << "1,234" << false;
    QTest::newRow("spaces inside") << "12 34" << false;
    QTest::newRow("shorter") << "123" << false;
    QTest::newRow("longer") << "12345" << false;
    QTest::newRow("empty") << "" << false;
}

void TestListPageRules::typedConfirmation()
{
    QFETCH(QString, input);
    QFETCH(bool, confirms);
    QCOMPARE(list_page::confirmationMatches(input, QStringLiteral("1234")), confirms);
    // Nothing to type confirms nothing by typing.
    QVERIFY(!list_page::confirmationMatches(input, QString()));
}

// The state looks only at the current page's ids: none selected is Unchecked, some is
// PartiallyChecked, and all is Checked, whatever other pages contribute. A click from Checked
// removes just this page's ids. From any other state the result keeps other pages' ids first, then
// lists the page's ids in page order, so {"b"} becomes {"a", "b", "c"}. An empty page reads as
// Unchecked and a click leaves the selection as it was.
void TestListPageRules::selectAll_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("afterClick");

    const QStringList page{"a", "b", "c"};
    QTest::newRow("none") << QStringList{} << page << int(Qt::Unchecked) << page;
    QTest::newRow("some") << QStringList{"b"} << page << int(Qt::PartiallyChecked)
                          << QStringList{"a", "b", "c"};
    QTest::newRow("all") << QStringList{"c", "a", "b"} << page << int(Qt::Checked) << QStringList{};
    QTest::newRow("only other pages' ids")
        << QStringList{"x"} << page << int(Qt::Unchecked) << QStringList{"x", "a", "b", "c"};
    QTest::newRow("all, plus another page's")
        << QStringList{"x", "a", "b", "c"} << page << int(Qt::Checked) << QStringList{"x"};
    QTest::newRow("empty page") << QStringList{"x"} << QStringList{} << int(Qt::Unchecked)
                                << QStringList{"x"};
}

void TestListPageRules::selectAll()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, page);
    QFETCH(int, state);
    QFETCH(QStringList, afterClick);

    // The data column stores Qt::CheckState as int, so the result is cast before comparing.
    QCOMPARE(int(list_page::selectAllState(selected, page)), state);
    QCOMPARE(list_page::toggleAll(selected, page), afterClick);
}

// Parsing accepts the locale's short format with a full or two-digit year, and the ISO form in
// either locale. It ignores surrounding spaces and returns an invalid QDate for impossible days,
// words and empty text.
void TestListPageRules::parseDates_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("US short, full year") << us << "3/4/2025" << QDate(2025, 3, 4);
    QTest::newRow("US short, two-digit year") << us << "3/4/25" << QDate(2025, 3, 4);
    QTest::newRow("US, spaces around") << us << " 12/31/2024 " << QDate(2024, 12, 31);
    QTest::newRow("ISO") << us << "2025-03-04" << QDate(2025, 3, 4);
    QTest::newRow("German short") << de << "04.03.2025" << QDate(2025, 3, 4);
    QTest::newRow("German, two-digit year") << de << "04.03.25" << QDate(2025, 3, 4);
    QTest::newRow("ISO in German") << de << "2025-03-04" << QDate(2025, 3, 4);
    QTest::newRow("no such day") << us << "2/30/2025" << QDate();
    QTest::newRow("no such ISO day") << us << "2025-02-30" << QDate();
    QTest::newRow("words") << us << "tomorrow" << QDate();
    QTest::newRow("empty") << us << "" << QDate();
}

void TestListPageRules::parseDates()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(date_rules::parse(text, locale), date);
    // Round trip: for every valid row, the locale's own short text must parse back to the same
    // day, which ties shortText to parse.
    if (date.isValid())
        QCOMPARE(date_rules::parse(date_rules::shortText(date, locale), locale), date);
}

// Rows are read against an inclusive allowed range in US English. A day on either bound is
// accepted. A day outside gives no date and an error quoting the bound it crosses, in short form.
// Blank input gives neither a date nor an error.
void TestListPageRules::fieldReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");

    QTest::newRow("within") << "3/10/2025" << QDate(2025, 3, 10) << "";
    QTest::newRow("on the last allowed day") << "3/20/2025" << QDate(2025, 3, 20) << "";
    QTest::newRow("after the last")
        << "3/21/2025" << QDate() << "Choose a date on or before 3/20/2025.";
    QTest::newRow("before the first")
        << "2/28/2025" << QDate() << "Choose a date on or after 3/1/2025.";
    QTest::newRow("empty") << "  " << QDate() << "";
}

void TestListPageRules::fieldReading()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QString, error);

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const date_rules::Reading r = date_rules::read(text, QDate(2025, 3, 1), QDate(2025, 3, 20), us);
    QCOMPARE(r.date, date);
    QCOMPARE(r.error, error);

    // Unparsable text, even with both bounds left invalid, gives no date and an error that begins
    // with an example format.
    const date_rules::Reading bad = date_rules::read(QStringLiteral("3/x/2025"), {}, {}, us);
    QVERIFY(!bad.date.isValid());
    QVERIFY(bad.error.startsWith(QStringLiteral("Enter a date like ")));
}

// The grid is expected to hold 42 days, six full weeks, starting on the locale's first weekday:
// Sunday for US English and Monday for German. The leading days come from the previous month and
// the trailing ones from the next.
void TestListPageRules::monthGridStartsOnTheLocalesFirstDay()
{
    // March 2025 begins on a Saturday.
    const QList<QDate> us =
        date_rules::monthGrid(2025, 3, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(us.size(), 42);
    QCOMPARE(us.first(), QDate(2025, 2, 23)); // a Sunday
    const QList<QDate> de =
        date_rules::monthGrid(2025, 3, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(de.first(), QDate(2025, 2, 24)); // a Monday
    QCOMPARE(de.last(), QDate(2025, 4, 6));
    // longText spells out the weekday and month names in the given locale.
    QCOMPARE(
        date_rules::longText(QDate(2025, 3, 4), QLocale(QLocale::English, QLocale::UnitedStates)),
        QStringLiteral("Tuesday, March 4, 2025"));
}

// Setters return whether the text was taken. A From later than To, or an unparsable From, is
// refused and leaves the stored text unchanged, while From equal to To is allowed. The range is
// active only with both ends set. changed fires only for accepted changes, so one accepted setTo
// and one accepted setFrom leave the spy at 2.
void TestListPageRules::rangeKeepsFromBeforeTo()
{
    DateRange range;
    QSignalSpy changed(&range, &DateRange::changed);
    QVERIFY(range.isEmpty() && !range.isActive());

    QVERIFY(range.setTo(QStringLiteral("2025-03-10")));
    QVERIFY(!range.isActive()); // one end only
    QVERIFY(!range.setFrom(QStringLiteral("2025-03-11")));
    QCOMPARE(range.fromText(), QString());
    QVERIFY(!range.setFrom(QStringLiteral("not a day")));
    QVERIFY(range.setFrom(QStringLiteral("2025-03-10")));
    QVERIFY(range.isActive()); // From equal to To: that one day
    QVERIFY(!range.setTo(QStringLiteral("2025-03-09")));
    QCOMPARE(range.toText(), QStringLiteral("2025-03-10"));
    QCOMPARE(changed.count(), 2);

    QVERIFY(range.setTo(QString())); // clearing one end deactivates the range
    QVERIFY(!range.isActive());
    // An inactive range reports no UTC bound, even for the end that is still set.
    QCOMPARE(range.fromUtc(), QString());
    range.clear();
    QVERIFY(range.isEmpty());
}

// UTC bounds are local midnights in the range's zone: From is the start of its day and To the
// midnight that ends its day. The clocks move forward during the To day, so From resolves at UTC+1
// and To at UTC+2. Changing the zone recomputes the bounds from the same local days without
// setting them again.
void TestListPageRules::rangeCoversLocalDays()
{
    DateRange range;
    range.setTimeZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    QVERIFY(range.setFrom(QDate(2025, 3, 29)));
    QVERIFY(range.setTo(QDate(2025, 3, 30))); // summer time starts on the 30th
    QCOMPARE(range.fromUtc(), QStringLiteral("2025-03-28T23:00:00.000Z"));
    QCOMPARE(range.toUtc(), QStringLiteral("2025-03-30T22:00:00.000Z"));

    range.setTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")));
    QCOMPARE(range.fromUtc(), QStringLiteral("2025-03-29T04:00:00.000Z"));
}

// The rules need no windows, so a GUI-less application runs the tests.
QTEST_GUILESS_MAIN(TestListPageRules)
#include "tst_list_page_rules.moc"

/*
 * Table-driven checks of the helpers behind the analytics views and the rules editor. The helpers
 * decide which addresses become links, how part over total becomes a whole-number share, how wide
 * a bar is against the largest application, how a typed priority becomes a number, and whether a
 * pattern is long enough. Each *_data slot fills rows and its partner fetches them and compares
 * one helper's answer. The last test reads a whole summary with bad values and checks the bars
 * drawn from it.
 */
#include "activity/analytics_api.h"
#include "activity/analytics_rules.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

// The rules the analytics views bind to: which addresses become links, shares and bar widths
// (never NaN, never past the track), the priority typed into the rules editor and the
// two-character pattern rule.
class TestAnalyticsRules : public QObject
{
    Q_OBJECT

private slots:
    void webLinks_data();
    void webLinks();
    void shares_data();
    void shares();
    void barWidths_data();
    void barWidths();
    void priorities_data();
    void priorities();
    void patterns_data();
    void patterns();
    void summaryWithSilentFirstApplication();
};

void TestAnalyticsRules::webLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("link");
    // Only http and https with a host become links, whatever the scheme's case. Every other scheme
    // is refused, as are relative, scheme-relative, hostless, empty and blank addresses.
    QTest::newRow("http") << "http://intranet.example/wiki" << true;
    QTest::newRow("https") << "https://github.com/org/repo/pull/7" << true;
    QTest::newRow("https, upper-case scheme") << "HTTPS://example.com" << true;
    QTest::newRow("no scheme") << "github.com/org/repo" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // Refused although it has a host part: the scheme alone decides.
    QTest::newRow("javascript dressed as a path")
        << "javascript://example.com/%0Aalert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://files.example.com/a.zip" << false;
    QTest::newRow("relative") << "/reports/q1" << false;
    QTest::newRow("scheme-relative") << "//example.com/a" << false;
    QTest::newRow("http without a host") << "http:///path" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
}

void TestAnalyticsRules::webLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, link);
    QCOMPARE(analytics::isWebLink(url), link);
    // webLink answers empty exactly when the address is not a link.
    QCOMPARE(analytics::webLink(url).isEmpty(), !link);
}

void TestAnalyticsRules::shares_data()
{
    QTest::addColumn<double>("part");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("share");
    QTest::newRow("half") << 1800.0 << 3600.0 << 50;
    // 1/8 is 12.5 %, which rounds up to 13, while 1/3 (33.3 %) rounds down.
    QTest::newRow("rounds up at a half") << 1.0 << 8.0 << 13; // 12.5
    QTest::newRow("rounds down") << 1.0 << 3.0 << 33;
    QTest::newRow("all") << 60.0 << 60.0 << 100;
    QTest::newRow("none of it") << 0.0 << 60.0 << 0;
    // A zero or NaN total gives 0 instead of a division result.
    QTest::newRow("total 0") << 0.0 << 0.0 << 0;
    QTest::newRow("part without a total") << 30.0 << 0.0 << 0;
    QTest::newRow("unreadable total") << 30.0 << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestAnalyticsRules::shares()
{
    QFETCH(double, part);
    QFETCH(double, total);
    QFETCH(int, share);
    QCOMPARE(analytics::share(part, total), share);
}

void TestAnalyticsRules::barWidths_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("fraction");
    QTest::newRow("the first application") << 500.0 << 500.0 << 1.0;
    // Value over largest, held within 0..1. For example, 100/500 gives 0.2, and 900/500 is held at
    // 1.
    QTest::newRow("a fifth") << 100.0 << 500.0 << 0.2;
    QTest::newRow("first application with 0 s") << 0.0 << 0.0 << 0.0;
    QTest::newRow("larger than the first (out of order)") << 900.0 << 500.0 << 1.0;
    QTest::newRow("negative") << -5.0 << 500.0 << 0.0;
    QTest::newRow("unreadable") << std::numeric_limits<double>::quiet_NaN() << 500.0 << 0.0;
    // An infinite largest gives 0, not NaN.
    QTest::newRow("endless first") << 5.0 << std::numeric_limits<double>::infinity() << 0.0;
}

void TestAnalyticsRules::barWidths()
{
    QFETCH(double, value);
    QFETCH(double, largest);
    QFETCH(double, fraction);
    const double got = analytics::barFraction(value, largest);
    // Checked on its own so that a NaN or infinite width fails outright.
    QVERIFY(std::isfinite(got));
    QCOMPARE(got, fraction);
}

void TestAnalyticsRules::priorities_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("priority");
    // Only a whole integer, once trimmed, is kept. Text, trailing letters, fractions and values
    // past int range all give 0.
    QTest::newRow("number") << "10" << 10;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("spaces around") << " 7 " << 7;
    QTest::newRow("emptied") << "" << 0;
    QTest::newRow("text") << "high" << 0;
    QTest::newRow("number then text") << "12abc" << 0;
    QTest::newRow("fraction") << "1.5" << 0;
    QTest::newRow("too large") << "99999999999" << 0;
}

void TestAnalyticsRules::priorities()
{
    QFETCH(QString, typed);
    QFETCH(int, priority);
    QCOMPARE(analytics::parsePriority(typed), priority);
}

void TestAnalyticsRules::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("accepted");
    // The pattern is trimmed before the two-character check, so "  x  " counts as one character.
    QTest::newRow("one character") << "x" << false;
    QTest::newRow("one character in spaces") << "  x  " << false;
    QTest::newRow("two characters") << "vs" << true;
    QTest::newRow("two characters in spaces") << " vs " << true;
    QTest::newRow("empty") << "" << false;
}

void TestAnalyticsRules::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(bool, accepted);
    QCOMPARE(analytics::patternLongEnough(pattern), accepted);
}

// A summary whose first application has no time: every bar reads 0, none is NaN.
void TestAnalyticsRules::summaryWithSilentFirstApplication()
{
    // A negative unknown time and a non-numeric application time in one answer.
    const QJsonObject answer = QJsonDocument::fromJson(R"({
        "totalSeconds": 0, "productiveSeconds": 0, "neutralSeconds": 0,
        "unproductiveSeconds": 0, "unknownSeconds": -4,
        "topApplications": [{"applicationName": "Idle", "totalSeconds": 0},
                            {"applicationName": "Other", "totalSeconds": "x"}]})")
                                   .object();
    const analytics::Summary summary = analytics::readSummary(answer);
    // The negative unknown time is read as 0, and the entry with unreadable seconds is still kept.
    QCOMPARE(summary.unknownSeconds, 0.0);
    QCOMPARE(summary.topApplications.size(), 2);
    // With the first application at 0 seconds, every bar is 0 instead of a division by zero.
    for (const analytics::TopApplication &app : summary.topApplications)
        QCOMPARE(analytics::barFraction(app.seconds, summary.topApplications.first().seconds), 0.0);
}

QTEST_GUILESS_MAIN(TestAnalyticsRules)
#include "tst_analytics_rules.moc"

// The Settings page's rules: times of day and numbers in a 12-hour "." locale and a 24-hour
// "," locale, retention periods, the release checks, and the catalogues' shape.

#include "policies/data_permissions_controller.h"
#include "policies/settings_catalogue.h"
#include "policies/settings_rules.h"

#include <QTest>

using namespace settings_rules;

namespace {

// Built once and shared by every test function. Rows pick one of these by name through
// localeNamed, and initialPeriod loops over both of them directly.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Maps a row's locale column to a QLocale. Any name other than "c" or "de" falls back to the US
// locale, so a mistyped row name quietly runs against US rules.
QLocale localeNamed(const QString &name)
{
    // Only timeShownInLocale uses "c", to prove seconds are dropped even where the locale's own
    // short form would show them.
    if (name == QLatin1String("c"))
        return QLocale::c(); // its short time form has seconds
    return name == QLatin1String("de") ? german : us;
}

// The one Release that releaseProblem accepts, because the "valid" row expects an empty problem.
// Each releaseChecks row spoils exactly one field of it. The braces fill Release's members in
// declaration order, so reordering that struct would shift these values into other fields. The
// hash is upper case here and lower case in the "hash lower case" row, so both cases must pass.
Release validRelease()
{
    return {QStringLiteral("1.2.0"),
            QStringLiteral("Pilot"),
            QStringLiteral("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"),
            QStringLiteral("sig"),
            QString(),
            QStringLiteral("https://downloads.example.com/agent.msi"),
            QString()};
}

} // namespace

// Pure rule functions checked with no window. Each slot ending in _data builds a table, and QtTest
// runs the matching slot once per row.
class TestSettingsRules : public QObject
{
    Q_OBJECT

private slots:
    void timeOfDay_data();
    void timeOfDay();
    void timeShownInLocale_data();
    void timeShownInLocale();
    void customPeriod_data();
    void customPeriod();
    void initialPeriod_data();
    void initialPeriod();
    void numberSetting_data();
    void numberSetting();
    void size_data();
    void size();
    void releaseChecks_data();
    void releaseChecks();
    void catalogues();
    void presetMatching();
};

// In the stored column, empty means refused; otherwise the stored form always has a two-digit
// hour. The US locale takes both 12-hour and 24-hour input, while German refuses AM/PM. In 12-hour
// input, 12 AM maps to hour 0 ("12:15 AM" gives "00:15") and 12 PM stays 12. Hours outside 1–12
// with a marker are refused ("13:00 PM", "0:30 AM"). Surrounding spaces are trimmed (" 9:05 "
// gives "09:05"), and a bare hour without minutes is refused.
void TestSettingsRules::timeOfDay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused

    QTest::newRow("us 24-hour") << "us"
                                << "21:00"
                                << "21:00";
    QTest::newRow("us pm") << "us"
                           << "9:00 PM"
                           << "21:00";
    QTest::newRow("us pm lower, no space") << "us"
                                           << "9:30pm"
                                           << "21:30";
    QTest::newRow("us noon") << "us"
                             << "12:00 PM"
                             << "12:00";
    QTest::newRow("us midnight") << "us"
                                 << "12:15 AM"
                                 << "00:15";
    QTest::newRow("us one digit hour") << "us"
                                       << "9:00"
                                       << "09:00";
    QTest::newRow("us 13 pm") << "us"
                              << "13:00 PM"
                              << "";
    QTest::newRow("us 0 am") << "us"
                             << "0:30 AM"
                             << "";
    QTest::newRow("de 24-hour") << "de"
                                << "21:00"
                                << "21:00";
    QTest::newRow("de one digit hour") << "de"
                                       << " 9:05 "
                                       << "09:05";
    QTest::newRow("de pm refused") << "de"
                                   << "9:00 PM"
                                   << "";
    QTest::newRow("24:00") << "us"
                           << "24:00"
                           << "";
    QTest::newRow("25:61") << "de"
                           << "25:61"
                           << "";
    QTest::newRow("minute 60") << "de"
                               << "10:60"
                               << "";
    QTest::newRow("empty") << "us"
                           << ""
                           << "";
    QTest::newRow("words") << "us"
                           << "nine"
                           << "";
    QTest::newRow("no minutes") << "de"
                                << "21"
                                << "";
}

void TestSettingsRules::timeOfDay()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // A refusal (nullopt) becomes an empty string here, so it compares equal to the empty stored
    // column.
    const std::optional<QString> parsed = parseTimeOfDay(typed, localeNamed(locale));
    QCOMPARE(parsed.value_or(QString()), stored);
}

// Only stored times are listed; the displayed form is derived and checked by round trip, so the
// rows hold for whatever text each locale produces.
void TestSettingsRules::timeShownInLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored");

    QTest::newRow("us evening") << "us"
                                << "21:00";
    QTest::newRow("us morning") << "us"
                                << "07:05";
    QTest::newRow("de evening") << "de"
                                << "21:00";
    QTest::newRow("de midnight") << "de"
                                 << "00:00";
    QTest::newRow("c evening, no seconds") << "c"
                                           << "21:00";
}

void TestSettingsRules::timeShownInLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    // Whatever the locale shows reads back as the stored time.
    const QString shown = showTimeOfDay(stored, localeNamed(locale));
    // The displayed text must parse back to exactly the stored string in the same locale. In the
    // US locale, for example, whatever 12-hour form is shown for 21:00 must come back as "21:00".
    QCOMPARE(parseTimeOfDay(shown, localeNamed(locale)).value_or(QString()), stored);
    // The German form must carry no AM/PM marker, since parseTimeOfDay refuses one in that locale.
    if (locale == QLatin1String("de"))
        QVERIFY(!shown.contains(QLatin1String("M")));
    QCOMPARE(shown.count(QLatin1Char(':')), 1); // hours and minutes, never seconds
    // Text that is not a stored time is shown unchanged, not blanked, so a bad server value stays
    // visible.
    QCOMPARE(showTimeOfDay(QStringLiteral("not a time"), localeNamed(locale)),
             QStringLiteral("not a time"));
}

// A zero in hours means refused. Worked values: 1.5 days is 1.5 × 24 = 36 hours, and 2.4 hours
// rounds to 2. The ceiling is 87600 hours, which is 3650 days × 24. So 3651 days (87624 hours) and
// 87601 hours are refused. Zero, negatives, empty text and words are refused too. "1,5" is
// accepted in German but refused in the US locale.
void TestSettingsRules::customPeriod_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("days");
    QTest::addColumn<int>("hours"); // 0: invalid

    QTest::newRow("de 1,5 days") << "de"
                                 << "1,5" << true << 36;
    QTest::newRow("us 1.5 days") << "us"
                                 << "1.5" << true << 36;
    QTest::newRow("us 1,5 days is no number") << "us"
                                              << "1,5" << true << 0;
    QTest::newRow("de 100 hours") << "de"
                                  << "100" << false << 100;
    QTest::newRow("us 2.4 hours rounds") << "us"
                                         << "2.4" << false << 2;
    QTest::newRow("0 hours") << "us"
                             << "0" << false << 0;
    QTest::newRow("negative") << "de"
                              << "-3" << true << 0;
    QTest::newRow("3650 days") << "us"
                               << "3650" << true << 87600;
    QTest::newRow("87600 hours") << "de"
                                 << "87600" << false << 87600;
    QTest::newRow("87601 hours") << "us"
                                 << "87601" << false << 0;
    QTest::newRow("3651 days") << "de"
                               << "3651" << true << 0;
    QTest::newRow("empty") << "us"
                           << "" << false << 0;
    QTest::newRow("text") << "de"
                          << "abc" << true << 0;
}

void TestSettingsRules::customPeriod()
{
    QFETCH(QString, locale);
    QFETCH(QString, number);
    QFETCH(bool, days);
    QFETCH(int, hours);
    // A preset index of -1 selects the custom path, where the typed number and unit decide the
    // result.
    const std::optional<int> period =
        periodHours(-1, number, days ? PeriodUnit::Days : PeriodUnit::Hours, localeNamed(locale));
    QCOMPARE(period.value_or(0), hours);
    // A preset ignores the custom number.
    QCOMPARE(periodHours(3, number, PeriodUnit::Days, localeNamed(locale)).value_or(0), 168);
}

// Maps a stored hour count back to what the page starts with. A preset hit gives its index (24 →
// 0, 168 → 3, 2160 → 7), and for those the number and unit columns are ignored. Otherwise whole
// days are offered in days (120 → 5 days, 72 → 3 days) and anything else in hours (100 → 100
// hours).
void TestSettingsRules::initialPeriod_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("preset");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("days");

    QTest::newRow("24 preset") << 24 << 0 << 24.0 << false;
    QTest::newRow("168 preset") << 168 << 3 << 168.0 << false;
    QTest::newRow("2160 preset") << 2160 << 7 << 2160.0 << false;
    QTest::newRow("100 custom hours") << 100 << -1 << 100.0 << false;
    QTest::newRow("120 custom days") << 120 << -1 << 5.0 << true;
    QTest::newRow("72 custom days") << 72 << -1 << 3.0 << true;
    QTest::newRow("1 custom hour") << 1 << -1 << 1.0 << false;
}

void TestSettingsRules::initialPeriod()
{
    QFETCH(int, hours);
    QFETCH(int, preset);
    QFETCH(double, number);
    QFETCH(bool, days);
    const PeriodChoice choice = settings_rules::initialPeriod(hours);
    QCOMPARE(choice.presetIndex, preset);
    // Number and unit only matter for a custom choice, so presets skip these checks.
    if (preset < 0) {
        QCOMPARE(choice.number, number);
        QCOMPARE(choice.unit == PeriodUnit::Days, days);
        // What the custom fields start with is the stored period again, in either locale.
        for (const QLocale &locale : {us, german}) {
            // showNumber renders the number in the given locale, and periodHours must read it back
            // to the same hours. Days times 24 must give the stored value again in both the "."
            // and "," locales.
            QCOMPARE(
                periodHours(-1, showNumber(choice.number, locale), choice.unit, locale).value_or(0),
                hours);
        }
    }
}

// Only the syntax is judged here, with no locale. Zero, negatives and a "." decimal are accepted,
// while blanks, words, exponents and a "," decimal are not.
void TestSettingsRules::numberSetting_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sendable");

    QTest::newRow("whole") << "30" << true;
    QTest::newRow("spaces") << " 30 " << true;
    QTest::newRow("zero") << "0" << true; // the service judges the range
    QTest::newRow("negative") << "-5" << true;
    QTest::newRow("decimal") << "2.5" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("letters") << "ten" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("comma") << "2,5" << false;
}

void TestSettingsRules::numberSetting()
{
    QFETCH(QString, typed);
    QFETCH(bool, sendable);
    QCOMPARE(isNumberSetting(typed), sendable);
}

// A zero in bytes means refused. Only a plain run of digits above zero that fits a qint64 is
// taken. The largest qint64 passes, a 20-digit value overflows and is refused, and a sign, decimal
// point, exponent or grouping comma is refused too.
void TestSettingsRules::size_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("bytes"); // 0: refused

    QTest::newRow("plain") << "52428800" << qint64(52428800);
    QTest::newRow("trimmed") << " 10 " << qint64(10);
    QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    QTest::newRow("exponent") << "1e6" << qint64(0);
    QTest::newRow("decimal") << "10.0" << qint64(0);
    QTest::newRow("negative") << "-1" << qint64(0);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("20 digits") << "12345678901234567890" << qint64(0);
    QTest::newRow("plus") << "+5" << qint64(0);
    QTest::newRow("grouped") << "1,000" << qint64(0);
}

void TestSettingsRules::size()
{
    QFETCH(QString, typed);
    QFETCH(qint64, bytes);
    // value_or(0) is unambiguous here because zero itself is refused.
    QCOMPARE(parseSize(typed).value_or(0), bytes);
}

// The field column names the Release member to overwrite, and an empty field leaves validRelease
// untouched. The messages are compared word for word. Emptiness is judged before format: an empty
// hash gives the "required" message, not the hash-format one. A whitespace-only version counts as
// empty. "0x" plus 62 digits is 64 characters long and is still refused.
void TestSettingsRules::releaseChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");

    const QString required = QStringLiteral("Version, hash, and signature are required.");
    const QString urlRequired = QStringLiteral(
        "A download URL is required -- a release an agent cannot fetch is not a release.");
    const QString notHttps = QStringLiteral("The download URL must be an absolute https:// URL.");
    const QString hash = QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters.");
    const QString size = QStringLiteral("Size (bytes) must be a positive whole number.");
    const QString hex64 =
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    QTest::newRow("valid") << ""
                           << ""
                           << "";
    QTest::newRow("no version") << "version"
                                << "  " << required;
    QTest::newRow("no hash") << "hash"
                             << "" << required;
    QTest::newRow("no signature") << "signature"
                                  << "" << required;
    QTest::newRow("no url") << "downloadUrl"
                            << " " << urlRequired;
    QTest::newRow("http") << "downloadUrl"
                          << "http://downloads.example.com/a.msi" << notHttps;
    QTest::newRow("https without host") << "downloadUrl"
                                        << "https://" << notHttps;
    QTest::newRow("file") << "downloadUrl"
                          << "file:///C:/agent.msi" << notHttps;
    QTest::newRow("relative") << "downloadUrl"
                              << "/downloads/agent.msi" << notHttps;
    QTest::newRow("hash lower case") << "hash" << hex64 << "";
    QTest::newRow("hash 63") << "hash" << hex64.left(63) << hash;
    QTest::newRow("hash 65") << "hash" << hex64 + QLatin1Char('0') << hash;
    QTest::newRow("hash 0x") << "hash" << QStringLiteral("0x") + hex64.left(62) << hash;
    QTest::newRow("hash not hex") << "hash" << QString(64, QLatin1Char('g')) << hash;
    QTest::newRow("size exponent") << "sizeBytes"
                                   << "1e6" << size;
    QTest::newRow("size decimal") << "sizeBytes"
                                  << "10.0" << size;
    QTest::newRow("size negative") << "sizeBytes"
                                   << "-1" << size;
    QTest::newRow("size 20 digits") << "sizeBytes"
                                    << "12345678901234567890" << size;
    QTest::newRow("size given") << "sizeBytes"
                                << "52428800"
                                << "";
}

void TestSettingsRules::releaseChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    Release release = validRelease();
    // An unknown field name matches no branch and leaves the release valid.
    if (field == QLatin1String("version"))
        release.version = value;
    else if (field == QLatin1String("hash"))
        release.hash = value;
    else if (field == QLatin1String("signature"))
        release.signature = value;
    else if (field == QLatin1String("downloadUrl"))
        release.downloadUrl = value;
    else if (field == QLatin1String("sizeBytes"))
        release.sizeBytes = value;
    QCOMPARE(releaseProblem(release), problem);
}

// These counts pin the catalogues' shape, so adding or removing an entry means updating them here.
void TestSettingsRules::catalogues()
{
    QCOMPARE(settings_catalogue::settings().size(), 13);
    const settings_catalogue::Setting *timeout =
        settings_catalogue::setting(QStringLiteral("Session.TimeoutMinutes"));
    QVERIFY(timeout);
    QCOMPARE(timeout->tag, QStringLiteral("Saved · not yet enforced"));
    QCOMPARE(settings_catalogue::setting(QStringLiteral("Recording.BlackoutEnd"))->kind,
             settings_catalogue::InputKind::TimeOfDay);
    QVERIFY(!settings_catalogue::setting(QStringLiteral("Unknown.Key")));
    QCOMPARE(settings_catalogue::periodPresets().size(), 8);
    QCOMPARE(settings_catalogue::permissionGroups().size(), 2);
    QCOMPARE(settings_catalogue::permissionGroups().at(0).permissions.size(), 5);
    QCOMPARE(settings_catalogue::permissionGroups().at(1).permissions.size(), 9);
    // The Security preset also grants the two keys that have no switch.
    const QStringList security = settings_catalogue::permissionPresets().at(2).capabilities;
    // 16 is the 5 + 9 switches of the two permission groups plus the two keys checked below, which
    // have no switch.
    QCOMPARE(security.size(), 16);
    QVERIFY(security.contains(QStringLiteral("VeltraDnsOverride")));
    QVERIFY(security.contains(QStringLiteral("VeltraDnsViewAnalytics")));
}

// The viewer preset matches only its exact set of capabilities: one missing, one extra, or none at
// all does not match.
void TestSettingsRules::presetMatching()
{
    const QStringList viewer = settings_catalogue::permissionPresets().at(0).capabilities;
    QVERIFY(DataPermissionsController::matches(
        viewer, {QStringLiteral("VeltraDnsViewLogs"), QStringLiteral("VeltraDnsView")}));
    QVERIFY(!DataPermissionsController::matches(viewer, {QStringLiteral("VeltraDnsView")}));
    QVERIFY(!DataPermissionsController::matches(viewer, {QStringLiteral("VeltraDnsView"),
                                                         QStringLiteral("VeltraDnsViewLogs"),
                                                         QStringLiteral("DeleteRecordings")}));
    QVERIFY(!DataPermissionsController::matches(viewer, {}));
}

// The rules need no window, so the test runs under a core application only.
QTEST_GUILESS_MAIN(TestSettingsRules)

#include "tst_settings_rules.moc"

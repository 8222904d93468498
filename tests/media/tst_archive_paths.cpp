/*
 * Table-driven checks of the two archive_paths helpers. safeArchiveName turns arbitrary text into
 * one folder or file name, and falls back to a given name when nothing usable remains.
 * archivePathFor builds an item's relative path as "employee (workstation)/local date/Recordings
 * or Screenshots/hh-mm-ss_key.extension", using the zone it is given. Each _data slot fills rows
 * that its twin slot fetches and compares, so a new case is one more row with the same columns.
 */
#include "media/archive_paths.h"

#include <QTest>
#include <QTimeZone>

// QTest keeps column values in QVariant, which needs PendingMediaItem declared as a metatype
// before addColumn<PendingMediaItem> can hold it.
Q_DECLARE_METATYPE(PendingMediaItem)

using archive_paths::archivePathFor;
using archive_paths::safeArchiveName;

namespace {

// The trailing Z in captured makes the parsed time UTC, so the zone passed to archivePathFor alone
// decides the local date and time.
PendingMediaItem item(const QString &kind, const QString &key, const QString &employee,
                      const QString &vm, const QString &captured, const QString &extension)
{
    PendingMediaItem i;
    i.kind = kind;
    i.key = key;
    i.employeeName = employee;
    i.vmName = vm;
    i.capturedUtc = QDateTime::fromString(captured, Qt::ISODate);
    i.fileExtension = extension;
    return i;
}

} // namespace

class TestArchivePaths : public QObject
{
    Q_OBJECT

private slots:
    void safeName_data();
    void safeName();
    void pathFor_data();
    void pathFor();
};

void TestArchivePaths::safeName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    const QString unknown = QStringLiteral("Unknown");
    QTest::newRow("plain") << "Jordan Rivera (NW-ENG-01)" << unknown << "Jordan Rivera (NW-ENG-01)";
    QTest::newRow("slash and colon") << "A/B (C:D)" << unknown << "A_B (C_D)";
    // Each of the nine refused characters becomes one underscore, so nine go in and nine come out.
    QTest::newRow("every refused character")
        << QStringLiteral("<>:/\\|?*\"") << unknown << "_________";
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x01") << unknown << "a_b_c_";
    QTest::newRow("DEL and C1 controls, refused by the store too")
        << QStringLiteral("a\u007fb\u0085c") << unknown << "a_b_c";
    // Trailing dots and spaces are stripped together, back to the last other character; ".."
    // strips to nothing and so yields the fallback.
    QTest::newRow("trailing dots and spaces") << "name. . .." << unknown << "name";
    QTest::newRow("white space at both ends") << "  name  " << unknown << "name";
    QTest::newRow("two dots") << ".." << unknown << unknown;
    QTest::newRow("empty") << "" << unknown << unknown;
    // The fallback is whatever the caller passes, and here it differs from the other rows.
    QTest::newRow("only spaces") << "   " << QStringLiteral("bin") << "bin";
    QTest::newRow("80-character cap")
        << QString(300, QLatin1Char('x')) << unknown << QString(80, QLatin1Char('x'));
    // The first 80 characters are 79 x's and a space; the trailing space is stripped again after
    // the cut, which leaves 79.
    QTest::newRow("a cut that would end in a space or full stop")
        << QString(79, QLatin1Char('x')) + QStringLiteral(" tail") << unknown
        << QString(79, QLatin1Char('x'));
    // é takes two bytes in UTF-8, so the 120-byte limit stops at 60 of them, before the
    // 80-character limit applies.
    QTest::newRow("a cut stays within the store's 120 bytes")
        << QString(100, QChar(0x00e9)) << unknown << QString(60, QChar(0x00e9));
    // The emoji takes UTF-16 units 80 and 81, so a cut at 80 would keep half of it; the whole pair
    // goes and 79 x's remain.
    QTest::newRow("a cut never splits a surrogate pair")
        << QString(79, QLatin1Char('x')) + QStringLiteral("\U0001F600") << unknown
        << QString(79, QLatin1Char('x'));
}

void TestArchivePaths::safeName()
{
    QFETCH(QString, text);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(safeArchiveName(text, fallback), expected);
}

void TestArchivePaths::pathFor_data()
{
    QTest::addColumn<PendingMediaItem>("item");
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QString>("expected");

    const QString rec = QStringLiteral("Recording");
    const QString shot = QStringLiteral("Screenshot");

    // 23:30 UTC at +3600 is 00:30 on the next local day, which moves the date folder as well as
    // the time; the key keeps its first eight letters and digits, with the dashes dropped.
    QTest::newRow("late evening UTC is the next day an hour ahead")
        << item(rec, "ab12-cd34-ef56", "Jordan Rivera", "NW-ENG-01", "2026-03-02T23:30:00Z", "mp4")
        << 3600 << "Jordan Rivera (NW-ENG-01)/2026-03-03/Recordings/00-30-00_ab12cd34.mp4";
    QTest::newRow("same moment in UTC")
        << item(rec, "ab12-cd34-ef56", "Jordan Rivera", "NW-ENG-01", "2026-03-02T23:30:00Z", "mp4")
        << 0 << "Jordan Rivera (NW-ENG-01)/2026-03-02/Recordings/23-30-00_ab12cd34.mp4";
    // Five hours behind UTC, 02:05:09 becomes 21:05:09 on the day before.
    QTest::newRow("a zone behind UTC goes back a day")
        << item(rec, "k1", "E", "V", "2026-03-03T02:05:09Z", "webm") << -5 * 3600
        << "E (V)/2026-03-02/Recordings/21-05-09_k1.webm";
    // The employee and workstation are joined as "employee (workstation)", and that folder name
    // gets the same character replacement as safeArchiveName.
    QTest::newRow("slash in the employee, colon in the workstation")
        << item(rec, "k", "A/B", "C:D", "2026-01-01T00:00:00Z", "mp4") << 0
        << "A_B (C_D)/2026-01-01/Recordings/00-00-00_k.mp4";
    // Only the part after the last slash feeds the key; its dashes and dot are dropped before the
    // cut to eight, giving 9f8e7d6c.
    QTest::newRow("screenshot key from its last segment")
        << item(shot, "screens/vm-41/2026/03/02/9f8e-7d6c-5b4a.png", "E", "V",
                "2026-03-02T10:11:12Z", "png")
        << 0 << "E (V)/2026-03-02/Screenshots/10-11-12_9f8e7d6c.png";
    QTest::newRow("screenshot key without a slash")
        << item(shot, "abc_def", "E", "V", "2026-03-02T10:11:12Z", "png") << 0
        << "E (V)/2026-03-02/Screenshots/10-11-12_abcdef.png";
    // An empty extension falls back by kind: mp4 for recordings here, and jpg for screenshots in
    // the next row.
    QTest::newRow("recording without extension")
        << item(rec, "k", "E", "V", "2026-03-02T10:11:12Z", "") << 0
        << "E (V)/2026-03-02/Recordings/10-11-12_k.mp4";
    QTest::newRow("screenshot without extension")
        << item(shot, "a/k", "E", "V", "2026-03-02T10:11:12Z", "") << 0
        << "E (V)/2026-03-02/Screenshots/10-11-12_k.jpg";
    // A non-empty extension that cleans up to nothing takes bin instead.
    QTest::newRow("extension of nothing but dots")
        << item(rec, "k", "E", "V", "2026-03-02T10:11:12Z", "..") << 0
        << "E (V)/2026-03-02/Recordings/10-11-12_k.bin";
    QTest::newRow("extension trying to climb")
        << item(rec, "k", "E", "V", "2026-03-02T10:11:12Z", "/../sh") << 0
        << "E (V)/2026-03-02/Recordings/10-11-12_k._.._sh";
    // ".." alone would fall back, but the joined name ".. (..)" ends in a parenthesis and is kept
    // whole; the key keeps only x.
    QTest::newRow("names trying to climb")
        << item(rec, "../../x", "..", "..", "2026-03-02T10:11:12Z", "mp4") << 0
        << ".. (..)/2026-03-02/Recordings/10-11-12_x.mp4";
    // The 80-character cap applies to the joined folder name, so 300 n's followed by " (V)" come
    // out as 80 n's.
    QTest::newRow("long names are cut to 80")
        << item(rec, "k", QString(300, QLatin1Char('n')), "V", "2026-03-02T10:11:12Z", "mp4") << 0
        << QString(80, QLatin1Char('n')) + QStringLiteral("/2026-03-02/Recordings/10-11-12_k.mp4");
}

void TestArchivePaths::pathFor()
{
    QFETCH(PendingMediaItem, item);
    QFETCH(int, offsetSeconds);
    QFETCH(QString, expected);
    // QTimeZone(seconds) is a fixed offset with no daylight saving, so each row's local time
    // follows exactly from the offset.
    QCOMPARE(archivePathFor(item, QTimeZone(offsetSeconds)), expected);
}

QTEST_GUILESS_MAIN(TestArchivePaths)
#include "tst_archive_paths.moc"

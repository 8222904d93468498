/*
 * Tests ArchiveStore, which writes files under a chosen archive folder. It checks relative paths
 * against rules on segment count, byte length, characters and device names, and refuses writes
 * that would leave less than freeSpaceMargin free. It keeps the chosen folder both in a shared
 * ArchiveState and in a settings file through StoredSettings. Each test builds a Fixture whose
 * free-space callback returns a field the test can change, so space limits are tested without
 * filling a disk. errorOf turns an ArchiveError into its text, or an empty string when nothing is
 * thrown, so expected errors compare as plain strings.
 */
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/platform/platform.h"
#include "host/stored_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper only returns from the helper, so a failed open marks the test failed
// while the caller carries on.
void writeText(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A store over a temporary application-data folder and archive folder, with a free-space
// figure the test controls.
struct Fixture
{
    QTemporaryDir appData;
    QTemporaryDir archive;
    ArchiveState state;
    // Members are built in declaration order, so appData exists before settings takes its path.
    StoredSettings settings{appData.path()};
    // 100 GiB (100 shifted left by 30 bits) by default, well above the margin the
    // freeSpaceBoundary rows imply, so only tests that lower free reach the space check.
    quint64 free = 100ULL << 30;
    // The callback ignores the folder path it is given and returns free as it stands at call time,
    // so a test may change free after construction.
    ArchiveStore store{state, settings, [this](const QString &) { return free; }};

    QString settingsPath() const { return settings.resolvePath(); }
};

// Only ArchiveError is caught; any other exception propagates and fails the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ArchiveError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

class TestArchiveStore : public QObject
{
    Q_OBJECT

private slots:
    void pathRules_data();
    void pathRules();
    void partFileName_data();
    void partFileName();
    void freeSpaceBoundary_data();
    void freeSpaceBoundary();
    void writeReplacesAndHashesWhatIsOnDisk();
    void writeEmptyFile();
    void readBackHashesWhatIsOnDisk_data();
    void readBackHashesWhatIsOnDisk();
    void writeNeedsAFolder();
    void failedRenameLeavesNothingUnderTheTargetName();
    void vanishedFolderFailsWithoutCreatingIt();
    void setFolderPersistsThenAdopts();
    void setFolderFailures_data();
    void setFolderFailures();
    void failedSettingsWriteLeavesStateAlone();
    void clearFolderKeepsFiles();
    void restoreAtStart_data();
    void restoreAtStart();
    void poisonedLock();
};

void TestArchiveStore::pathRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // empty: accepted

    // Segment length is counted in UTF-8 bytes: 120 bytes are accepted and 121 are refused, even
    // when spread over only 41 characters.
    const QString seg121 = QString(121, u'a');
    const QString seg120 = QString(120, u'a');
    // 41 three-byte characters: 123 bytes in UTF-8 though only 41 characters.
    const QString wide41 = QString(41, QChar(0x20ac));

    QTest::newRow("one segment") << "a.png"
                                 << "";
    QTest::newRow("six segments") << "a/b/c/d/e/f.mp4"
                                  << "";
    QTest::newRow("typical") << "Ana Lima - WS-04/2026-12-16/Recordings/12-30-00_ab12cd34.mp4"
                             << "";
    QTest::newRow("120 bytes") << seg120 << "";
    QTest::newRow("unicode") << QStringLiteral("José Müller/日本.png") << "";
    // More than six segments is refused with its own message rather than a per-segment one.
    QTest::newRow("seven segments") << "a/b/c/d/e/f/g"
                                    << "path must have 1 to 6 segments";
    // Empty segments are refused, so an empty path and leading, trailing or doubled slashes all
    // report the empty segment.
    QTest::newRow("empty path") << ""
                                << "unsafe path segment: \"\"";
    QTest::newRow("leading slash") << "/a"
                                   << "unsafe path segment: \"\"";
    QTest::newRow("trailing slash") << "a/"
                                    << "unsafe path segment: \"\"";
    QTest::newRow("double slash") << "a//b"
                                  << "unsafe path segment: \"\"";
    QTest::newRow("dot") << "a/./b"
                         << "unsafe path segment: \".\"";
    QTest::newRow("dot dot middle") << "a/../b"
                                    << "unsafe path segment: \"..\"";
    // The error quotes only the offending segment, not the whole path.
    QTest::newRow("121 bytes") << "a/" + seg121 << "unsafe path segment: \"" + seg121 + "\"";
    QTest::newRow("121+ bytes in few characters")
        << wide41 << "unsafe path segment: \"" + wide41 + "\"";
    // A segment may not end in a space or a dot.
    QTest::newRow("trailing space") << "name "
                                    << "unsafe path segment: \"name \"";
    QTest::newRow("trailing dot") << "a/name."
                                  << "unsafe path segment: \"name.\"";
    QTest::newRow("colon") << "C:/x"
                           << "unsafe path segment: \"C:\"";
    QTest::newRow("backslash") << "a\\..\\b"
                               << "unsafe path segment: \"a\\\\..\\\\b\"";
    QTest::newRow("quote") << "a\"b"
                           << "unsafe path segment: \"a\\\"b\"";
    QTest::newRow("star") << "a*b"
                          << "unsafe path segment: \"a*b\"";
    QTest::newRow("question") << "a?b"
                              << "unsafe path segment: \"a?b\"";
    QTest::newRow("angle") << "a<b>"
                           << "unsafe path segment: \"a<b>\"";
    QTest::newRow("pipe") << "a|b"
                          << "unsafe path segment: \"a|b\"";
    QTest::newRow("newline") << "a\nb"
                             << "unsafe path segment: \"a\\nb\"";
    QTest::newRow("tab") << "a\tb"
                         << "unsafe path segment: \"a\\tb\"";
    // The escape character, DEL and C1 controls such as 0x85 count as controls as well.
    QTest::newRow("escape") << QStringLiteral("a\x1b") << "unsafe path segment: \"a\\u{1b}\"";
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << "unsafe path segment: \"a\\u{7f}\"";
    QTest::newRow("C1 control") << QStringLiteral("a\u0085") << "unsafe path segment: \"a\\u{85}\"";
    // Only the first bad segment is named, though b* is bad too.
    QTest::newRow("first bad segment named") << "a:/b*"
                                             << "unsafe path segment: \"a:\"";
    // Device names are refused in any case and also with an extension; COM followed by a digit is
    // refused, while a longer name that starts with CON, or COM alone, is accepted.
    QTest::newRow("device name") << "x/NUL"
                                 << "unsafe path segment: \"NUL\"";
    QTest::newRow("device name with extension") << "con.mp4"
                                                << "unsafe path segment: \"con.mp4\"";
    QTest::newRow("COM port") << "COM1.png"
                              << "unsafe path segment: \"COM1.png\"";
    QTest::newRow("not a device name") << "CONSOLE.png"
                                       << "";
    QTest::newRow("COM without digit") << "COM.png"
                                       << "";
}

void TestArchiveStore::pathRules()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    QCOMPARE(errorOf([&] { ArchiveStore::checkRelativePath(path); }), error);
}

void TestArchiveStore::partFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("part");
    // The part name appends .part to the full name, keeping any extensions.
    QTest::newRow("extension") << "12-30-00_ab12cd34.mp4"
                               << "12-30-00_ab12cd34.mp4.part";
    QTest::newRow("two dots") << "a.tar.gz"
                              << "a.tar.gz.part";
    // A name with no extension, including one whose only dot is leading, gets .bin inserted before
    // .part.
    QTest::newRow("no extension") << "clip"
                                  << "clip.bin.part";
    QTest::newRow("hidden file") << ".notes"
                                 << ".notes.bin.part";
}

void TestArchiveStore::partFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, part);
    QCOMPARE(ArchiveStore::partFileName(name), part);
}

void TestArchiveStore::freeSpaceBoundary_data()
{
    QTest::addColumn<qint64>("bodySize");
    QTest::addColumn<quint64>("free");
    QTest::addColumn<QString>("error");

    // A write needs the body size plus freeSpaceMargin free: one byte less fails and the exact sum
    // passes.
    const quint64 margin = ArchiveStore::freeSpaceMargin;
    // The message reports the free figure itself, not the shortfall.
    QTest::newRow("one byte short") << qint64(1000) << margin + 1000 - 1
                                    << "not enough free space in the archive folder (2048 MB left)";
    QTest::newRow("exact sum") << qint64(1000) << margin + 1000 << "";
    QTest::newRow("empty body, margin exactly") << qint64(0) << margin << "";
    // The MB figure is free bytes divided by 1048576, rounded down: 5*1048576 + 1048575 bytes
    // shows as 5 MB.
    QTest::newRow("rounds down") << qint64(10) << quint64(5 * 1048576 + 1048575)
                                 << "not enough free space in the archive folder (5 MB left)";
    QTest::newRow("nothing free") << qint64(1) << quint64(0)
                                  << "not enough free space in the archive folder (0 MB left)";
}

void TestArchiveStore::freeSpaceBoundary()
{
    QFETCH(qint64, bodySize);
    QFETCH(quint64, free);
    QFETCH(QString, error);

    Fixture fx;
    fx.store.setFolder(fx.archive.path());
    // free is lowered after setFolder, so the folder is chosen with the default figure and only
    // the write sees the row's value.
    fx.free = free;
    const QByteArray body(bodySize, 'x');
    QCOMPARE(errorOf([&] { fx.store.writeFile(body, QStringLiteral("a/b.bin")); }), error);
    // A refused write leaves no file at the target.
    QCOMPARE(QFile::exists(fx.archive.filePath(QStringLiteral("a/b.bin"))), error.isEmpty());
}

void TestArchiveStore::writeReplacesAndHashesWhatIsOnDisk()
{
    Fixture fx;
    fx.store.setFolder(fx.archive.path());
    const QString rel = QStringLiteral("Ana - WS1/2026-12-16/Recordings/12-30-00_ab12cd34.mp4");

    // The first, larger body is replaced; the result and the file reflect only the second write.
    fx.store.writeFile(QByteArray(5000, 'a'), rel);
    const QByteArray second = QByteArray("second version of the clip");
    const ArchiveWriteResult r = fx.store.writeFile(second, rel);

    // The result path uses native separators, so the expected path is converted the same way.
    const QString target = QDir::toNativeSeparators(fx.archive.filePath(rel));
    QCOMPARE(r.path, target);
    QCOMPARE(r.size, quint64(second.size()));
    QCOMPARE(r.sha256, QString::fromLatin1(
                           QCryptographicHash::hash(second, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(readAll(target), second);
    // No part file remains next to the target after a successful write.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestArchiveStore::writeEmptyFile()
{
    Fixture fx;
    fx.store.setFolder(fx.archive.path());
    // An empty body still creates the file, with a size of 0.
    const ArchiveWriteResult r = fx.store.writeFile(QByteArray(), QStringLiteral("empty"));
    QCOMPARE(r.size, quint64(0));
    QCOMPARE(r.sha256,
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    QVERIFY(QFile::exists(fx.archive.filePath(QStringLiteral("empty"))));
}

void TestArchiveStore::readBackHashesWhatIsOnDisk_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("bodyDigestUsed");
    // A body of 3 MiB plus 17 bytes, so one row can change only its very last byte.
    const QByteArray big(3 * 1024 * 1024 + 17, 'z');
    QTest::newRow("same bytes") << QByteArray("abc") << QByteArray("abc") << true;
    QTest::newRow("same, several chunks") << big << big << true;
    QTest::newRow("one byte differs") << QByteArray("abc") << QByteArray("abd") << false;
    // The copy differs from the file only in its final byte.
    QTest::newRow("differs in a later chunk")
        << big << QByteArray(big).replace(big.size() - 1, 1, "y") << false;
    QTest::newRow("disk holds more") << QByteArray("abcd") << QByteArray("abc") << false;
    QTest::newRow("disk holds less") << QByteArray("ab") << QByteArray("abc") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
}

void TestArchiveStore::readBackHashesWhatIsOnDisk()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, written);
    QFETCH(bool, bodyDigestUsed);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    writeText(path, onDisk);
    // When the file holds exactly the written bytes, the digest comes from the callback; otherwise
    // the result carries the SHA-256 of what is actually on disk.
    const ArchiveWriteResult r =
        ArchiveStore::readBack(path, written, [] { return QStringLiteral("body digest"); });
    // Size always comes from the file on disk, not from the written body.
    QCOMPARE(r.size, quint64(onDisk.size()));
    QCOMPARE(r.path, path);
    QCOMPARE(r.sha256,
             bodyDigestUsed
                 ? QStringLiteral("body digest")
                 : QString::fromLatin1(
                       QCryptographicHash::hash(onDisk, QCryptographicHash::Sha256).toHex()));
}

void TestArchiveStore::writeNeedsAFolder()
{
    Fixture fx;
    // Without a folder, writing and asking for free space both fail with the same message.
    QCOMPARE(errorOf([&] { fx.store.writeFile("x", QStringLiteral("a")); }),
             QStringLiteral("no archive folder chosen"));
    QCOMPARE(errorOf([&] { fx.store.freeSpace(); }), QStringLiteral("no archive folder chosen"));
}

void TestArchiveStore::failedRenameLeavesNothingUnderTheTargetName()
{
    Fixture fx;
    fx.store.setFolder(fx.archive.path());
    // A non-empty folder stands where the file should go: the rename cannot replace it.
    QVERIFY(QDir().mkpath(fx.archive.filePath(QStringLiteral("clip.mp4/inside"))));

    const QString error =
        errorOf([&] { fx.store.writeFile("payload", QStringLiteral("clip.mp4")); });
    // The failure leaves the blocking folder in place and removes the part file.
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(fx.archive.filePath(QStringLiteral("clip.mp4"))).isDir());
    QVERIFY(!QFile::exists(fx.archive.filePath(QStringLiteral("clip.mp4.part"))));
}

void TestArchiveStore::vanishedFolderFailsWithoutCreatingIt()
{
    Fixture fx;
    const QString folder = fx.archive.filePath(QStringLiteral("usb"));
    // This store asks the platform for real free space instead of the fixture figure, so the
    // removed folder must make the write fail and must not be created again.
    ArchiveStore realSpace(fx.state, fx.settings, platform::volumeFreeSpace);
    realSpace.setFolder(folder);
    QVERIFY(QDir(folder).removeRecursively());

    const QString error = errorOf([&] { realSpace.writeFile("x", QStringLiteral("a/b.png")); });
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(folder));
}

void TestArchiveStore::setFolderPersistsThenAdopts()
{
    Fixture fx;
    // The folder has missing parents and quotes in its name; setFolder creates it, removes its
    // write-test file, and the settings JSON escapes the quotes.
    const QString folder = fx.archive.filePath(QStringLiteral("new/nested \"archive\""));
    QCOMPARE(fx.store.setFolder(folder), folder);
    QCOMPARE(fx.store.folder(), std::optional<QString>(folder));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral(".veltrateam-write-test"))));

    QByteArray escaped = folder.toUtf8();
    escaped.replace("\"", "\\\"");
    // The settings file is exactly this JSON object, indented by two spaces with no final newline.
    QCOMPARE(readAll(fx.settingsPath()), "{\n  \"folder\": \"" + escaped + "\"\n}");
    // The settings file lives in a fixed subfolder of the application-data folder.
    QCOMPARE(fx.settingsPath(),
             QDir(fx.appData.path())
                 .filePath(QStringLiteral("com.veltrateam.screenmonitor/archive.json")));
}

void TestArchiveStore::setFolderFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("relative") << "relative"
                              << "choose a full folder path";
    QTest::newRow("parent is a file") << "under-file"
                                      << "cannot use that folder: ";
    QTest::newRow("folder is a file") << "is-file"
                                      << "cannot use that folder: ";
    QTest::newRow("cannot write") << "unwritable"
                                  << "cannot write to that folder: ";
}

void TestArchiveStore::setFolderFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, prefix);

    Fixture fx;
    // A valid folder is set first, so each failure can be shown to leave both the folder and the
    // settings bytes unchanged.
    const QString before = fx.archive.filePath(QStringLiteral("before"));
    fx.store.setFolder(before);
    const QByteArray settingsBefore = readAll(fx.settingsPath());

    QString folder;
    if (kind == QLatin1String("relative")) {
        folder = QStringLiteral("relative/archive");
    } else if (kind == QLatin1String("under-file")) {
        writeText(fx.archive.filePath(QStringLiteral("file")), "x");
        folder = fx.archive.filePath(QStringLiteral("file/archive"));
    } else if (kind == QLatin1String("is-file")) {
        folder = fx.archive.filePath(QStringLiteral("file"));
        writeText(folder, "x");
    } else {
        // A folder in the write test's way makes the folder refuse the test, even for root.
        folder = fx.archive.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral(".veltrateam-write-test"))));
    }

    const QString error = errorOf([&] { fx.store.setFolder(folder); });
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    // Prefixes that end in a space must be followed by some detail.
    if (prefix.endsWith(u' '))
        QVERIFY(error.size() > prefix.size());
    QCOMPARE(fx.store.folder(), std::optional<QString>(before));
    QCOMPARE(readAll(fx.settingsPath()), settingsBefore);
}

void TestArchiveStore::failedSettingsWriteLeavesStateAlone()
{
    Fixture fx;
    // The settings file's place is taken by a folder.
    QVERIFY(QDir().mkpath(fx.settingsPath()));
    const QString error = errorOf([&] { fx.store.setFolder(fx.archive.path()); });
    QVERIFY(!error.isEmpty());
    // When the settings write fails, the folder is not adopted either.
    QCOMPARE(fx.store.folder(), std::nullopt);
}

void TestArchiveStore::clearFolderKeepsFiles()
{
    Fixture fx;
    fx.store.setFolder(fx.archive.path());
    fx.store.writeFile("kept", QStringLiteral("a/kept.png"));

    // Clearing stores a null folder in settings and deletes nothing in the archive.
    fx.store.clearFolder();
    QCOMPARE(fx.store.folder(), std::nullopt);
    QCOMPARE(readAll(fx.settingsPath()), QByteArray("{\n  \"folder\": null\n}"));
    QCOMPARE(readAll(fx.archive.filePath(QStringLiteral("a/kept.png"))), QByteArray("kept"));
    QCOMPARE(errorOf([&] { fx.store.writeFile("x", QStringLiteral("b.png")); }),
             QStringLiteral("no archive folder chosen"));
}

void TestArchiveStore::restoreAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("restored");
    QTest::newRow("stored folder") << "ok" << true;
    QTest::newRow("no file") << "missing" << false;
    QTest::newRow("garbage") << "garbage" << false;
    QTest::newRow("not an object") << "array" << false;
    QTest::newRow("folder is a number") << "number" << false;
    QTest::newRow("folder null") << "null" << false;
    QTest::newRow("no folder member") << "other-members" << false;
    QTest::newRow("folder deleted") << "deleted" << false;
    QTest::newRow("folder now a file") << "now-file" << false;
    QTest::newRow("settings path is a folder") << "settings-dir" << false;
}

void TestArchiveStore::restoreAtStart()
{
    QFETCH(QString, kind);
    QFETCH(bool, restored);

    Fixture fx;
    const QString folder = fx.archive.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(folder));
    // Settings bytes for folder as StoredSettings builds them, used by every row that needs a
    // valid file.
    const QByteArray stored = StoredSettings::serialize(folder);
    const QString path = fx.settingsPath();

    // Every row except ok leaves restore nothing to adopt: broken JSON, wrong types, null, a
    // missing member, a folder that is gone or is now a file, or a settings path that is a folder.
    if (kind == QLatin1String("ok"))
        writeText(path, stored);
    else if (kind == QLatin1String("garbage"))
        writeText(path, "{\"folder\": \"/tmp\"");
    else if (kind == QLatin1String("array"))
        writeText(path, "[\"/tmp\"]");
    else if (kind == QLatin1String("number"))
        writeText(path, "{\"folder\": 12}");
    else if (kind == QLatin1String("null"))
        writeText(path, "{\"folder\": null}");
    else if (kind == QLatin1String("other-members"))
        writeText(path, "{\"path\": \"/tmp\"}");
    else if (kind == QLatin1String("deleted")) {
        writeText(path, stored);
        QVERIFY(QDir(folder).removeRecursively());
    } else if (kind == QLatin1String("now-file")) {
        writeText(path, stored);
        QVERIFY(QDir(folder).removeRecursively());
        writeText(folder, "x");
    } else if (kind == QLatin1String("settings-dir")) {
        QVERIFY(QDir().mkpath(path));
    }

    // restore throws nothing on these rows; a bad or stale file only leaves the folder unset.
    fx.store.restore();
    QCOMPARE(fx.store.folder().has_value(), restored);
    if (restored)
        QCOMPARE(*fx.store.folder(), folder);
}

void TestArchiveStore::poisonedLock()
{
    Fixture fx;
    fx.store.setFolder(fx.archive.path());
    try {
        // withFolder hands the holder a mutable reference to the folder, which is changed and then
        // left half-changed when the holder throws.
        fx.state.withFolder([](std::optional<QString> &f) -> int {
            f = QStringLiteral("half-changed");
            throw std::runtime_error("holder failed");
        });
    } catch (const std::runtime_error &) {
    }

    // Once poisoned, the folder reads as unset and every other call fails with this message,
    // setFolder included.
    const QString poisoned = QStringLiteral("archive state poisoned");
    QCOMPARE(fx.store.folder(), std::nullopt);
    QCOMPARE(errorOf([&] { fx.store.writeFile("x", QStringLiteral("a")); }), poisoned);
    QCOMPARE(errorOf([&] { fx.store.freeSpace(); }), poisoned);
    QCOMPARE(errorOf([&] { fx.store.clearFolder(); }), poisoned);
    QCOMPARE(errorOf([&] { fx.store.setFolder(fx.archive.path()); }), poisoned);
}

QTEST_GUILESS_MAIN(TestArchiveStore)
#include "tst_archive_store.moc"

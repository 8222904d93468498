/*
 * Drives MediaArchiveSync against a SyncFixture that supplies a simulated media service, an
 * archive folder, fault switches and a journal of service calls. Each test builds its own fixture,
 * seeds media with addMedia, usually picks the folder with chooseArchive, and then either calls
 * start(), which schedules a pass at once, or calls startWithoutFirstPass() and runs passes itself
 * through runPass. The checks cover where files land (the paths come from archive_paths), receipts
 * in batches of 25, backoff that doubles on failure and resets on success, and passes that never
 * overlap. They also check that a pass ends at the next sign-in and that Save & Clear removes only
 * what was saved before it began.
 */
#include "sync_fixture.h"

#include "core/errors.h"
#include "host/platform/platform.h"
#include "media/archive_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace mediatest;

namespace {

const QString recording = QStringLiteral("Recording");
const QString screenshot = QStringLiteral("Screenshot");

// One addMedia spec: the kind, how many items, and the size of each item; three recordings of 1000
// bytes later add up to 3000 cleared bytes.
QJsonObject media(const QString &kind, int count, qint64 size)
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("count"), count},
            {QStringLiteral("sizeBytes"), double(size)}};
}

// Waits for the pass and returns its UserError message, or an empty string if it finished; any
// other exception propagates to the test.
QString failureOf(QCoro::Task<int> task)
{
    try {
        testsupport::waitFor(std::move(task));
    } catch (const UserError &e) {
        return e.message();
    }
    return {};
}

// Every regular file under the folder, relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden files are listed too, so a leftover dot-file would show up; the list is sorted so it
    // can be compared with a sorted expectation.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QString expectedPath(const sim::MediaItem &m)
{
    // The item goes through the same pending JSON the sync reads, and the expectations place files
    // by UTC time.
    return archive_paths::archivePathFor(PendingMediaItem::fromJson(m.toPendingJson()),
                                         QTimeZone::utc());
}

} // namespace

class TestMediaArchiveSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savesEveryFileInItsPlace();
    void receiptsGoInBatchesOf25();
    void refusedReceiptsFailThePass();
    void backoffDoublesToTenMinutesAndResets();
    void withoutAFolderOnlyTheStatusIsRead();
    void saveAndClearNeedsAFolder();
    void saveAndClearSavesThenClearsUpToItsStart();
    void incompleteDownloadsAreNotReceipted_data();
    void incompleteDownloadsAreNotReceipted();
    void hostFailuresEndThePass_data();
    void hostFailuresEndThePass();
    void namesThatTryToEscapeStayInside();
    void passesNeverOverlap();
    void aPassEndsWithItsSignIn();
    void aSoonerPassKeepsItsTurn();
    void serviceFailuresEndThePass_data();
    void serviceFailuresEndThePass();
};

void TestMediaArchiveSync::initTestCase()
{
    // Turns off info logging from the simulator categories so the test output stays readable.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestMediaArchiveSync::savesEveryFileInItsPlace()
{
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 130, 3000)); // two pages of pending recordings
    QJsonObject unknownSize = media(screenshot, 3, 9000);
    unknownSize.insert(QStringLiteral("sizeListed"), false);
    f.addMedia(unknownSize);
    // 135 files in all: 130 recordings, 3 screenshots of unlisted size and 2 that list theirs.
    f.addMedia(media(screenshot, 2, 5000));
    testsupport::waitFor(f.sync->start());

    QSignalSpy passes(f.sync.get(), &MediaArchiveSync::passFinished);
    QVERIFY(passes.wait(20000));
    QCOMPARE(f.sync->lastError(), QString());
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.sync->savedThisSession(), 135);
    QCOMPARE(f.sync->passFiles(), 135);
    QVERIFY(!f.sync->isRunning());
    QVERIFY(f.sync->lastPassUtc().isValid());
    // A pass that succeeds sets the next pass at the initial backoff.
    QCOMPARE(f.sync->scheduledDelayMs(), MediaArchiveSync::initialBackoffMs);
    QVERIFY(f.sync->hasServerStatus());
    QCOMPARE(f.sync->pendingRecordings(), 0);
    QCOMPARE(f.sync->lastSavedDevice(), QStringLiteral("WS-TEST"));

    qint64 bytes = 0;
    QStringList expected;
    for (const sim::MediaItem &m : f.items()) {
        const QString path = expectedPath(m);
        expected.append(path);
        QFile file(f.archive + QLatin1Char('/') + path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.readAll(), m.bytes());
        QCOMPARE(m.savedDevice, QStringLiteral("WS-TEST"));
        bytes += m.sizeBytes;
    }
    expected.sort();
    QCOMPARE(filesUnder(f.archive), expected);
    QCOMPARE(f.sync->savedBytesThisSession(), bytes);
    // The second page was asked for with the first page's cursor.
    QCOMPARE(f.journal().calls.count(QStringLiteral("pending")), 3);
}

void TestMediaArchiveSync::receiptsGoInBatchesOf25()
{
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 60, 100));
    f.startWithoutFirstPass();
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 60);
    // 60 files make batches of 25, 25 and 10.
    QCOMPARE(f.journal().receiptBatches, (QList<int>{25, 25, 10}));
    // The receipt after the 25th file came before the 26th download.
    const QStringList &calls = f.journal().calls;
    const qsizetype firstReceipt = calls.indexOf(QStringLiteral("receipts"));
    QCOMPARE(calls.mid(0, firstReceipt).count(QStringLiteral("download")), 26);
}

void TestMediaArchiveSync::refusedReceiptsFailThePass()
{
    SyncFixture f;
    f.chooseArchive();
    const QStringList keys = f.addMedia(media(recording, 3, 100));
    // The service refuses two of the three receipts; the message counts both and names the first
    // refused item.
    f.faults().refuseReceipts = 2;
    f.startWithoutFirstPass();
    const QString failure = failureOf(f.sync->runPass());
    QCOMPARE(failure, QStringLiteral("The server refused 2 saved file(s): Recording ") +
                          keys.at(0) + QStringLiteral(": refused"));
    QCOMPARE(f.sync->lastError(), failure);
    // Refused items stay pending on the service, so the count stays at 2.
    QCOMPARE(f.pendingCount(), 2);
    // Refused files are written again by the next pass.
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 2);
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.sync->lastError(), QString());
}

void TestMediaArchiveSync::backoffDoublesToTenMinutesAndResets()
{
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 1, 100));
    // The backoff starts at one minute before any pass has run.
    QCOMPARE(f.sync->backoffMs(), 60000);
    testsupport::waitFor(f.sync->start());
    QCOMPARE(f.sync->scheduledDelayMs(), 0);
    f.sync->schedule(MediaArchiveSync::initialBackoffMs); // this test runs the passes itself

    f.faults().failCall = QStringLiteral("pending");
    f.faults().failCount = 5;
    QList<int> delays;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!failureOf(f.sync->runPass()).isEmpty());
        delays.append(f.sync->scheduledDelayMs());
    }
    // From 60000 each failure doubles the delay, and the delay is capped at 600000 (ten minutes),
    // so the fourth and fifth failures both give 600000.
    QCOMPARE(delays, (QList<int>{120000, 240000, 480000, 600000, 600000}));
    QCOMPARE(f.sync->lastError(), QStringLiteral("The media store is unavailable right now."));

    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 1);
    // One success resets both the next delay and the backoff to one minute, and clears the error.
    QCOMPARE(f.sync->scheduledDelayMs(), 60000);
    QCOMPARE(f.sync->backoffMs(), 60000);
    QCOMPARE(f.sync->lastError(), QString());

    // Stopped, a pass in flight schedules nothing.
    f.sync->stop();
    // -1 means no pass is scheduled.
    QCOMPARE(f.sync->scheduledDelayMs(), -1);
    testsupport::waitFor(f.sync->runPass());
    QCOMPARE(f.sync->scheduledDelayMs(), -1);
}

void TestMediaArchiveSync::withoutAFolderOnlyTheStatusIsRead()
{
    SyncFixture f;
    f.addMedia(media(recording, 2, 100));
    f.startWithoutFirstPass();
    QVERIFY(!f.sync->hasFolder());
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 0);
    // Without a folder, a pass only reads the status; the pending count comes from that status,
    // and the next pass is set one minute out.
    QCOMPARE(f.journal().calls, QStringList{QStringLiteral("status")});
    QVERIFY(f.sync->hasServerStatus());
    QCOMPARE(f.sync->pendingRecordings(), 2);
    QCOMPARE(f.sync->scheduledDelayMs(), 60000);

    // Cancelling the picker changes nothing.
    QCOMPARE(testsupport::waitFor(f.sync->chooseFolder()), std::nullopt);
    QCOMPARE(f.sync->scheduledDelayMs(), 60000);

    f.picker.answer = f.archive;
    QCOMPARE(testsupport::waitFor(f.sync->chooseFolder()), std::optional<QString>(f.archive));
    QCOMPARE(f.sync->folderText(), f.archive);
    // Choosing a folder schedules a pass at once; QTRY waits for that timer-driven pass to empty
    // the service.
    QCOMPARE(f.sync->scheduledDelayMs(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.pendingCount(), 0, 30000);
}

void TestMediaArchiveSync::saveAndClearNeedsAFolder()
{
    SyncFixture f;
    f.addMedia(media(recording, 1, 100));
    try {
        testsupport::waitFor(f.sync->saveAndClear(QStringLiteral("test-vm")));
        QFAIL("save and clear went ahead without a folder");
    } catch (const UserError &e) {
        // The folder check comes before any service call, so the journal stays empty and the item
        // stays pending.
        QCOMPARE(e.message(), QStringLiteral("Choose a folder to save to first."));
    }
    QCOMPARE(f.journal().calls, QStringList());
    QCOMPARE(f.pendingCount(), 1);
}

void TestMediaArchiveSync::saveAndClearSavesThenClearsUpToItsStart()
{
    SyncFixture f;
    f.chooseArchive();
    // The two workstations come from the simulated server's database, so the test uses their real
    // ids.
    const auto vmRow = f.server.database().one(
        QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = 'VM-0041'"));
    const auto otherRow = f.server.database().one(
        QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = 'VM-0042'"));
    QVERIFY(vmRow && otherRow);
    const QString vm = vmRow->value(0).toString();
    const QString other = otherRow->value(0).toString();

    QJsonObject mine = media(recording, 3, 1000);
    mine.insert(QStringLiteral("virtualMachineId"), vm);
    f.addMedia(mine);
    QJsonObject myShots = media(screenshot, 2, 5000);
    myShots.insert(QStringLiteral("virtualMachineId"), vm);
    f.addMedia(myShots);
    QJsonObject later = media(recording, 1, 1000); // captured after the clear was asked for
    later.insert(QStringLiteral("virtualMachineId"), vm);
    later.insert(QStringLiteral("capturedUtc"),
                 QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs));
    f.addMedia(later);
    QJsonObject theirs = media(recording, 2, 1000);
    theirs.insert(QStringLiteral("virtualMachineId"), other);
    f.addMedia(theirs);

    f.startWithoutFirstPass();
    f.sync->stop(); // no scheduled pass in the way
    const ClearAnswer answer = testsupport::waitFor(f.sync->saveAndClear(vm));
    // Six saved (3 recordings, 2 screenshots and the later clip), but only the three earlier
    // recordings are cleared: 3 × 1000 = 3000 bytes.
    QCOMPARE(answer.saved, 6);
    QCOMPARE(answer.recordingsCleared, 3);
    QCOMPARE(answer.recordingBytes, 3000);
    QCOMPARE(answer.screenshotsCleared, 2);
    QCOMPARE(answer.recordingsNotSaved, 0);
    QCOMPARE(answer.screenshotFilesNotSaved, 0);

    const QList<sim::MediaItem> left = f.items();
    QCOMPARE(left.size(), 3); // the later clip (saved, kept) and the other workstation's two
    int otherPending = 0;
    for (const sim::MediaItem &m : left) {
        if (m.virtualMachineId == vm)
            QVERIFY(m.savedUtc.isValid());
        else
            otherPending += m.savedUtc.isValid() ? 0 : 1;
    }
    QCOMPARE(otherPending, 2);
    QCOMPARE(f.sync->scheduledDelayMs(), -1); // a workstation's pass schedules nothing
}

void TestMediaArchiveSync::incompleteDownloadsAreNotReceipted_data()
{
    QTest::addColumn<bool>("longer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("shorter") << false
                             << "A recording downloaded incompletely (667 of 1000 bytes); it "
                                "will be retried.";
    QTest::newRow("longer") << true
                            << "A recording downloaded incompletely (1017 of 1000 bytes); it "
                               "will be retried.";
}

void TestMediaArchiveSync::incompleteDownloadsAreNotReceipted()
{
    QFETCH(bool, longer);
    QFETCH(QString, expected);
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 3, 1000));
    (longer ? f.faults().extendDownloads : f.faults().truncateDownloads) = 1;
    f.startWithoutFirstPass();
    QCOMPARE(failureOf(f.sync->runPass()), expected);
    QCOMPARE(f.journal().receiptBatches, QList<int>());
    QCOMPARE(f.pendingCount(), 3);
    QCOMPARE(filesUnder(f.archive), QStringList());
    // One failure doubles the backoff to 120000.
    QCOMPARE(f.sync->scheduledDelayMs(), 120000);

    // The retried pass downloads all three in full and receipts them.
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 3);
    QCOMPARE(f.pendingCount(), 0);
}

void TestMediaArchiveSync::hostFailuresEndThePass_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("disk full") << "full"
                               << "Could not save a file to this computer: not enough free space "
                                  "in the archive folder (1024 MB left)";
    QTest::newRow("folder replaced by a file") << "gone"
                                               << "Could not save a file to this computer: ";
    QTest::newRow("read-only folder") << "readonly"
                                      << "Could not save a file to this computer: ";
}

void TestMediaArchiveSync::hostFailuresEndThePass()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    // Permission bits do not stop root, so the read-only case cannot fail for root.
    if (fault == QLatin1String("readonly") && ::geteuid() == 0)
        QSKIP("file permissions do not bind root");
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 2, 1000));
    if (fault == QLatin1String("full")) {
        // 1 << 30 bytes free is shown in the message as 1024 MB.
        f.freeBytes = 1ULL << 30;
    } else if (fault == QLatin1String("gone")) {
        QVERIFY(QDir(f.archive).removeRecursively());
        QFile blocker(f.archive);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        // Owner read and search only: the folder can be listed, but nothing can be created in it.
        QFile::setPermissions(f.archive, QFile::ReadOwner | QFile::ExeOwner);
    }
    f.startWithoutFirstPass();
    const QString failure = failureOf(f.sync->runPass());
    // Write permission comes back before any check, because a failed QCOMPARE returns at once and
    // the fixture must still be able to remove the folder.
    QFile::setPermissions(f.archive, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (fault == QLatin1String("full"))
        QCOMPARE(failure, expected);
    else
        QVERIFY2(failure.startsWith(expected) && failure.size() > expected.size(),
                 qPrintable(failure));
    QCOMPARE(f.sync->lastError(), failure);
    // A single host failure backs off like a service failure: 60000 doubled.
    QCOMPARE(f.sync->backoffMs(), 120000);
    QCOMPARE(f.journal().receiptBatches, QList<int>());
    QCOMPARE(f.pendingCount(), 2);
}

void TestMediaArchiveSync::namesThatTryToEscapeStayInside()
{
    SyncFixture f;
    f.chooseArchive();
    QJsonObject hostile = media(recording, 1, 100);
    hostile.insert(QStringLiteral("employeeName"), QStringLiteral("../../.."));
    // Backslashes, a colon, a control character and a slash in one name.
    hostile.insert(QStringLiteral("vmName"), QStringLiteral("C:\\Windows\\..\x01/etc"));
    hostile.insert(QStringLiteral("key"), QStringLiteral("../../../../passwd"));
    hostile.insert(QStringLiteral("fileExtension"), QStringLiteral("/../../x"));
    f.addMedia(hostile);
    QJsonObject longNames = media(screenshot, 1, 100);
    longNames.insert(QStringLiteral("employeeName"), QString(300, QChar(0x00e9)));
    // The joined folder name is cut by the 120-byte limit, and a name made only of dots has
    // nothing left after stripping.
    longNames.insert(QStringLiteral("vmName"), QString(300, QLatin1Char('.')));
    longNames.insert(QStringLiteral("key"), QStringLiteral("a/b/.."));
    longNames.insert(QStringLiteral("fileExtension"), QStringLiteral(". ."));
    f.addMedia(longNames);
    QJsonObject device = media(recording, 1, 100);
    // Names that the Windows file system reserves for devices.
    device.insert(QStringLiteral("employeeName"), QStringLiteral("NUL"));
    device.insert(QStringLiteral("vmName"), QStringLiteral("COM1"));
    f.addMedia(device);

    f.startWithoutFirstPass();
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 3);
    const QStringList files = filesUnder(f.archive);
    QCOMPARE(files.size(), 3);
    for (const sim::MediaItem &m : f.items()) {
        const QString path = expectedPath(m);
        QVERIFY2(files.contains(path), qPrintable(path));
        QVERIFY(!path.contains(QLatin1String("/../")));
    }
    // Nothing landed beside the archive folder.
    QCOMPARE(QDir(f.archiveRoot.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Archive")});
}

void TestMediaArchiveSync::passesNeverOverlap()
{
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 30, 1000));
    f.startWithoutFirstPass();
    // Stopping cancels the scheduled pass, so only the three passes below run.
    f.sync->stop();
    // Three passes asked for at once run one after the other; the later ones find nothing.
    QCoro::Task<int> first = f.sync->runPass();
    QCoro::Task<int> second = f.sync->runPass();
    QCoro::Task<int> third = f.sync->runPass();
    QCOMPARE(testsupport::waitFor(std::move(first)), 30);
    QCOMPARE(testsupport::waitFor(std::move(second)), 0);
    QCOMPARE(testsupport::waitFor(std::move(third)), 0);
    // Each file is downloaded and receipted exactly once: 30 downloads, batches of 25 and 5.
    QCOMPARE(f.journal().receiptBatches, (QList<int>{25, 5}));
    QCOMPARE(f.journal().calls.count(QStringLiteral("download")), 30);
}

void TestMediaArchiveSync::aPassEndsWithItsSignIn()
{
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 5, 1000));
    // Each download takes 100 ms, so the sign-out and sign-in below happen while the pass is still
    // downloading.
    f.faults().slowDownloadMs = 100;
    f.startWithoutFirstPass();
    QCoro::Task<int> pass = f.sync->runPass();
    QTRY_VERIFY(f.journal().calls.contains(QStringLiteral("download")));

    // The administrator signs out and the next one signs in while the pass waits for a file:
    // the pass ends at its next step instead of going on with the next sign-in's token.
    f.sync->stop();
    f.startWithoutFirstPass();
    bool ended = false;
    try {
        testsupport::waitFor(std::move(pass));
    } catch (const std::exception &) {
        ended = true;
    }
    QVERIFY(ended);
    QVERIFY(f.journal().calls.count(QStringLiteral("download")) < 5);
    QVERIFY(f.journal().receiptBatches.isEmpty());
    QVERIFY(!f.sync->isRunning());
    // A pass ended by a new sign-in is not reported as an error.
    QCOMPARE(f.sync->lastError(), QString());

    // The next sign-in's own pass saves every file, those written before included.
    f.faults().slowDownloadMs = 0;
    // Files downloaded before the pass ended were never receipted, so they stay pending and are
    // saved again here.
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 5);
    QCOMPARE(f.pendingCount(), 0);
}

void TestMediaArchiveSync::aSoonerPassKeepsItsTurn()
{
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 3, 1000));
    f.faults().slowDownloadMs = 50;
    f.startWithoutFirstPass();
    QCoro::Task<int> pass = f.sync->runPass();
    QTRY_VERIFY(f.journal().calls.contains(QStringLiteral("download")));

    // A pass asked for while one runs (a folder chosen, the app started) is not pushed back to
    // the interval the ending pass sets.
    f.sync->schedule(5000);
    QCOMPARE(testsupport::waitFor(std::move(pass)), 3);
    QCOMPARE(f.sync->scheduledDelayMs(), 5000);

    // Without one, the ending pass sets the interval.
    f.sync->stop();
    f.startWithoutFirstPass();
    f.faults().slowDownloadMs = 0;
    testsupport::waitFor(f.sync->runPass());
    QCOMPARE(f.sync->scheduledDelayMs(), MediaArchiveSync::initialBackoffMs);
}

void TestMediaArchiveSync::serviceFailuresEndThePass_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("written");
    QTest::newRow("listing") << "pending" << 0;
    QTest::newRow("download") << "download" << 0;
    // The receipts call comes after the first recording is written, so one file is on disk; for a
    // listing or download failure nothing is written.
    QTest::newRow("receipts") << "receipts" << 1;
}

void TestMediaArchiveSync::serviceFailuresEndThePass()
{
    QFETCH(QString, call);
    QFETCH(int, written);
    SyncFixture f;
    f.chooseArchive();
    f.addMedia(media(recording, 1, 1000));
    f.addMedia(media(screenshot, 1, 1000));
    f.faults().failCall = call;
    f.faults().failCount = 1;
    f.startWithoutFirstPass();
    QCOMPARE(failureOf(f.sync->runPass()),
             QStringLiteral("The media store is unavailable right now."));
    // A failed recordings step skips the screenshots.
    QCOMPARE(f.journal().calls.count(QStringLiteral("pending")), 1);
    QCOMPARE(filesUnder(f.archive).size(), written);
    // Nothing was receipted, so the next pass saves both items.
    QCOMPARE(f.pendingCount(), 2);
    QCOMPARE(testsupport::waitFor(f.sync->runPass()), 2);
    QCOMPARE(f.pendingCount(), 0);
}

QTEST_MAIN(TestMediaArchiveSync)
#include "tst_media_archive_sync.moc"

// The sync process killed at random moments during long passes, then run again: nothing
// partial ever stands under a file's own name, every receipted file is on disk whole, and the
// rest is saved by a later run.

#include "areas/media/media_items.h"
#include "core/db/database.h"
#include "core/sim_server.h"
#include "media/archive_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// The driver must not outlive the test (it would keep whatever the test's caller handed down).
void startDriver(QProcess &driver, const QStringList &args)
{
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    driver.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    driver.start(QStringLiteral(MEDIA_SYNC_DRIVER), args);
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

class TestMediaKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    }
    void killedPassesLoseNothing();

private:
    struct Expected
    {
        QByteArray sha;
        qint64 size = 0;
    };
    // Checks the folder against the service; answers the receipted count.
    int verifyArchive(sim::SimServer &server, const QString &folder, bool complete);
    QHash<QString, Expected> m_expected; // relative path -> content
};

int TestMediaKill::verifyArchive(sim::SimServer &server, const QString &folder, bool complete)
{
    int saved = 0;
    // Every file under a target's own name is exactly the service's file.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int parts = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (relative.endsWith(QLatin1String(".part"))) {
            ++parts;
            continue;
        }
        [&] {
            QVERIFY2(m_expected.contains(relative), qPrintable(relative));
            QVERIFY2(sha256Of(path) == m_expected.value(relative).sha, qPrintable(relative));
        }();
    }
    // Every receipted file is on disk with its size and content.
    int pending = 0;
    for (const sim::MediaItem &m : sim::MediaItemStore(server.database()).all()) {
        const QString relative =
            archive_paths::archivePathFor(PendingMediaItem::fromJson(m.toPendingJson()));
        if (!m.savedUtc.isValid()) {
            ++pending;
            continue;
        }
        ++saved;
        const QString path = folder + QLatin1Char('/') + relative;
        [&] {
            QVERIFY2(QFileInfo(path).size() == m.sizeBytes, qPrintable(relative));
            QVERIFY2(sha256Of(path) == m_expected.value(relative).sha, qPrintable(relative));
        }();
    }
    if (complete) {
        [&] {
            QCOMPARE(pending, 0);
            QCOMPARE(parts, 0);
        }();
    }
    qInfo("%d of %d receipted, %d pending, %d temporary files", saved, saved + pending, pending,
          parts);
    return saved;
}

void TestMediaKill::killedPassesLoseNothing()
{
    sim::SimConfig config;
    config.passwordIterations = 1000;
    sim::SimServer server(config);
    QVERIFY(server.listen(0) != 0);
    server.database().exec(QStringLiteral("DELETE FROM media_items"));

    sim::MediaItemStore store(server.database());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < 160; ++i) {
        sim::MediaItem m;
        const bool clip = i % 4 == 0;
        m.kind = clip ? QStringLiteral("Recording") : QStringLiteral("Screenshot");
        m.key = clip ? QStringLiteral("clip%1").arg(i, 4, 10, QLatin1Char('0'))
                     : QStringLiteral("screens/kill/shot%1").arg(i, 4, 10, QLatin1Char('0'));
        m.virtualMachineId = QStringLiteral("vm-kill");
        m.employeeName = QStringLiteral("Kill Test");
        m.vmName = QStringLiteral("KILL-01");
        m.capturedUtc = base.addSecs(i * 97);
        m.fileExtension = clip ? QStringLiteral("mp4") : QStringLiteral("png");
        m.sizeBytes = clip ? 3 * 1024 * 1024 + i : 40 * 1024 + i;
        m.contentSeed = quint64(i) + 11;
        const sim::MediaItem stored = store.insert(m);
        const QByteArray bytes = stored.bytes();
        m_expected.insert(
            archive_paths::archivePathFor(PendingMediaItem::fromJson(stored.toPendingJson())),
            {sha256(bytes), bytes.size()});
    }

    QTemporaryDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/archive");
    const QStringList args{
        QStringLiteral("--service"), server.baseUrl().toString(),
        QStringLiteral("--folder"),  folder,
        QStringLiteral("--appdata"), scratch.path() + QStringLiteral("/appdata")};

    QRandomGenerator random(20260316);
    int killed = 0;
    int savedBefore = 0;
    int progressed = 0;
    // A busy machine starts the driver slowly: a round that saved nothing gives the next one
    // a second more, so that kills still fall in passes that save.
    int slowStart = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess driver;
        startDriver(driver, args);
        QVERIFY(driver.waitForStarted());
        const int wait = 500 + slowStart + int(random.bounded(2000));
        QTest::qWait(wait);
        if (driver.state() != QProcess::NotRunning) {
            driver.kill(); // SIGKILL
            ++killed;
        }
        QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning, 10000);
        const int saved = verifyArchive(server, folder, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(saved >= savedBefore);
        progressed += saved > savedBefore ? 1 : 0;
        if (saved == savedBefore)
            slowStart += 1000;
        savedBefore = saved;
    }
    // The kills fell in the middle of passes that were saving.
    QVERIFY(killed >= 3);
    QVERIFY(progressed >= 1);

    // A run left alone saves the rest.
    QProcess driver;
    startDriver(driver, args);
    QVERIFY(driver.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning, 90000);
    QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.exitCode(), 0);
    verifyArchive(server, folder, true);
}

QTEST_GUILESS_MAIN(TestMediaKill)
#include "tst_media_kill.moc"

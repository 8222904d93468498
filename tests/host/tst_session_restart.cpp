// End to end: an administrator signs in against the stand-in service with a real Secret
// Service on a private bus; the real program, started hidden in the tray (--minimized, no
// display at all), signs back in from what was kept and saves a pending file, is killed, and
// started again the same way saves the next one without any input.
//
// The sign-in is the console's own (its session service and keeper on the program's local
// store and credential store), run in the test so no typing is needed. The renewal cookie
// rotates on every renewal and the service refuses a replaced one, so the second run only
// signs in when the first kept the cookie it was given.

#include "areas/media/media_items.h"
#include "core/api_client.h"
#include "core/credential_store.h"
#include "core/db/database.h"
#include "core/local_store.h"
#include "core/session_keeper.h"
#include "core/session_service.h"
#include "core/sim_server.h"
#include "media/archive_paths.h"
#include "private_secret_service.h"
#include "task_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

const QString avery = QStringLiteral("avery.stone@northwind.example");
const QString averyPassword = QStringLiteral("SuperDemo-1");
// The program's own name: its folder under the roaming app data and the credential store's
// service.
const QString identifier = QStringLiteral("com.veltrateam.screenmonitor");

// A child that must not outlive the test.
void startChild(QProcess &process, const QString &program, const QStringList &args)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    process.start(program, args);
}

} // namespace

class TestSessionRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAndRestartedMinimizedSavesWithoutInput();

private:
    // A pending screenshot on the service; answers its key.
    QString addPendingScreenshot(int n);
    bool isSaved(const QString &key);
    QString archivedPath(const QString &key) const;

    std::unique_ptr<sim::SimServer> m_sim;
    QString m_folder;
};

void TestSessionRestart::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

QString TestSessionRestart::addPendingScreenshot(int n)
{
    sim::MediaItem m;
    m.kind = QStringLiteral("Screenshot");
    m.key = QStringLiteral("screens/restart/shot%1").arg(n);
    m.virtualMachineId = QStringLiteral("vm-restart");
    m.employeeName = QStringLiteral("Restart Test");
    m.vmName = QStringLiteral("RESTART-01");
    m.capturedUtc = QDateTime::currentDateTimeUtc().addSecs(-600 + n * 60);
    m.fileExtension = QStringLiteral("png");
    m.sizeBytes = 30 * 1024 + n;
    m.contentSeed = quint64(n) + 7;
    return sim::MediaItemStore(m_sim->database()).insert(m).key;
}

bool TestSessionRestart::isSaved(const QString &key)
{
    for (const sim::MediaItem &m : sim::MediaItemStore(m_sim->database()).all()) {
        if (m.key == key)
            return m.savedUtc.isValid();
    }
    return false;
}

QString TestSessionRestart::archivedPath(const QString &key) const
{
    for (const sim::MediaItem &m : sim::MediaItemStore(m_sim->database()).all()) {
        if (m.key == key)
            return m_folder + QLatin1Char('/') +
                   archive_paths::archivePathFor(PendingMediaItem::fromJson(m.toPendingJson()));
    }
    return {};
}

void TestSessionRestart::killedAndRestartedMinimizedSavesWithoutInput()
{
    PrivateSecretService secrets;
    if (!secrets.start())
        QSKIP(qPrintable(QStringLiteral("No Secret Service could be started for the test: ") +
                         secrets.whyNot()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", secrets.busAddress().toUtf8());

    sim::SimConfig config;
    config.passwordIterations = 1000;
    m_sim = std::make_unique<sim::SimServer>(config);
    QVERIFY(m_sim->listen(0) != 0);
    m_sim->database().exec(QStringLiteral("DELETE FROM media_items"));
    const QString base = m_sim->baseUrl().toString();

    // The program's per-user folders, with the archive folder chosen earlier.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString configHome = scratch.filePath(QStringLiteral("config"));
    m_folder = scratch.filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(configHome + QLatin1Char('/') + identifier));
    QVERIFY(QDir().mkpath(m_folder));
    {
        QFile settings(configHome + QLatin1Char('/') + identifier +
                       QStringLiteral("/archive.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArrayLiteral("{\n  \"folder\": \"") + m_folder.toUtf8() +
                       QByteArrayLiteral("\"\n}"));
    }

    // The sign-in, as the sign-in screen runs it, on the program's own stores.
    KeychainCredentialStore credentials(identifier);
    QByteArray signedIn;
    {
        LocalStore store(configHome + QStringLiteral("/VeltraTeam/localstore.ini"));
        ApiClient client(base);
        SessionService session(client, store);
        SessionKeeper keeper(client, credentials);
        session.setSessionKeeper(&keeper);
        QVERIFY(testsupport::waitFor(session.signInAdministrator(avery, averyPassword, {})));
        testsupport::waitFor(keeper.settled());
        const std::optional<QByteArray> kept =
            testsupport::waitFor(credentials.read(SessionKeeper::keyFor(base)));
        QVERIFY2(kept && kept->startsWith("vt_refresh="), "the sign-in kept no renewal cookie");
        signedIn = *kept;
    }

    QProcessEnvironment env = secrets.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // Each run: hidden in the tray, no input. It signs back in from the kept cookie, the
    // archive pass saves the new file, and the renewal's new cookie replaces the kept one.
    QByteArray kept = signedIn;
    for (int run = 1; run <= 2; ++run) {
        const QString pending = addPendingScreenshot(run);
        QProcessEnvironment runEnv = env;
        runEnv.insert(QStringLiteral("VELTRATEAM_INSTANCE_KEY"),
                      QStringLiteral("veltrateam-test-") +
                          QUuid::createUuid().toString(QUuid::Id128));
        QProcess program;
        program.setProcessEnvironment(runEnv);
        program.setProcessChannelMode(QProcess::MergedChannels);
        startChild(program, QStringLiteral(VELTRATEAM_PROGRAM),
                   {QStringLiteral("--minimized"), QStringLiteral("--service"), base});
        QVERIFY(program.waitForStarted(5000));
        const QDeadlineTimer wait(60000);
        while (!isSaved(pending) && !wait.hasExpired() && program.state() == QProcess::Running)
            QTest::qWait(100);
        QVERIFY2(isSaved(pending), program.readAll().constData());
        QVERIFY(QFileInfo::exists(archivedPath(pending)));
        QByteArray now;
        QTRY_VERIFY_WITH_TIMEOUT(
            (now = testsupport::waitFor(credentials.read(SessionKeeper::keyFor(base)))
                       .value_or(QByteArray())) != kept,
            10000);
        QVERIFY(now.startsWith("vt_refresh="));
        kept = now;

        // Killed: nothing is written on the way out.
        program.kill();
        QVERIFY(program.waitForFinished(10000));
    }
}

QTEST_GUILESS_MAIN(TestSessionRestart)
#include "tst_session_restart.moc"

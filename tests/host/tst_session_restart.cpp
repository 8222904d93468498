// End to end: the real program, signed in against the stand-in service with a real Secret
// Service on a private bus, killed, then started again hidden in the tray (--minimized, with no
// display at all) saves the next pending file without any input.
//
// The first run needs typing: it runs on a virtual X display (Xvfb) and gets its password from
// xdotool (e-mail, Tab, password, Return). The second run gets nothing but its arguments.

#include "areas/media/media_items.h"
#include "core/credential_store.h"
#include "core/db/database.h"
#include "core/session_keeper.h"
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
#include <QStandardPaths>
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

// Runs a tool to its end while the event loop (and so the stand-in service) goes on.
// Answers its standard output, or nothing when it failed or took longer than `timeoutMs`.
std::optional<QByteArray> runTool(const QString &program, const QStringList &args,
                                  const QProcessEnvironment &env, int timeoutMs = 20000)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    startChild(tool, program, args);
    if (!tool.waitForStarted(5000))
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    while (tool.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(50);
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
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
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        QSKIP("Xvfb and xdotool are needed to type the first sign-in (scripts/setup.sh "
              "installs them)");
    PrivateSecretService secrets;
    if (!secrets.start())
        QSKIP(qPrintable(QStringLiteral("No Secret Service could be started for the test: ") +
                         secrets.whyNot()));

    sim::SimConfig config;
    config.passwordIterations = 1000;
    m_sim = std::make_unique<sim::SimServer>(config);
    QVERIFY(m_sim->listen(0) != 0);
    m_sim->database().exec(QStringLiteral("DELETE FROM media_items"));
    const QString base = m_sim->baseUrl().toString();

    // The program's per-user folders, with the archive folder chosen earlier. Nothing is
    // remembered, so the sign-in screen opens with the e-mail field focused.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString configHome = scratch.filePath(QStringLiteral("config"));
    m_folder = scratch.filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(configHome + QLatin1Char('/') + identifier));
    {
        QFile settings(configHome + QLatin1Char('/') + identifier +
                       QStringLiteral("/archive.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArrayLiteral("{\n  \"folder\": \"") + m_folder.toUtf8() +
                       QByteArrayLiteral("\"\n}"));
    }
    QProcessEnvironment env = secrets.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("VELTRATEAM_INSTANCE_KEY"),
               QStringLiteral("veltrateam-test-") + QUuid::createUuid().toString(QUuid::Id128));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // A virtual display for the first run; it prints the display number it took.
    QProcess display;
    startChild(display, xvfb,
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QVERIFY2(display.waitForStarted(5000), qPrintable(display.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine(), 15000);
    const QString displayName =
        QLatin1Char(':') + QString::fromLatin1(display.readLine()).trimmed();
    QProcessEnvironment withDisplay = env;
    withDisplay.insert(QStringLiteral("DISPLAY"), displayName);
    withDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // First run: the window shows the sign-in screen; the password is typed.
    const QString first = addPendingScreenshot(1);
    QProcess program;
    program.setProcessEnvironment(withDisplay);
    program.setProcessChannelMode(QProcess::MergedChannels);
    startChild(program, QStringLiteral(VELTRATEAM_PROGRAM), {QStringLiteral("--service"), base});
    QVERIFY(program.waitForStarted(5000));
    const std::optional<QByteArray> found = runTool(
        xdotool,
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--name"), QStringLiteral("^VeltraTeam")},
        withDisplay, 60000);
    QVERIFY2(found && !found->trimmed().isEmpty(), program.readAll().constData());
    const QString window = QString::fromLatin1(found->trimmed().split('\n').first());
    // The screen needs a moment to load and focus its field; typing again replaces the texts.
    for (int attempt = 0; attempt < 5 && !isSaved(first); ++attempt) {
        QTest::qWait(1500);
        runTool(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window},
                withDisplay);
        for (const QString &text : {avery, averyPassword}) {
            runTool(xdotool, {QStringLiteral("key"), QStringLiteral("ctrl+a")}, withDisplay);
            runTool(xdotool,
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text},
                    withDisplay);
            if (text == avery)
                runTool(xdotool, {QStringLiteral("key"), QStringLiteral("Tab")}, withDisplay);
        }
        runTool(xdotool, {QStringLiteral("key"), QStringLiteral("Return")}, withDisplay);
        const QDeadlineTimer wait(10000);
        while (!isSaved(first) && !wait.hasExpired())
            QTest::qWait(100);
    }
    const QByteArray firstOutput = program.readAll();
    QVERIFY2(isSaved(first), firstOutput.constData());
    QVERIFY(QFileInfo::exists(archivedPath(first)));

    // What the program kept in the credential store is the service's renewal cookie.
    qputenv("DBUS_SESSION_BUS_ADDRESS", secrets.busAddress().toUtf8());
    KeychainCredentialStore credentials(identifier);
    const std::optional<QByteArray> kept =
        testsupport::waitFor(credentials.read(SessionKeeper::keyFor(base)));
    QVERIFY(kept && kept->startsWith("vt_refresh="));

    // Killed: nothing is written on the way out.
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    display.kill();
    display.waitForFinished(5000);

    // Second run: hidden in the tray, no display, no input. It signs back in from the kept
    // cookie and the archive pass saves the new file.
    const QString second = addPendingScreenshot(2);
    QProcessEnvironment headless = env;
    headless.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    headless.remove(QStringLiteral("DISPLAY"));
    QProcess restarted;
    restarted.setProcessEnvironment(headless);
    restarted.setProcessChannelMode(QProcess::MergedChannels);
    startChild(restarted, QStringLiteral(VELTRATEAM_PROGRAM),
               {QStringLiteral("--minimized"), QStringLiteral("--service"), base});
    QVERIFY(restarted.waitForStarted(5000));
    const QDeadlineTimer wait(60000);
    while (!isSaved(second) && !wait.hasExpired() && restarted.state() == QProcess::Running)
        QTest::qWait(100);
    const QByteArray secondOutput = restarted.readAll();
    QVERIFY2(isSaved(second), secondOutput.constData());
    QVERIFY(QFileInfo::exists(archivedPath(second)));
    // The restore's renewal rotated the cookie; the new one replaced the kept one.
    QTRY_VERIFY_WITH_TIMEOUT(
        testsupport::waitFor(credentials.read(SessionKeeper::keyFor(base))) != kept, 10000);
    restarted.kill();
    restarted.waitForFinished(10000);
}

QTEST_GUILESS_MAIN(TestSessionRestart)
#include "tst_session_restart.moc"

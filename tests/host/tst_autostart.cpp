/*
 * Tests the autostart and link-handler support behind platform::makeAutostart and
 * platform::registerUrlScheme, pointing each at a throwaway QTemporaryDir so no real user folder
 * is touched. The autostart tests turn the entry on and off and check how the executable path is
 * quoted in the Exec line. They also feed hand-written entries to see which keys make isEnabled
 * report false. The link-scheme test redirects XDG_DATA_HOME while it runs and checks the written
 * handler entry and the desktop tools returned for the caller to run. It then expects a second
 * identical registration to return no tools.
 */
#include "host/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void xdgEntryOnAndOff();
    void execLineQuotesThePath_data();
    void execLineQuotesThePath();
    void entryTurnedOffByTheDesktop_data();
    void entryTurnedOffByTheDesktop();
    void urlSchemeEntry_data();
    void urlSchemeEntry();
};

namespace {

// Builds the expected entry location: the autostart subfolder of the config folder, plus the id
// passed to makeAutostart with a .desktop suffix. All tests share it, so the id passed in and the
// file checked stay in step.
QString entryPath(const QTemporaryDir &config)
{
    return config.filePath(QStringLiteral("autostart/com.veltrateam.screenmonitor.desktop"));
}

// Returns an empty array when the file cannot be opened, so a missing entry makes the later
// contains or startsWith checks fail rather than abort the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestAutostart::xdgEntryOnAndOff()
{
    // The temporary folder stands in for the config home given as the third argument, and it is
    // deleted when the test returns.
    QTemporaryDir config;
    auto autostart =
        platform::makeAutostart(QStringLiteral("com.veltrateam.screenmonitor"),
                                QStringLiteral("/opt/veltrateam/veltrateam"), config.path());
    // A fresh folder holds no entry, so the first query must be false.
    QVERIFY(!autostart->isEnabled());
    autostart->setEnabled(true);
    QVERIFY(autostart->isEnabled());
    // The path must be wrapped in double quotes and followed by --minimized, with the line ended
    // by a newline.
    QVERIFY(
        readAll(entryPath(config)).contains("Exec=\"/opt/veltrateam/veltrateam\" --minimized\n"));
    autostart->setEnabled(true); // idempotent
    QVERIFY(autostart->isEnabled());
    autostart->setEnabled(false);
    QVERIFY(!autostart->isEnabled());
    // Turning off deletes the file rather than writing a disabled key into it.
    QVERIFY(!QFile::exists(entryPath(config)));
    autostart->setEnabled(false); // nothing to remove is fine
}

void TestAutostart::execLineQuotesThePath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QByteArray>("exec");
    QTest::newRow("spaces") << "/home/ana/My Apps/veltrateam"
                            << QByteArray("Exec=\"/home/ana/My Apps/veltrateam\" --minimized");
    QTest::newRow("dollar and quote")
        << "/opt/a$b\"c/veltrateam"
        << QByteArray("Exec=\"/opt/a\\\\$b\\\\\"c/veltrateam\" --minimized");
    QTest::newRow("percent") << "/opt/100%/veltrateam"
                             << QByteArray("Exec=\"/opt/100%%/veltrateam\" --minimized");
}

void TestAutostart::execLineQuotesThePath()
{
    QFETCH(QString, executable);
    QFETCH(QByteArray, exec);
    QTemporaryDir config;
    auto autostart = platform::makeAutostart(QStringLiteral("com.veltrateam.screenmonitor"),
                                             executable, config.path());
    autostart->setEnabled(true);
    const QByteArray content = readAll(entryPath(config));
    // The whole entry is printed on failure so the actual Exec line can be read. Matching the
    // trailing newline stops a longer line from passing.
    QVERIFY2(content.contains(exec + '\n'), content.constData());
}

// Each row appends one key to an otherwise plain entry. Hidden=true or
// X-GNOME-Autostart-enabled=false must count as off even though the file exists, while an entry
// with no extra key counts as on.
void TestAutostart::entryTurnedOffByTheDesktop_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("hidden") << QByteArray("Hidden=true\n") << false;
    QTest::newRow("gnome switch off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("plain entry") << QByteArray() << true;
}

void TestAutostart::entryTurnedOffByTheDesktop()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, enabled);
    QTemporaryDir config;
    // The autostart subfolder has to exist first, because QFile does not create parent folders.
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("autostart"))));
    QFile f(entryPath(config));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The extra key comes after Exec, so the reader has to look at every line of the group rather
    // than stop at the first few.
    f.write("[Desktop Entry]\nType=Application\nExec=veltrateam --minimized\n" + extra);
    f.close();
    auto autostart = platform::makeAutostart(QStringLiteral("com.veltrateam.screenmonitor"),
                                             QStringLiteral("veltrateam"), config.path());
    QCOMPARE(autostart->isEnabled(), enabled);
}

// Same escaping as the autostart rows, but the Exec line ends in %u instead of --minimized. In the
// percent row the path already contains %u, and it must become %%u so it is not read as a second
// field code.
void TestAutostart::urlSchemeEntry_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QByteArray>("exec");
    QTest::newRow("plain") << "/opt/veltrateam/veltrateam"
                           << QByteArray("Exec=\"/opt/veltrateam/veltrateam\" %u");
    QTest::newRow("spaces") << "/home/ana/My Apps/veltrateam"
                            << QByteArray("Exec=\"/home/ana/My Apps/veltrateam\" %u");
    QTest::newRow("quote and dollar")
        << "/opt/a$b\"c/veltrateam" << QByteArray("Exec=\"/opt/a\\\\$b\\\\\"c/veltrateam\" %u");
    QTest::newRow("percent") << "/opt/100%u/veltrateam"
                             << QByteArray("Exec=\"/opt/100%%u/veltrateam\" %u");
}

// The desktop entry that makes the program the handler of its links, written into the
// user's data folder ($XDG_DATA_HOME) and only rewritten when it differs.
void TestAutostart::urlSchemeEntry()
{
    QFETCH(QString, executable);
    QFETCH(QByteArray, exec);
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // QFile::encodeName gives the path in the local 8-bit encoding that environment values use.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // The guard writes the saved value back on every exit, including an early return from a failed
    // QVERIFY.
    const auto restore = qScopeGuard([&saved] { qputenv("XDG_DATA_HOME", saved); });

    const std::vector<platform::SystemTool> tools = platform::registerUrlScheme(
        QStringLiteral("veltrateam"), QStringLiteral("VeltraTeam"), executable);
    const QString folder = data.filePath(QStringLiteral("applications"));
    const QByteArray content = readAll(folder + QStringLiteral("/veltrateam-url-handler.desktop"));
    QVERIFY2(content.startsWith("[Desktop Entry]\n"), content.constData());
    for (const QByteArray &line :
         {QByteArray("Type=Application"), exec, QByteArray("NoDisplay=true"),
          QByteArray("MimeType=x-scheme-handler/veltrateam;")})
        QVERIFY2(content.contains('\n' + line + '\n'), content.constData());
    // In the percent row, "/opt/100%%u/veltrateam\" %u" contains "%u" twice (once inside %%u and
    // once at the end), and the expected line does too. So an equal count shows %u appears in no
    // other key of the entry.
    QCOMPARE(content.count("%u"), exec.count("%u"));

    // The desktop learns of it through its tools, each run with plain arguments.
    QCOMPARE(tools.size(), size_t(2));
    // Order is checked as well. First xdg-mime makes the entry the default for the scheme's
    // x-scheme-handler MIME type, and then update-desktop-database reindexes the folder.
    QCOMPARE(tools[0].program, QStringLiteral("xdg-mime"));
    QCOMPARE(tools[0].arguments, (QStringList{"default", "veltrateam-url-handler.desktop",
                                              "x-scheme-handler/veltrateam"}));
    QCOMPARE(tools[1].program, QStringLiteral("update-desktop-database"));
    // The folder given to the database tool is the applications folder inside the redirected data
    // home, which is where the entry was written.
    QCOMPARE(tools[1].arguments, QStringList{folder});

    // Registered again with nothing changed: nothing to write, nothing to run.
    QVERIFY(platform::registerUrlScheme(QStringLiteral("veltrateam"), QStringLiteral("VeltraTeam"),
                                        executable)
                .empty());
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"

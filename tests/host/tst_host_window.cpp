/*
 * Tests the host window: the `--minimized` argument check, the tray icon and its two-item menu,
 * what closing does in each archive state, and which tray clicks bring the window back. Each test
 * builds a `Fixture`, which gives `HostWindow` a plain `QWindow`, an `ArchiveState` and an exit
 * callback. The callback records exit codes instead of ending the process. Tests then act on the
 * window, menu or tray signal and check visibility and the recorded codes.
 */
#include "host/archive_state.h"
#include "host/host_window.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Members are built in declaration order, so `window`, `state` and `exits` exist before `host`
// takes them, and `host` is destroyed before them.
struct Fixture
{
    QWindow window;
    ArchiveState state;
    QList<int> exits;
    // A requested exit appends its code here, so a test sees it and the test process keeps
    // running.
    HostWindow host{&window, state, [this](int code) { exits << code; }};

    Fixture()
    {
        window.resize(400, 300);
        // The tray is set up without showing the window; `trayClicks` relies on the window
        // starting hidden.
        host.setUpTray(QIcon());
    }

    // Asks the window to close the way the window manager would.
    bool requestClose() { return window.close(); }
};

// Runs `withFolder` with a callback that throws and swallows the exception; `closeRequest` expects
// a state left this way to end the program like one with no folder.
void poison(ArchiveState &state)
{
    try {
        state.withFolder([](std::optional<QString> &) -> int { throw std::runtime_error("x"); });
    } catch (const std::runtime_error &) {
    }
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private slots:
    void minimizedFlag_data();
    void minimizedFlag();
    void trayMenu();
    void closeRequest_data();
    void closeRequest();
    void openBringsHiddenWindowBack();
    void quitEndsEvenWhileHidden();
    void trayClicks_data();
    void trayClicks();
};

void TestHostWindow::minimizedFlag_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("none") << QStringList{"veltrateam"} << false;
    QTest::newRow("flag") << QStringList{"veltrateam", "--minimized"} << true;
    QTest::newRow("anywhere") << QStringList{"veltrateam", "--open", "/", "--minimized", "x"}
                              << true;
    // Only the exact argument counts, at any position; the wrong case, a value suffix or a single
    // dash all fail.
    QTest::newRow("case matters") << QStringList{"veltrateam", "--Minimized"} << false;
    QTest::newRow("whole argument") << QStringList{"veltrateam", "--minimized=1"} << false;
    QTest::newRow("prefix") << QStringList{"veltrateam", "-minimized"} << false;
}

void TestHostWindow::minimizedFlag()
{
    QFETCH(QStringList, args);
    QFETCH(bool, minimized);
    QCOMPARE(startsMinimized(args), minimized);
}

void TestHostWindow::trayMenu()
{
    Fixture fx;
    QSystemTrayIcon *tray = fx.host.trayIcon();
    QVERIFY(tray);
    QCOMPARE(tray->objectName(), QStringLiteral("main"));
    QCOMPARE(tray->toolTip(), QStringLiteral("VeltraTeam — saving recordings and screenshots"));
    // Pins the byte length as well as the text: its 46 characters include a three-byte em dash,
    // giving 48 UTF-8 bytes.
    QCOMPARE(tray->toolTip().toUtf8().size(), 48);
    QCOMPARE(tray->contextMenu(), fx.host.trayMenu());

    const QList<QAction *> actions = fx.host.trayMenu()->actions();
    // Later tests reach the actions by index, 0 for open and 1 for quit, so this order matters.
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("open"));
    QCOMPARE(actions[0]->text(), QStringLiteral("Open VeltraTeam"));
    QCOMPARE(actions[1]->objectName(), QStringLiteral("quit"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Quit (stops saving recordings)"));
    for (QAction *a : actions) {
        QVERIFY(a->isEnabled());
        QVERIFY(a->shortcut().isEmpty());
    }
}

void TestHostWindow::closeRequest_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("staysAlive");
    QTest::newRow("folder chosen: hide to tray") << "folder" << true;
    QTest::newRow("no folder: program ends") << "none" << false;
    QTest::newRow("broken state: program ends") << "poisoned" << false;
}

void TestHostWindow::closeRequest()
{
    QFETCH(QString, state);
    QFETCH(bool, staysAlive);

    Fixture fx;
    if (state == QLatin1String("folder"))
        fx.state.setFolder(QStringLiteral("/archive"));
    if (state == QLatin1String("poisoned"))
        poison(fx.state);
    fx.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.window));

    // In every row the window ends up hidden; only the exit list tells hiding to the tray from
    // ending. `{0}` means exactly one exit request, with code 0.
    fx.requestClose();
    QVERIFY(!fx.window.isVisible());
    if (staysAlive) {
        QVERIFY(fx.exits.isEmpty());
        QVERIFY(fx.host.trayIcon()); // the tray icon stays
    } else {
        QCOMPARE(fx.exits, QList<int>{0});
    }
}

void TestHostWindow::openBringsHiddenWindowBack()
{
    Fixture fx;
    fx.state.setFolder(QStringLiteral("/archive"));
    fx.window.show();
    // Minimized before the close, so the check below shows that Open also clears the minimized
    // state.
    fx.window.showMinimized();
    fx.requestClose();
    QVERIFY(!fx.window.isVisible());

    fx.host.trayMenu()->actions().at(0)->trigger();
    QVERIFY(fx.window.isVisible());
    QVERIFY(!(fx.window.windowStates() & Qt::WindowMinimized));
    QVERIFY(fx.exits.isEmpty());
}

void TestHostWindow::quitEndsEvenWhileHidden()
{
    Fixture fx;
    fx.state.setFolder(QStringLiteral("/archive"));
    // Hidden straight away, without the window ever being shown; quit must still request exit code
    // 0.
    fx.host.hideToTray();
    fx.host.trayMenu()->actions().at(1)->trigger();
    QCOMPARE(fx.exits, QList<int>{0});
}

void TestHostWindow::trayClicks_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("shows");
    // Only a single left click (`Trigger`) shows the window; every other activation reason leaves
    // it hidden.
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << false;
    QTest::newRow("right click") << QSystemTrayIcon::Context << false;
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << false;
}

void TestHostWindow::trayClicks()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, shows);
    Fixture fx;
    QVERIFY(!fx.window.isVisible());
    // Emitting the signal directly simulates a click without needing a real system tray.
    emit fx.host.trayIcon()->activated(reason);
    QCOMPARE(fx.window.isVisible(), shows);
}

QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"

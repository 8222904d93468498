/*
 * Checks the archive panel's helper functions row by row, then loads the SaveToComputerPanel QML
 * against a SyncFixture in the light and the dark theme. It drives the ArchivePanelController
 * through the states a user sees. The helpers turn byte counts, a server status and a folder flag
 * into text, a tone and an alert, and the tone, alert and summary checks reuse the status builder
 * below. panelStates runs the outside-host state only in the light pass, and the no-folder and
 * saving states only while no folder is chosen; the failed "Save now" and the autostart toggle run
 * in both passes. Each state is saved as a PNG under panel-shots in the working folder.
 */
#include "sync_fixture.h"

#include "media/archive_panel.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QDir>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

// Links the statically built media and design plugins, so that the panel's QML module and its
// controls load.
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

using namespace mediatest;

// Registers the two types used as data columns, so that QTest can carry them through rows.
Q_DECLARE_METATYPE(archive_panel::Tone)
Q_DECLARE_METATYPE(std::optional<ArchiveServerStatus>)

namespace {

// Builds a server status with 1.5 MiB per recording and 1.5 GiB free of 100 GiB. When anything is
// pending, the oldest pending time is set to oldestAgeHours before now.
ArchiveServerStatus status(qint64 recordings, qint64 shots, bool paused, qint64 oldestAgeHours)
{
    ArchiveServerStatus s;
    s.pendingRecordings = recordings;
    // For 12345 recordings this is 12345 × 1,572,864 = 19,417,006,080 bytes, shown as "18 GB" in
    // the summary.
    s.pendingRecordingBytes = recordings * 1536 * 1024;
    s.pendingScreenshotFiles = shots;
    s.intakePaused = paused;
    // These 1.5 GiB are the "1.5 GB free" in the paused alert.
    s.serverFreeBytes = 1536LL * 1024 * 1024;
    s.serverTotalBytes = 100LL * 1024 * 1024 * 1024;
    // With nothing pending, oldestPendingUtc stays unset.
    if (recordings + shots > 0)
        s.oldestPendingUtc = QDateTime::currentDateTimeUtc().addSecs(-oldestAgeHours * 3600);
    return s;
}

} // namespace

class TestArchivePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsBytes_data();
    void formatsBytes();
    void toneAndAlert_data();
    void toneAndAlert();
    void summarySentence();
    void autostartLabel_data();
    void autostartLabel();
    void panelStates();

private:
    QString grab(QQuickWindow &window, const QString &name);
};

void TestArchivePanel::initTestCase()
{
    // Hides the simulated service's info logging for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestArchivePanel::formatsBytes_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    // The rows show one decimal below ten and none from ten up. A negative count reads as zero,
    // and TB is the largest unit.
    QTest::newRow("zero") << 0.0 << "0 B";
    QTest::newRow("negative") << -5.0 << "0 B";
    QTest::newRow("bytes") << 1023.0 << "1023 B";
    QTest::newRow("one and a half KB") << 1536.0 << "1.5 KB";
    QTest::newRow("ten KB") << 10240.0 << "10 KB";
    QTest::newRow("GB") << 5.0 * 1024 * 1024 * 1024 << "5.0 GB";
    QTest::newRow("past TB stays TB") << 2048.0 * 1024 * 1024 * 1024 * 1024 << "2048 TB";
}

void TestArchivePanel::formatsBytes()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes), text);
    // Having no value formats as zero.
    QCOMPARE(formatBytes(std::nullopt), QStringLiteral("0 B"));
}

void TestArchivePanel::toneAndAlert_data()
{
    QTest::addColumn<std::optional<ArchiveServerStatus>>("server");
    QTest::addColumn<bool>("hasFolder");
    QTest::addColumn<archive_panel::Tone>("tone");
    QTest::addColumn<QString>("alert");

    using archive_panel::Tone;
    // Both alerts begin with a space, as the expected texts do.
    const QString late = QStringLiteral(
        " Some recordings or screenshots have waited more than 24 hours to be saved. They stay "
        "on the server until a computer saves them.");
    const QString paused = QStringLiteral(
        " The server is low on space (1.5 GB free), so new recordings and screenshots are paused "
        "on the employee computers. Save and clear to resume.");
    // With no status the tone is green and there is no alert. Pending items without a folder turn
    // amber, and with a folder they stay green.
    QTest::newRow("unknown") << std::optional<ArchiveServerStatus>() << false << Tone::Green
                             << QString();
    QTest::newRow("nothing pending, no folder")
        << std::optional(status(0, 0, false, 0)) << false << Tone::Green << QString();
    QTest::newRow("pending, no folder")
        << std::optional(status(2, 0, false, 1)) << false << Tone::Amber << QString();
    QTest::newRow("pending, folder")
        << std::optional(status(0, 3, false, 1)) << true << Tone::Green << QString();
    // Twenty-five hours pending passes the 24-hour limit, giving red and the late alert. A paused
    // intake gives red with the paused alert even when items are also late.
    QTest::newRow("late") << std::optional(status(1, 0, false, 25)) << true << Tone::Red << late;
    QTest::newRow("paused wins over late")
        << std::optional(status(1, 0, true, 25)) << false << Tone::Red << paused;
}

void TestArchivePanel::toneAndAlert()
{
    QFETCH(std::optional<ArchiveServerStatus>, server);
    QFETCH(bool, hasFolder);
    QFETCH(archive_panel::Tone, tone);
    QFETCH(QString, alert);
    // One instant is passed to both calls, so the 24-hour check sees the same time in each.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(archive_panel::tone(server, hasFolder, now), tone);
    QCOMPARE(archive_panel::alert(server, now), alert);
}

void TestArchivePanel::autostartLabel_data()
{
    QTest::addColumn<QString>("productType");
    QTest::addColumn<QString>("label");
    QTest::newRow("windows") << "windows"
                             << " Start with Windows (keeps saving in the background)";
    QTest::newRow("macos") << "macos"
                           << " Open at login (keeps saving in the background)";
    QTest::newRow("debian") << "debian"
                            << " Start at login (keeps saving in the background)";
    // An empty product type falls back to the generic label, the same one debian gets.
    QTest::newRow("unknown") << ""
                             << " Start at login (keeps saving in the background)";
}

void TestArchivePanel::autostartLabel()
{
    QFETCH(QString, productType);
    QTEST(archive_panel::autostartLabel(productType), "label");
}

void TestArchivePanel::summarySentence()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // With no status yet, the summary shows "Loading…".
    QCOMPARE(archive_panel::summary(std::nullopt, english), QStringLiteral("Loading…"));

    ArchiveServerStatus s = status(12345, 7, false, 1);
    // A total of zero leaves the server-space sentence out, and with no last save the summary says
    // "never". The English locale groups 12345 as 12,345.
    s.serverTotalBytes = 0;
    QCOMPARE(archive_panel::summary(s, english, QTimeZone::utc()),
             QStringLiteral("Waiting to be saved: <b>12,345</b> recordings (18 GB) and <b>7</b> "
                            "screenshots. Last saved: <b>never</b>. Saved files are removed from "
                            "the server 24 hours after they were captured."));

    s.serverTotalBytes = 100LL * 1024 * 1024 * 1024;
    // 23:30 UTC shown one hour ahead (QTimeZone(3600)) crosses midnight, giving 12:30 AM the next
    // day. The device name appears HTML-escaped.
    s.lastSavedUtc = QDateTime(QDate(2026, 3, 2), QTime(23, 30), QTimeZone::utc());
    s.lastSavedDevice = QStringLiteral("ADMIN<PC>");
    QCOMPARE(archive_panel::summary(s, english, QTimeZone(3600)),
             QStringLiteral("Waiting to be saved: <b>12,345</b> recordings (18 GB) and <b>7</b> "
                            "screenshots. Last saved: <b>Mar 3, 12:30 AM</b> on ADMIN&lt;PC&gt;. "
                            "Server space free: 1.5 GB of 100 GB. Saved files are removed from the "
                            "server 24 hours after they were captured."));

    // Nothing saved gives an empty line, and 3 × 1024 × 1024 bytes shows as 3.0 MB.
    QCOMPARE(archive_panel::sessionLine(0, 0, english), QString());
    QCOMPARE(archive_panel::sessionLine(1200, 3 * 1024 * 1024, english),
             QStringLiteral(" 1,200 saved (3.0 MB) since the app started"));
}

// Saves the window as name.png under panel-shots, creating the folder if needed, and returns the
// relative path.
QString TestArchivePanel::grab(QQuickWindow &window, const QString &name)
{
    QDir().mkpath(QStringLiteral("panel-shots"));
    const QString path = QStringLiteral("panel-shots/") + name + QStringLiteral(".png");
    window.grabWindow().save(path);
    return path;
}

void TestArchivePanel::panelStates()
{
    SyncFixture f;
    // Forty recordings of 200000 bytes are pending, so the panel has something to save.
    f.addMedia(QJsonObject{{QStringLiteral("kind"), QStringLiteral("Recording")},
                           {QStringLiteral("count"), 40},
                           {QStringLiteral("sizeBytes"), 200000}});
    ArchivePanelController controller(f.sync.get(), &f.bridge);

    // The theme is set before each view loads. The fixture and controller carry over, so the
    // second pass starts from the folder and sync state the first pass left.
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Theme::instance()->setDark(dark);
        ViewHarness view;
        QVERIFY2(view.load(
                     ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Media/SaveToComputerPanel")),
                     {{QStringLiteral("controller"), QVariant::fromValue(&controller)}},
                     {760, 330}),
                 qPrintable(view.errors()));
        QQuickItem *panel = view.root();
        QQuickWindow &window = *view.window();
        // The panel keeps its own height, inset in the window.
        panel->setPosition({16, 16});
        panel->setWidth(728);
        panel->resetHeight();
        // Both helpers return empty or false when no child has that objectName, so a missing item
        // fails the check instead of crashing.
        auto text = [&](const char *name) {
            auto *item = panel->findChild<QQuickItem *>(QLatin1String(name));
            return item ? item->property("text").toString() : QString();
        };
        auto visible = [&](const char *name) {
            auto *item = panel->findChild<QQuickItem *>(QLatin1String(name));
            return item && item->isVisible();
        };

        if (!dark) {
            // Outside the host: the sentence about the desktop app, no folder line.
            f.bridge.setTransport({});
            controller.setActive(true);
            QTRY_VERIFY(f.sync->hasServerStatus());
            QVERIFY(visible("outsideHostText"));
            QVERIFY(!visible("folderButton"));
            QCOMPARE(controller.toneName(), QStringLiteral("amber"));
            grab(window, QStringLiteral("outside-host-") + theme);
            // Restores the command path and deactivates the controller before the in-host checks.
            f.bridge.setTransport(commandTransport(f.commands));
            controller.setActive(false);
        }
        // The engine is started only once across both passes.
        if (!f.sync->isStarted())
            testsupport::waitFor(f.sync->start()); // as the shell does at sign-in
        controller.setActive(true);
        // Waits until the host has answered about autostart before checking the panel.
        QTRY_VERIFY(controller.autostartKnown());

        // Inside the host without a folder.
        if (!f.sync->hasFolder()) {
            QVERIFY(visible("folderButton"));
            QCOMPARE(text("folderButton"), QStringLiteral("Choose folder"));
            QCOMPARE(text("folderText"), QStringLiteral("Choose a folder to start saving."));
            QVERIFY(!visible("saveNowButton"));
            QVERIFY(visible("autostartCheck"));
            grab(window, QStringLiteral("no-folder-") + theme);

            // Choosing a folder starts saving at once; grab while the pass runs.
            f.faults().slowDownloadMs = 40;
            f.picker.answer = f.archive;
            // The picker answers with the fixture's archive path, and choosing a folder starts a
            // pass.
            controller.chooseFolder();
            // A slow machine may take a while to start the pass; the window while it runs is
            // 40 slow downloads long.
            QTRY_VERIFY2_WITH_TIMEOUT(controller.running() && f.sync->passFiles() >= 3,
                                      qPrintable(controller.errorText()), 30000);
            QVERIFY(visible("savingLabel"));
            QVERIFY(visible("progress"));
            QVERIFY(text("progressText").contains(QLatin1String("saved in this pass so far")));
            grab(window, QStringLiteral("saving-") + theme);
            // Returns to full speed, so the rest of the pass finishes within the timeout.
            f.faults().slowDownloadMs = 0;
            QTRY_VERIFY_WITH_TIMEOUT(!controller.running(), 30000);
        }

        // A failed "Save now" shows its text in red.
        f.addMedia(QJsonObject{{QStringLiteral("kind"), QStringLiteral("Recording")},
                               {QStringLiteral("count"), 1},
                               {QStringLiteral("sizeBytes"), 1000}});
        // One download is cut short, so "Save now" fails and its text shows in errorText.
        f.faults().truncateDownloads = 1;
        QVERIFY(visible("saveNowButton"));
        controller.saveNow();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.errorText().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.running(), 30000);
        QCOMPARE(text("errorText"),
                 QStringLiteral("A recording downloaded incompletely (667 of 1000 bytes); it will "
                                "be retried."));
        // A folder is now set, so the button reads "Change folder", and the saved files fill the
        // session line.
        QCOMPARE(text("folderButton"), QStringLiteral("Change folder"));
        QVERIFY(text("sessionText").contains(QLatin1String("since the app started")));
        grab(window, QStringLiteral("failed-") + theme);

        // The check box shows what the host answered.
        const bool before = f.autostart.on;
        QCOMPARE(panel->findChild<QQuickItem *>(QStringLiteral("autostartCheck"))
                     ->property("checked")
                     .toBool(),
                 before);
        // Toggling must flip the value the controller reports once the host answers.
        controller.toggleAutostart();
        QTRY_COMPARE(controller.autostartEnabled(), !before);
        // Deactivates the controller before the next pass loads a new view.
        controller.setActive(false);
    }
}

// Creates the application and runs each private slot in turn.
QTEST_MAIN(TestArchivePanel)
#include "tst_archive_panel.moc"

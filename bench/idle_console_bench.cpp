// What the console costs while nobody touches it, against the stand-in service's demo fleet.
//
//   bench_idle_console pages [--seconds S] [--settle S] [--memory-at S] [--only PAGE]
//                            [--size WxH] [--shots DIR]
//     Starts the real `veltrateam` program (it needs a display: run it under xvfb-run, which
//     renders with llvmpipe, that is in software) once per page, signs in as the demo's super
//     administrator by typing into the sign-in screen (xdotool), lets the page settle, and
//     reads the program's own CPU time over S seconds (30) and its resident memory S seconds
//     (60) after the sign-in. The "blank" page is the same window with an empty page area
//     (VeltraDNS, which has no view yet): what the frame itself costs. `--size` resizes the
//     window first (1024x700 is the smallest); `--shots` saves each page as a PNG after the
//     settling.
//
//   bench_idle_console viewers [--cycles N]
//     In this process (same display): signs in, opens a viewer window of a connected
//     workstation, waits for its first picture, closes it, N times (10); resident memory
//     after the first viewer closed against after the last.
//
// Figures are printed as text; nothing is asserted.

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/services.h"
#include "gst/gst_support.h"
#include "host/platform/platform.h"
#include "live/viewer_controller.h"
#include "live/viewer_session.h"
#include "live/viewer_windows.h"
#include "shell/design/design_fonts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "bench_service.h"
#include "task_wait.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

const QString adminEmail = QStringLiteral("avery.stone@northwind.example");
const QString adminPassword = QStringLiteral("SuperDemo-1");

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// User + system CPU seconds of a process, from /proc.
double cpuSecondsOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The fields after the command name (which may hold spaces) in its brackets.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// Resident memory of a process in MB ("self" for this one).
double residentMbOf(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    // Files under /proc report no size: read them whole, not up to an end.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

bool xdotool(const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

struct PageFigures
{
    QString page;
    double cpuPercent = -1;
    double residentMb = -1;
};

struct PageRun
{
    int settleS = 10;
    int seconds = 30;
    int memoryAtS = 60;
    QString size;  // "WxH", empty: as the program opens
    QString shots; // folder for PNGs, empty: none
};

PageFigures measurePage(const QString &url, const QString &page, const QString &address,
                        const PageRun &how, int run)
{
    PageFigures figures{page};
    QTemporaryDir home;
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh local store and settings (no archive folder: nothing is saved to disk), and an
    // instance name of its own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("VELTRATEAM_INSTANCE_KEY"),
               QStringLiteral("bench-idle-%1-%2").arg(QCoreApplication::applicationPid()).arg(run));
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::SeparateChannels);
    console.setStandardOutputFile(QProcess::nullDevice());
    console.setStandardErrorFile(QProcess::nullDevice());
    // BENCH_CONSOLE names another build of the program (figures before a change).
    const QString program =
        qEnvironmentVariable("BENCH_CONSOLE", QStringLiteral(VELTRATEAM_CONSOLE));
    console.start(program, {QStringLiteral("--service"), url, QStringLiteral("--open"), address});
    if (!console.waitForStarted())
        qFatal("the console did not start");
    const qint64 pid = console.processId();

    // The window, by its process.
    QByteArray window;
    QElapsedTimer waited;
    waited.start();
    while (window.isEmpty() && waited.elapsed() < 30000) {
        pump(250);
        QByteArray found;
        if (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                     QStringLiteral("VeltraTeam")},
                    &found))
            window = found.split('\n').first();
    }
    if (window.isEmpty())
        qFatal("no console window");
    const QString id = QString::fromLatin1(window);
    if (!how.size.isEmpty()) {
        xdotool({QStringLiteral("windowsize"), id, how.size.section(QLatin1Char('x'), 0, 0),
                 how.size.section(QLatin1Char('x'), 1, 1)});
    }
    pump(2500); // the sign-in screen puts the focus into the e-mail field
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), adminEmail});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), adminPassword});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QElapsedTimer signedIn;
    signedIn.start();
    // The pointer rests outside the window (nothing under it hovers).
    xdotool({QStringLiteral("mousemove"), QStringLiteral("1915"), QStringLiteral("1075")});

    pump(how.settleS * 1000);
    if (!how.shots.isEmpty()) {
        QString name = QStringLiteral("app-") + page;
        if (!how.size.isEmpty())
            name += QLatin1Char('-') + how.size;
        name += QStringLiteral(".png");
        // This program shares the console's display: it can read the window's pixels.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(WId(id.toULongLong())).save(QDir(how.shots).filePath(name));
    }
    const double before = cpuSecondsOf(pid);
    QElapsedTimer measured;
    measured.start();
    pump(how.seconds * 1000);
    const double after = cpuSecondsOf(pid);
    if (before >= 0 && after >= 0)
        figures.cpuPercent = (after - before) / (double(measured.elapsed()) / 1000.0) * 100.0;
    const qint64 rest = qint64(how.memoryAtS) * 1000 - signedIn.elapsed();
    if (rest > 0)
        pump(int(rest));
    figures.residentMb = residentMbOf(QString::number(pid));
    console.kill();
    console.waitForFinished();
    return figures;
}

void pagesRun(const QString &url, const PageRun &how, const QString &only)
{
    const QList<std::pair<QString, QString>> pages{
        {QStringLiteral("blank"), QStringLiteral("/veltradns")},
        {QStringLiteral("admins"), QStringLiteral("/admins")},
        {QStringLiteral("settings"), QStringLiteral("/settings")},
        {QStringLiteral("dashboard"), QStringLiteral("/")},
        {QStringLiteral("live"), QStringLiteral("/live")},
        {QStringLiteral("vms"), QStringLiteral("/vms")},
        {QStringLiteral("employees"), QStringLiteral("/employees")},
        {QStringLiteral("recordings"), QStringLiteral("/recordings")},
        {QStringLiteral("screenshots"), QStringLiteral("/screenshots")},
        {QStringLiteral("logs"), QStringLiteral("/logs")},
        {QStringLiteral("analytics"), QStringLiteral("/analytics")},
        {QStringLiteral("policies"), QStringLiteral("/policies")},
    };
    std::printf("%-12s %12s %14s\n", "page", "CPU (% core)", "resident (MB)");
    int run = 0;
    for (const auto &[page, address] : pages) {
        if (!only.isEmpty() && page != only)
            continue;
        const PageFigures f = measurePage(url, page, address, how, run++);
        std::printf("%-12s %12.1f %14.0f\n", qPrintable(f.page), f.cpuPercent, f.residentMb);
    }
    std::printf("CPU over %d s after %d s of settling; memory %d s after the sign-in.\n",
                how.seconds, how.settleS, how.memoryAtS);
}

QCoro::Task<QString> connectedWorkstation(ApiClient *api)
{
    const ApiResponse response =
        co_await api->apiFetch(QStringLiteral("/api/vms?page=1&pageSize=200"));
    const QJsonArray items =
        QJsonDocument::fromJson(response.body).object().value(QStringLiteral("items")).toArray();
    for (const QJsonValue &value : items) {
        if (value.toObject().value(QStringLiteral("status")).toString() == u"Online")
            co_return value.toObject().value(QStringLiteral("id")).toString();
    }
    co_return QString();
}

// One viewer window opened until its first picture, then closed; false when it never showed
// one.
bool viewOnce(ViewerWindows &viewers, ApiClient *api)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString vmId = testsupport::waitFor(connectedWorkstation(api));
        if (vmId.isEmpty()) {
            pump(1000);
            continue;
        }
        ViewerController *controller = viewers.open(vmId);
        QElapsedTimer waited;
        waited.start();
        while (controller && !controller->session()->connected() && waited.elapsed() < 15000)
            pump(100);
        const bool shown = controller && controller->session()->connected();
        if (shown)
            pump(2000); // a little video
        viewers.closeAll();
        waited.restart();
        while ((viewers.count() > 0 || gstx::livePipelines() > 0) && waited.elapsed() < 10000)
            pump(100);
        pump(500);
        if (shown)
            return true;
    }
    return false;
}

void viewersRun(Services &services, int cycles)
{
    QQmlEngine engine;
    DesignFonts::prepareEngine(engine);
    QThreadPool::globalInstance()->start(&gstx::warmUp);
    ViewerWindows viewers(&engine, &services);
    const auto settledMb = [] {
        pump(1000);
        return residentMbOf(QStringLiteral("self"));
    };
    // The heap in use (allocated, not yet freed), apart from what the allocator keeps.
    const auto heapMb = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    };
    if (!viewOnce(viewers, services.api()))
        qFatal("no viewer showed a picture");
    const double first = settledMb();
    const double firstHeap = heapMb();
    std::printf("after 1 viewer: %.0f MB resident, heap in use %.1f MB\n", first, firstHeap);
    for (int i = 2; i <= cycles; ++i) {
        if (!viewOnce(viewers, services.api()))
            qFatal("a viewer showed no picture");
        std::printf("  after %d: %.0f MB resident, heap in use %.1f MB\n", i,
                    residentMbOf(QStringLiteral("self")), heapMb());
    }
    const double last = settledMb();
    std::printf("after %d viewers: %.0f MB resident (%+.1f %%), heap in use %.1f MB (%+.1f MB)\n",
                cycles, last, (last - first) / first * 100.0, heapMb(), heapMb() - firstHeap);
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at start.
    platform::tuneAllocator();
    gstx::setAfterTearDown(&platform::releaseFreedMemory);
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("pages"));
    PageRun how;
    int cycles = 10;
    QString only;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--seconds")
            how.seconds = args.at(i + 1).toInt();
        else if (args.at(i) == u"--settle")
            how.settleS = args.at(i + 1).toInt();
        else if (args.at(i) == u"--memory-at")
            how.memoryAtS = args.at(i + 1).toInt();
        else if (args.at(i) == u"--size")
            how.size = args.at(i + 1);
        else if (args.at(i) == u"--shots")
            how.shots = args.at(i + 1);
        else if (args.at(i) == u"--cycles")
            cycles = args.at(i + 1).toInt();
        else if (args.at(i) == u"--only")
            only = args.at(i + 1);
    }

    QProcess sim;
    const QString url =
        bench::startService(sim, {QStringLiteral("--seed"), QStringLiteral("demo")});
    if (mode == u"viewers") {
        ApiClient api(url);
        if (testsupport::waitFor(bench::signIn(&api)) != 200)
            qFatal("sign-in failed");
        Services services(&api);
        viewersRun(services, cycles);
    } else {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qFatal("the console needs a display: run under xvfb-run");
        pagesRun(url, how, only);
    }
    sim.kill();
    sim.waitForFinished();
    return 0;
}

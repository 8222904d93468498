// The recordings and screenshots browsers against the stand-in service (its own process), one
// employee holding 5,000 screenshots over 30 days and 2,000 recordings:
//
//   first-screen  opening the screenshots panel of an employee until every tile of its first
//                 screen shows its picture, against fetching the same page and the same
//                 pictures raw (the window and the panel's types are made first). Each
//                 round runs in a fresh process of this program (`--once`), so no picture is
//                 cached from an earlier round; the order of the two alternates.
//   scroll        scrolling through 1,000 tiles (ten pages of 100) at a steady pace: the UI
//                 thread's longest stretch of its own work, the tiles and pictures alive, and
//                 the resident memory after each page.
//   clip          a 20 MB recording chosen until the player shows its first picture, against
//                 fetching the same bytes raw.
//
//   bench_media_browser [--rounds N] [--only first-screen|scroll|clip] [--size WxH]
//
// Run it under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include "core/api_client.h"
#include "core/services.h"
#include "media/recordings_panel.h"
#include "shell/design/design_fonts.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QVideoSink>

#include <QCoro/QCoroTask>

#include "bench_service.h"
#include "bench_support.h"
#include "task_wait.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Measures the screenshots and recordings browsers against a separately started service process,
// seeded with one workstation to which `prepare` adds thousands of screenshots and recordings
// through test hooks. `main` starts the service, signs in, seeds, then runs the first-screen,
// scroll and clip measurements in that order, or only the one named by `--only`. Each first-screen
// round relaunches this same executable with `--once`; the child prints three numbers, and the
// parent parses them and takes medians. `PanelWindow` hosts the screenshots panel's QML in a view
// of its own and finds tiles by object name to tell which pictures in the viewport are ready.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)

namespace {

constexpr int screenshotCount = 5000;
constexpr int recordingCount = 2000;
// 20 << 20 is 20 × 1,048,576 = 20,971,520 bytes, the exact body size `clip` checks for.
constexpr qint64 clipBytes = qint64(20) << 20;

// Takes the list by value, so sorting leaves the caller's copy alone; an empty list gives -1, and
// an even count averages the middle two, e.g. {3, 1, 4, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2
// = 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// VmRSS is reported in kB, so dividing by 1024 gives MB, e.g. "VmRSS:  204800 kB" gives 200; an
// unreadable file or a missing line gives -1.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Runs a nested event loop for `ms`, so timers, network replies and rendering go on while the
// bench waits.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits (running events) until `done` holds or `ms` passed; false on time-out.
template<typename F> bool waitUntil(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // `done` is tested before any waiting, so a condition that already holds returns true at once
    // without processing events.
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // Processing events for at most 5 ms at a time keeps `done` rechecked often, so the
        // measured times are close to the moment the condition first held.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// With `hook` set, the request goes through `send` with default traits instead of `apiFetch`. Any
// answer that is not ok ends the program with qFatal, so callers only ever receive a parsed body.
QCoro::Task<QJsonObject> postJson(ApiClient *api, QString path, QJsonObject body, bool hook)
{
    RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), body);
    QCoro::Task<ApiResponse> request =
        hook ? api->send(path, options, RequestTraits{}) : api->apiFetch(path, options);
    const ApiResponse answer = co_await std::move(request);
    if (!answer.ok())
        qFatal("%s answered %d: %s", qPrintable(path), answer.status, answer.body.constData());
    co_return QJsonDocument::fromJson(answer.body).object();
}

QCoro::Task<QJsonObject> getJson(ApiClient *api, QString path)
{
    QCoro::Task<ApiResponse> request = api->apiFetch(path);
    const ApiResponse answer = co_await std::move(request);
    if (!answer.ok())
        qFatal("%s answered %d", qPrintable(path), answer.status);
    co_return QJsonDocument::fromJson(answer.body).object();
}

// The bench's employee: the fleet seed's one workstation, with the media added once.
QCoro::Task<QString> prepare(ApiClient *api)
{
    QCoro::Task<QJsonObject> listing = getJson(api, QStringLiteral("/api/vms?page=1&pageSize=1"));
    const QJsonObject vms = co_await std::move(listing);
    const QString vmId =
        vms.value(QStringLiteral("items")).toArray().first().toObject().value("id").toString();
    // Runs once per program, before any measurement; the first-screen children reuse the same
    // seeded service, so they do not call this again.
    QCoro::Task<QJsonObject> bulk = postJson(api, QStringLiteral("/api/test-hooks/media/bulk"),
                                             {{QStringLiteral("virtualMachineId"), vmId},
                                              {QStringLiteral("screenshots"), screenshotCount},
                                              {QStringLiteral("recordings"), recordingCount},
                                              {QStringLiteral("days"), 30},
                                              {QStringLiteral("saved"), true}},
                                             true);
    co_await std::move(bulk);
    co_return vmId;
}

// `services` is declared after `api`, so it is destroyed first and never outlives the client it
// was built on; `sim` is destroyed last.
struct Session
{
    QProcess sim;
    QString address;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<Services> services;
};

// Signs in on a running stand-in.
void connect(Session &s, const QString &address)
{
    // Replaces any earlier client and services; a sign-in status other than 200 ends the program.
    s.address = address;
    s.api = std::make_unique<ApiClient>(address);
    if (testsupport::waitFor(bench::signIn(s.api.get())) != 200)
        qFatal("signing in failed");
    s.services = std::make_unique<Services>(s.api.get());
}

// Depth-first over visual children, appending every match at any depth; the starting item itself
// is not tested.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            out.append(child);
        collect(child, name, out);
    }
}
QList<QQuickItem *> itemsNamed(QQuickItem *under, const QString &name)
{
    QList<QQuickItem *> out;
    // A null root, such as a grid that does not exist yet, gives an empty list instead of a crash.
    if (under)
        collect(under, name, out);
    return out;
}

// The screenshots panel as the console shows it, in a window of its own.
struct PanelWindow
{
    QQuickView view;

    // Fonts and services go onto the engine, and the initial properties are set, before
    // `setSource`, so the root is created with them already in place. A load that is not Ready
    // ends the program with the first error.
    PanelWindow(Services *services, const QString &vmId, QSize size)
    {
        DesignFonts::prepareEngine(*view.engine());
        Services::attach(view.engine(), services);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{QStringLiteral("vmId"), vmId},
                                   {QStringLiteral("employeeName"), QStringLiteral("Bench")},
                                   {QStringLiteral("canDelete"), true}});
        view.resize(size);
        view.setSource(QUrl(QStringLiteral("qrc:/VeltraTeam/Media/ScreenshotsPanelView.qml")));
        if (view.status() != QQuickView::Ready)
            qFatal("the screenshots panel did not load: %s",
                   qPrintable(view.errors().value(0).toString()));
        view.show();
    }

    QQuickItem *grid() const
    {
        // Searches the root's QObject children by object name; gives null until the grid exists.
        return view.rootObject()->findChild<QQuickItem *>(QStringLiteral("screenshotGrid"));
    }

    // The tiles' pictures inside the grid's viewport: {shown, all}.
    std::pair<int, int> picturesInSight() const
    {
        // Counts only visible pictures whose rectangle, mapped into the grid, overlaps the band
        // from 0 to the grid's height. With a grid 800 high, a picture spanning 790–990 counts,
        // but one starting at 800 does not.
        QQuickItem *list = grid();
        if (!list)
            return {0, 0};
        int shown = 0;
        int all = 0;
        for (QQuickItem *picture : itemsNamed(list, QStringLiteral("tilePicture"))) {
            if (!picture->isVisible())
                continue;
            const QRectF r = picture->mapRectToItem(list, picture->boundingRect());
            if (r.bottom() <= 0 || r.top() >= list->height())
                continue;
            ++all;
            if (picture->property("status").toInt() == 1) // Image.Ready
                ++shown;
        }
        return {shown, all};
    }

    // Counts every tile picture under the grid, on screen or not, which is how many tiles are
    // alive at once; a missing grid gives 0.
    int tilesAlive() const
    {
        QQuickItem *list = grid();
        return int(itemsNamed(list, QStringLiteral("tilePicture")).size());
    }
};

// One round of the first screen in this process: prints "console_ms raw_ms tiles".
// `tiles`: how many tiles a first screen has (known after the first round; 0 before, when the
// console goes first and the raw side fetches as many pictures as it showed).
int firstScreenOnce(const QString &address, const QString &vmId, QSize size, bool rawFirst,
                    int tiles)
{
    // A fresh client and services for this process, so no picture fetched by an earlier round is
    // cached here.
    Session s;
    connect(s, address);
    double consoleMs = -1;
    double rawMs = -1;

    auto runConsole = [&] {
        // The console is running: its window and the panel's types are there before the page
        // opens (a panel with no workstation yet loads nothing). The clock starts when the
        // panel is given its workstation, as when an employee is chosen.
        PanelWindow window(s.services.get(), QString(), size);
        pump(200);
        QElapsedTimer clock;
        clock.start();
        window.view.rootObject()->setProperty("vmId", vmId);
        // The panel object is read from the root's `panel` property, and its `loaded` and
        // `loading` properties time the page answer.
        QObject *panel = window.view.rootObject()->property("panel").value<QObject *>();
        qint64 loadedAt = -1;
        qint64 tilesAt = -1;
        // `loadedAt` and `tilesAt` are each recorded the first time their condition holds. The
        // wait ends only when at least one tile is in sight and all of them show their pictures,
        // or fails after 60 s.
        if (!waitUntil(
                [&] {
                    if (loadedAt < 0 && panel->property("loaded").toBool() &&
                        !panel->property("loading").toBool())
                        loadedAt = clock.elapsed();
                    const auto [shown, all] = window.picturesInSight();
                    if (tilesAt < 0 && all > 0)
                        tilesAt = clock.elapsed();
                    return all > 0 && shown == all;
                },
                60000))
            qFatal("the first screen never showed");
        consoleMs = double(clock.nsecsElapsed()) / 1e6;
        // Where the time went: the page and days answered, the tiles made, their pictures.
        std::fprintf(stderr, "first screen: loaded %lld ms, tiles made %lld ms, shown %.0f ms\n",
                     qlonglong(loadedAt), qlonglong(tilesAt), consoleMs);
        // `tiles` is captured by reference, so a count taken here changes how many pictures the
        // raw side fetches when the console ran first.
        if (tiles == 0)
            tiles = window.picturesInSight().second;
    };
    auto runRaw = [&] {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject page = testsupport::waitFor(
            getJson(s.api.get(),
                    QStringLiteral("/api/vms/%1/screenshots/page?page=1&pageSize=100").arg(vmId)));
        // Every picture request is started before any is awaited, so they run together; the raw
        // time ends when the last one is done.
        std::vector<QCoro::Task<ApiResponse>> fetches;
        const QJsonArray items = page.value(QStringLiteral("items")).toArray();
        // Fetches at most `tiles` pictures, fewer if the page has fewer items.
        for (int i = 0; i < tiles && i < items.size(); ++i) {
            const QString ref =
                items[i].toObject().value(QStringLiteral("screenshotRef")).toString();
            fetches.push_back(s.api->apiFetch(QStringLiteral("/api/activity/screenshots/") + ref));
        }
        for (auto &fetch : fetches)
            testsupport::waitFor(std::move(fetch));
        rawMs = double(clock.nsecsElapsed()) / 1e6;
    };
    // Raw goes first only once the tile count is known; with 0 it would fetch no pictures, so the
    // first round always runs the console side first.
    if (rawFirst && tiles > 0) {
        runRaw();
        runConsole();
    } else {
        runConsole();
        runRaw();
    }
    // The parent reads these three space-separated fields by position.
    std::printf("%.1f %.1f %d\n", consoleMs, rawMs, tiles);
    std::fflush(stdout);
    return 0;
}

void firstScreen(const QString &self, const QString &address, const QString &vmId, QSize size,
                 int rounds)
{
    QList<double> console;
    QList<double> raw;
    int tiles = 0;
    for (int r = 0; r < rounds; ++r) {
        QProcess once;
        // The child's stderr is forwarded, so its per-round breakdown appears, while stdout is
        // kept for parsing.
        once.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Odd rounds run raw first and even rounds console first, so the order alternates; each
        // round gets the tile count printed by the previous one.
        once.start(self, {QStringLiteral("--once"), address, vmId,
                          QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                          r % 2 ? QStringLiteral("raw-first") : QStringLiteral("console-first"),
                          QString::number(tiles)});
        if (!once.waitForFinished(180000) || once.exitCode() != 0)
            qFatal("a first-screen round failed");
        const QList<QByteArray> parts = once.readAllStandardOutput().trimmed().split(' ');
        console << parts.value(0).toDouble();
        raw << parts.value(1).toDouble();
        tiles = parts.value(2).toInt();
    }
    const double c = median(console);
    const double w = median(raw);
    // The ratio is console over raw, or -1 when the raw median is not positive.
    std::printf("first screen (%d tiles): console %.0f ms, raw page + pictures %.0f ms, ratio %.2f "
                "(median of %d)\n",
                tiles, c, w, w > 0 ? c / w : -1, rounds);
}

// Each of the ten pages is selected through the panel's `page` property, waited for until every
// picture in sight is ready, then scrolled to its end.
void scroll(Session &s, const QString &vmId, QSize size)
{
    PanelWindow window(s.services.get(), vmId, size);
    QObject *panel = window.view.rootObject()->property("panel").value<QObject *>();
    const double before = residentMb();
    bench::StallMeter meter;
    double worstBusy = 0;
    double worstGap = 0;
    int passed = 0;
    int mostAlive = 0;
    QList<double> memory;
    for (int page = 1; page <= 10; ++page) {
        if (page > 1)
            panel->setProperty("page", page);
        if (!waitUntil(
                [&] {
                    const auto [shown, all] = window.picturesInSight();
                    return !panel->property("loading").toBool() && all > 0 && shown == all;
                },
                60000))
            qFatal("page %d never showed", page);
        QQuickItem *grid = window.grid();
        // The meter restarts on each page, and only the largest figures over all pages are kept.
        meter.start();
        // A steady 1,200 pixels a second, one step a frame, to the end of the page.
        QElapsedTimer clock;
        clock.start();
        qint64 lastMs = 0;
        // At 1.2 px per ms (1,200 px/s), each step advances by the time since the last one, e.g. a
        // 16 ms pump moves about 19 px; the position is clamped to the end, and the loop stops
        // within 1 px of it.
        while (true) {
            const double end = grid->property("contentHeight").toDouble() - grid->height();
            const double y = grid->property("contentY").toDouble();
            if (y >= end - 1)
                break;
            pump(16);
            const qint64 now = clock.elapsed();
            grid->setProperty("contentY", std::min(end, y + 1.2 * double(now - lastMs)));
            lastMs = now;
            mostAlive = std::max(mostAlive, window.tilesAlive());
        }
        worstGap = std::max(worstGap, meter.stopMs());
        worstBusy = std::max(worstBusy, meter.worstBusyMs());
        // Sums each page's item count, giving the total of tiles scrolled past.
        passed += panel->property("itemCount").toInt();
        memory << residentMb();
    }
    std::printf("scroll: %d tiles over 10 pages; UI thread's longest own stretch %.1f ms (longest "
                "gap %.1f ms); at most %d tiles alive; resident %.0f MB before, after each page:",
                passed, worstBusy, worstGap, mostAlive, before);
    for (double mb : std::as_const(memory))
        std::printf(" %.0f", mb);
    std::printf(" MB\n");
}

void clip(Session &s, const QString &vmId, int rounds)
{
    // Adds one 300-second recording with a capture time an hour from now; the code below takes the
    // first id of the loaded page as this clip.
    const QJsonObject added = testsupport::waitFor(
        postJson(s.api.get(), QStringLiteral("/api/test-hooks/media/items"),
                 {{QStringLiteral("kind"), QStringLiteral("Recording")},
                  {QStringLiteral("virtualMachineId"), vmId},
                  {QStringLiteral("sizeBytes"), double(clipBytes)},
                  {QStringLiteral("durationSeconds"), 300},
                  {QStringLiteral("capturedUtc"),
                   QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs)},
                  {QStringLiteral("saved"), true}},
                 true));
    Q_UNUSED(added);
    RecordingsPanel panel;
    panel.setServices(s.services.get());
    panel.setVmId(vmId);
    testsupport::waitFor(panel.loadNow());
    // The newest recording is the one just added.
    const QString id = panel.pageIds().value(0);
    QList<double> console;
    QList<double> raw;
    QVideoSink sink;
    // One sink serves every round; the player draws into it, and `showing()` ends each wait.
    panel.player()->setVideoOutput(&sink);
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        RequestOptions options;
        // The limit is twice the clip, 41,943,040 bytes, above the 20,971,520-byte body; a body of
        // any other size ends the program.
        options.answerLimit = clipBytes * 2;
        const ApiResponse bytes = testsupport::waitFor(s.api->apiFetch(
            QStringLiteral("/api/recordings/%1/content").arg(id), std::move(options)));
        raw << double(clock.nsecsElapsed()) / 1e6;
        if (bytes.body.size() != clipBytes)
            qFatal("the clip has %lld bytes", qlonglong(bytes.body.size()));

        // Within a round the raw fetch comes first, then playback of the same id.
        clock.restart();
        testsupport::waitFor(panel.playNow(id));
        if (!waitUntil([&] { return panel.player()->showing(); }, 60000))
            qFatal("the clip never showed a picture: %s", qPrintable(panel.player()->errorText()));
        console << double(clock.nsecsElapsed()) / 1e6;
        // The player is closed before the next round, so each round starts playback again from
        // nothing.
        panel.closePlayer();
    }
    const double c = median(console);
    const double w = median(raw);
    std::printf("20 MB clip: first picture %.0f ms, raw fetch %.0f ms, ratio %.2f (median of %d)\n",
                c, w, w > 0 ? c / w : -1, rounds);
}

QSize parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    // "1280x800" gives 1280 × 800; any part that is not a number becomes 0, which makes an invalid
    // size.
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before the application object exists, so the rule is in place once logging starts; it
    // turns off the qt.multimedia categories.
    qputenv("QT_LOGGING_RULES", "qt.multimedia*=false");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child's arguments are positional after `--once`, which the parser below would reject as
    // an unknown option, so this path is taken before it.
    if (args.value(1) == u"--once")
        return firstScreenOnce(args.value(2), args.value(3), parseSize(args.value(4)),
                               args.value(5) == u"raw-first", args.value(6).toInt());

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds to take medians of."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("first-screen, scroll or clip."),
                      QStringLiteral("PART")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("1280x800")});
    parser.process(app);
    // At least one round, so `median` never gets an empty list; a value that is not a number
    // becomes 0 and then 1.
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const QString only = parser.value(QStringLiteral("only"));
    const QSize size = parseSize(parser.value(QStringLiteral("size")));

    Session s;
    // The test hooks must be on for the bulk and item hooks used in `prepare` and `clip` to
    // answer.
    const QString address =
        bench::startService(s.sim, {QStringLiteral("--seed"), QStringLiteral("fleet:1"),
                                    QStringLiteral("--test-hooks")});
    connect(s, address);
    QElapsedTimer seeding;
    seeding.start();
    const QString vmId = testsupport::waitFor(prepare(s.api.get()));
    std::printf(
        "one employee with %d screenshots over 30 days and %d recordings (added in %lld ms)\n",
        screenshotCount, recordingCount, qlonglong(seeding.elapsed()));

    if (only.isEmpty() || only == u"first-screen")
        firstScreen(QCoreApplication::applicationFilePath(), address, vmId, size, rounds);
    if (only.isEmpty() || only == u"scroll")
        scroll(s, vmId, size);
    if (only.isEmpty() || only == u"clip")
        clip(s, vmId, rounds);
    // The service process is killed and reaped before exit, so it does not outlive the bench.
    s.sim.kill();
    s.sim.waitForFinished();
    return 0;
}

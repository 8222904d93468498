// Live video against the stand-in service (its own process, whose simulated agents send the
// synthetic desktop), received by this process over WebRTC on loopback.
//
// The agents replay the desktop encoded once per size and rate (`--agent-video replay`), so
// every session gets its full frame rate however many run at once; `--agent-video live` has
// them paint and encode every picture instead, as the demo does.
//
//   bench_live_view viewer [--seconds S] [--agent-video live|replay]
//     One session at 1920 × 1080, 30 fps (quality High on a display of that size): time from
//     the ticket request to the first decoded frame, frames decoded against frames the agent
//     sent, and this process's CPU per second of video — once through the console's session
//     link (frames copied for a video sink), once through a bare receive pipeline (webrtcbin,
//     decoder, nothing else) as the baseline.
//
//   bench_live_view tiles [--seconds S] [--tiles N] [--agent-video live|replay]
//     Sessions at 1280 × 720, 15 fps (quality Balanced): one session as a viewer window holds
//     it (sound on), then N at once as live tiles hold them (muted); CPU, resident memory and
//     the UI thread's worst stall of each, and the cost of the tiles against the one viewer.
//
// Figures are printed as text; nothing is asserted.

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/services.h"
#include "live/viewing/viewing_api.h"
#include "live/viewing/webrtc_session_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QVideoSink>

#include <QCoro/QCoroTask>

#include "bench_service.h"
#include "bench_support.h"
#include "task_wait.h"

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QCoro::Task<QJsonObject> getJson(ApiClient *api, QString path)
{
    const ApiResponse response = co_await api->apiFetch(path);
    co_return QJsonDocument::fromJson(response.body).object();
}

// A workstation that can be viewed, with the id of a display of the wanted size (empty: any).
struct Target
{
    QString vmId;
    QString displayId;
};

QList<Target> findTargets(ApiClient *api, int count, QSize displaySize)
{
    QList<Target> targets;
    const QJsonObject page =
        testsupport::waitFor(getJson(api, QStringLiteral("/api/vms?page=1&pageSize=200")));
    for (const QJsonValue &value : page.value(QStringLiteral("items")).toArray()) {
        const QJsonObject vm = value.toObject();
        if (vm.value(QStringLiteral("status")).toString() != u"Online")
            continue;
        Target target{vm.value(QStringLiteral("id")).toString(), {}};
        if (displaySize.isValid()) {
            for (const QJsonValue &d : vm.value(QStringLiteral("displays")).toArray()) {
                const QJsonObject display = d.toObject();
                if (display.value(QStringLiteral("width")).toInt() == displaySize.width() &&
                    display.value(QStringLiteral("height")).toInt() == displaySize.height()) {
                    target.displayId = display.value(QStringLiteral("id")).toString();
                    break;
                }
            }
            if (target.displayId.isEmpty())
                continue;
        }
        targets.append(target);
        if (targets.size() == count)
            break;
    }
    return targets;
}

// One session held by this process: its ticket, link, sink and counters.
struct Session
{
    // The link's hub connection goes to the client's service with its token.
    std::unique_ptr<Services> services;
    viewing::StreamTicket ticket;
    std::unique_ptr<ViewingLink> link;
    QVideoSink sink;
    qint64 framesAtSink = 0;
    qint64 requestedAtMs = 0;
    qint64 firstFrameMs = -1;
};

// Opens a session on the first of the candidates the service gives a ticket for (workstations
// come and go while the simulated fleet runs) and takes it out of the list.
std::unique_ptr<Session> openSession(ApiClient *api, QList<Target> &candidates,
                                     const QString &quality, ViewingLink::Options options,
                                     const QElapsedTimer &clock)
{
    auto session = std::make_unique<Session>();
    qint64 requestedAt = 0;
    for (;;) {
        if (candidates.isEmpty())
            qFatal("no workstation could be viewed");
        const Target target = candidates.takeFirst();
        requestedAt = clock.elapsed();
        try {
            session->ticket = testsupport::waitFor(viewing::requestTicket(
                *api, target.vmId,
                target.displayId.isEmpty() ? std::nullopt : std::optional(target.displayId),
                quality));
            break;
        } catch (const std::exception &) {
        }
    }
    Session *s = session.get();
    session->requestedAtMs = requestedAt;
    QObject::connect(&session->sink, &QVideoSink::videoFrameChanged, [s, &clock, requestedAt] {
        if (s->framesAtSink++ == 0)
            s->firstFrameMs = clock.elapsed() - requestedAt;
    });
    session->services = std::make_unique<Services>(api);
    session->link =
        std::make_unique<WebRtcSessionLink>(session->ticket, options, session->services.get());
    session->link->setVideoSink(&session->sink);
    if (!testsupport::waitFor(session->link->open([] { return false; })))
        qFatal("the session link did not open");
    return session;
}

qint64 framesSent(ApiClient *api, const QString &sessionId)
{
    const QJsonObject state = testsupport::waitFor(
        getJson(api, QStringLiteral("/api/test-hooks/viewing/sessions/") + sessionId));
    return state.value(QStringLiteral("framesSent")).toInteger(-1);
}

void stop(ApiClient *api, Session &session)
{
    session.link->close();
    testsupport::waitFor(
        viewing::stopSession(api, session.ticket.viewingSessionId, QStringLiteral("Explicit")));
}

qint64 framesDecoded(ViewingLink *link)
{
    const auto reading = testsupport::waitFor(link->readStats());
    return reading ? reading->framesDecoded : -1;
}

struct Measure
{
    qint64 decoded = 0; // in the measured window
    qint64 sent = 0;
    double framesPerSecond = 0; // decoded by all sessions together
    double cpuPerSecond = 0;
    qint64 rssKb = 0;
    double worstStallMs = 0;
    double worstBusyMs = 0;
};

// Holds the sessions for `seconds` after their first frames and measures this process.
Measure hold(ApiClient *api, const QList<Session *> &sessions, int seconds,
             const QElapsedTimer &clock)
{
    for (Session *session : sessions) {
        QElapsedTimer waited;
        waited.start();
        while (session->firstFrameMs < 0 && waited.elapsed() < 15000) {
            pump(5);
            // A link that presents nothing to the sink: its first decoded picture counts.
            if (session->framesAtSink == 0 && framesDecoded(session->link.get()) > 0)
                session->firstFrameMs = clock.elapsed() - session->requestedAtMs;
        }
        if (session->firstFrameMs < 0)
            qFatal("no video arrived");
    }
    pump(2000); // past the start (key frames, jitter buffer)
    // Frames are compared over the measured window: the agent starts sending before the
    // connection is up, and those pictures never reach anybody.
    const qint64 decodedBefore = framesDecoded(sessions.first()->link.get());
    qint64 allBefore = 0;
    for (Session *session : sessions)
        allBefore += framesDecoded(session->link.get());
    const qint64 sentBefore = framesSent(api, sessions.first()->ticket.viewingSessionId);
    bench::StallMeter stall;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    stall.start();
    pump(seconds * 1000);
    Measure m;
    m.worstStallMs = stall.stopMs();
    m.worstBusyMs = stall.worstBusyMs();
    m.cpuPerSecond = (processCpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
    m.decoded = framesDecoded(sessions.first()->link.get()) - decodedBefore;
    qint64 allAfter = 0;
    for (Session *session : sessions)
        allAfter += framesDecoded(session->link.get());
    m.framesPerSecond = double(allAfter - allBefore) / (double(wall.elapsed()) / 1000.0);
    m.sent = framesSent(api, sessions.first()->ticket.viewingSessionId) - sentBefore;
    m.rssKb = residentKb();
    return m;
}

void viewerRun(ApiClient *api, int seconds)
{
    const QList<Target> targets = findTargets(api, 50, QSize(1920, 1080));
    QElapsedTimer clock;
    clock.start();

    {
        // The first session of a process loads the media plug-ins and makes the DTLS
        // certificate; that start is not what a viewer waits for afterwards.
        QList<Target> candidates = targets;
        auto warmUp = openSession(api, candidates, QStringLiteral("Low"), {}, clock);
        hold(api, {warmUp.get()}, 1, clock);
        std::printf("first session of the process: first frame %lld ms (plug-ins loaded)\n",
                    static_cast<long long>(warmUp->firstFrameMs));
        stop(api, *warmUp);
        pump(1000);
    }
    for (const bool bare : {false, true}) {
        ViewingLink::Options options;
        options.presentVideo = !bare;
        QList<Target> candidates = targets;
        auto session = openSession(api, candidates, QStringLiteral("High"), options, clock);
        const Measure m = hold(api, {session.get()}, seconds, clock);
        const qint64 decoded = m.decoded;
        const qint64 sent = m.sent;
        std::printf("%-28s first frame %5lld ms  decoded %6lld of %6lld sent (%.1f %%)  "
                    "CPU %.3f s per second of video\n",
                    bare ? "bare receive pipeline" : "console session link",
                    static_cast<long long>(session->firstFrameMs), static_cast<long long>(decoded),
                    static_cast<long long>(sent),
                    sent > 0 ? 100.0 * double(decoded) / double(sent) : 0.0, m.cpuPerSecond);
        stop(api, *session);
        pump(1500);
    }
}

void tilesRun(ApiClient *api, int seconds, int tiles)
{
    const QList<Target> targets = findTargets(api, 50, QSize());
    QElapsedTimer clock;
    clock.start();

    ViewingLink::Options viewerOptions;
    viewerOptions.talk = true;
    const qint64 baseRss = residentKb();
    QList<Target> candidates = targets;
    auto viewer = openSession(api, candidates, QStringLiteral("Balanced"), viewerOptions, clock);
    const Measure one = hold(api, {viewer.get()}, seconds, clock);
    stop(api, *viewer);
    viewer.reset();
    pump(2000);

    ViewingLink::Options tileOptions;
    tileOptions.muted = true;
    std::vector<std::unique_ptr<Session>> wall;
    QList<Session *> held;
    const qint64 wallBaseRss = residentKb();
    candidates = targets;
    for (int i = 0; i < tiles; ++i) {
        wall.push_back(
            openSession(api, candidates, QStringLiteral("Balanced"), tileOptions, clock));
        held.append(wall.back().get());
    }
    const Measure many = hold(api, held, seconds, clock);
    for (auto &session : wall)
        stop(api, *session);

    std::printf("one viewer (1280 × 720 @ 15):  %.1f frames/s  CPU %.3f s/s  memory +%lld KB  "
                "worst UI stall %.1f ms (own work %.1f ms)\n",
                one.framesPerSecond, one.cpuPerSecond, static_cast<long long>(one.rssKb - baseRss),
                one.worstStallMs, one.worstBusyMs);
    std::printf("%d tiles (1280 × 720 @ 15):     %.1f frames/s  CPU %.3f s/s  memory +%lld KB  "
                "worst UI stall %.1f ms (own work %.1f ms)\n",
                tiles, many.framesPerSecond, many.cpuPerSecond,
                static_cast<long long>(many.rssKb - wallBaseRss), many.worstStallMs,
                many.worstBusyMs);
    std::printf("tiles ÷ one viewer: CPU %.2f×, CPU per decoded frame %.2f×\n",
                many.cpuPerSecond / one.cpuPerSecond,
                (many.cpuPerSecond / many.framesPerSecond) /
                    (one.cpuPerSecond / one.framesPerSecond));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("viewer"));
    int seconds = mode == u"tiles" ? 20 : 30;
    int tiles = 5;
    QString agentVideo = QStringLiteral("replay");
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--seconds")
            seconds = args.at(i + 1).toInt();
        else if (args.at(i) == u"--tiles")
            tiles = args.at(i + 1).toInt();
        else if (args.at(i) == u"--agent-video")
            agentVideo = args.at(i + 1);
    }

    QProcess sim;
    const QString url = bench::startService(sim, {QStringLiteral("--seed"), QStringLiteral("demo"),
                                                  QStringLiteral("--test-hooks"),
                                                  QStringLiteral("--agent-video"), agentVideo});
    std::printf("agents: %s video\n", qPrintable(agentVideo));
    ApiClient api(url);
    if (testsupport::waitFor(bench::signIn(&api)) != 200)
        qFatal("sign-in failed");

    if (mode == u"tiles")
        tilesRun(&api, seconds, tiles);
    else
        viewerRun(&api, seconds);
    sim.kill();
    sim.waitForFinished();
    return 0;
}

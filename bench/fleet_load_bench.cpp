// The live fleet against the stand-in service (its own process) with a large fleet:
//  - loading it through the fleet model, against fetching the same pages raw (the same GETs,
//    JSON parsing only) in the same run, with the UI thread's worst stall during the load;
//  - the memory the loaded fleet takes per workstation (resident size before and after);
//  - status pushes at rising rates, published by the service on the monitor hub and taken by
//    the live state's own hub connection into the fleet model (the product's path), with the
//    UI thread's worst stall and its own computing in that stall at each rate.
//
//   bench_fleet_load [--machines N] [--rates 500,1000,…] [--seconds S] [--rounds R]

#include "core/api_client.h"
#include "core/services.h"
#include "live/fleet_model.h"
#include "live/live_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "bench_service.h"
#include "bench_support.h"
#include "task_wait.h"

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

namespace {

QCoro::Task<int> post(ApiClient *api, QString path, QJsonObject body)
{
    const ApiResponse r =
        co_await api->apiFetch(path, RequestOptions::json(QByteArrayLiteral("POST"), body));
    co_return r.status;
}

// Resident memory of this process in KB, after handing freed memory back to the system.
qint64 residentKb()
{
#ifdef Q_OS_LINUX
    malloc_trim(0);
#endif
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The fleet's pages fetched the plain way: the same GETs one after another, each body parsed.
class RawFetch
{
public:
    RawFetch(QString base, QString token)
        : m_base(std::move(base))
        , m_token(std::move(token))
    {}

    // Answers how many records the pages held.
    qint64 run()
    {
        const int pageSize = FleetModel::pageSize;
        QJsonObject first = page(1, pageSize);
        qint64 records = first.value(QLatin1String("items")).toArray().size();
        if (records == 0)
            return 0;
        const int answered = first.value(QLatin1String("pageSize")).toInt();
        const int size = answered > 0 ? answered : pageSize;
        const qint64 total = qint64(first.value(QLatin1String("totalCount")).toDouble());
        for (qint64 n = 2; n <= (total + size - 1) / size; ++n) {
            const qsizetype items =
                page(int(n), size).value(QLatin1String("items")).toArray().size();
            if (items == 0)
                break;
            records += items;
        }
        return records;
    }

private:
    QJsonObject page(int n, int size)
    {
        QNetworkRequest request(
            QUrl(m_base + QStringLiteral("/api/vms?page=%1&pageSize=%2").arg(n).arg(size)));
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply *reply = m_network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            qFatal("raw page %d failed: %s", n, qPrintable(reply->errorString()));
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QString m_base;
    QString m_token;
    QNetworkAccessManager m_network;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; answers whether it holds.
template<typename Done> bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("machines"), QStringLiteral("Workstations (10000)."),
                      QStringLiteral("n"), QStringLiteral("10000")});
    parser.addOption({QStringLiteral("rates"), QStringLiteral("Push rates per second."),
                      QStringLiteral("list"), QStringLiteral("500,1000,2000,4000,8000")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds of pushes per rate (2)."),
                      QStringLiteral("s"), QStringLiteral("2")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Load rounds (3)."),
                      QStringLiteral("n"), QStringLiteral("3")});
    parser.process(app);
    const int machines = parser.value(QStringLiteral("machines")).toInt();
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QProcess sim;
    QElapsedTimer t;
    t.start();
    const QString url = bench::startService(
        sim, {QStringLiteral("--seed"), QStringLiteral("fleet:%1").arg(machines),
              QStringLiteral("--test-hooks"), QStringLiteral("--token-lifetime"),
              QStringLiteral("3600")});
    const double simStartMs = double(t.nsecsElapsed()) / 1e6;

    ApiClient api(url);
    if (testsupport::waitFor(bench::signIn(&api)) != 200)
        qFatal("sign-in failed");
    std::printf("service with %d workstations started (seeded) in %.0f ms\n", machines, simStartMs);

    // Both ways have warmed up their connection before anything is timed.
    RawFetch raw(url, api.accessToken());
    raw.run();

    // Load 1 also gives the memory: the model's list of entries, nothing else kept.
    bench::StallMeter meter;
    const qint64 before = residentKb();
    auto model = std::make_unique<FleetModel>(&api);
    QList<double> modelMs, rawMs;
    double worstModelStall = 0, worstModelBusy = 0, worstRawStall = 0;
    for (int round = 0; round < rounds; ++round) {
        meter.start();
        t.restart();
        testsupport::waitFor(model->load());
        modelMs << double(t.nsecsElapsed()) / 1e6;
        if (meter.stopMs() > worstModelStall) {
            worstModelStall = meter.stopMs();
            worstModelBusy = meter.worstBusyMs();
        }
        if (model->rowCount() != machines || !model->loadErrorMessage().isEmpty())
            qFatal("the model loaded %d of %d: %s", model->rowCount(), machines,
                   qPrintable(model->loadErrorMessage()));
        if (round == 0) {
            // The load's own buffers are gone by now; what is left is the list. Emptying the
            // list again shows how much of the growth the list itself holds.
            model->waitForMappingThread();
            const qint64 after = residentKb();
            model->setEntries({});         // the next round loads it again
            model->waitForMappingThread(); // the emptied list is freed there
            const qint64 emptied = residentKb();
            std::printf("memory: %lld KB before, %lld KB after the load: %.2f KB per "
                        "workstation (%.2f KB of it freed by emptying the list; entry %zu "
                        "bytes)\n",
                        before, after, double(after - before) / std::max(1, machines),
                        double(after - emptied) / std::max(1, machines), sizeof(FleetEntry));
        }

        meter.start();
        t.restart();
        const qint64 records = raw.run();
        rawMs << double(t.nsecsElapsed()) / 1e6;
        worstRawStall = std::max(worstRawStall, meter.stopMs());
        if (records != machines)
            qFatal("the raw fetch read %lld of %d", records, machines);
    }
    std::printf("load (median of %d): model %.0f ms, raw %.0f ms, ratio %.2f; worst UI stall "
                "model %.1f ms (busy %.1f), raw %.1f ms\n",
                rounds, median(modelMs), median(rawMs), median(modelMs) / median(rawMs),
                worstModelStall, worstModelBusy, worstRawStall);
    model.reset();
    std::fflush(stdout);

    // The live state as the shell runs it; its polls stay quiet while pushes are measured.
    Services services(&api);
    LiveState state(&services, nullptr);
    state.setIntervals({std::chrono::hours(1), std::chrono::hours(1), std::chrono::hours(1)});
    state.start();
    if (!waitUntil(
            [&] {
                return state.liveStatus() == u"live" && state.fleet()->rowCount() == machines &&
                       !state.fleet()->loading();
            },
            60000))
        qFatal("the live state did not come up (%s, %d rows)", qPrintable(state.liveStatus()),
               state.fleet()->rowCount());
    waitUntil([] { return false; }, 500); // the start's other answers settle

    // A view-like listener: each change reads what a list row shows.
    qint64 applied = 0;
    qint64 listenerWork = 0;
    FleetModel *fleet = state.fleet();
    QObject::connect(fleet, &QAbstractItemModel::dataChanged, fleet,
                     [&](const QModelIndex &from, const QModelIndex &, const QList<int> &) {
                         ++applied;
                         listenerWork +=
                             fleet->data(from, FleetModel::StatusLabelRole).toString().size() +
                             fleet->data(from, FleetModel::LastSeenRole).toString().size();
                     });

    std::printf("%9s %7s | %9s %9s %9s | %s\n", "pushes/s", "pushes", "taken/s", "stall ms",
                "(busy ms)", "stall < 16 ms");
    int sustained = 0; // the highest rate before the first one that stalled
    bool failed = false;
    for (const QString &text : parser.value(QStringLiteral("rates")).split(QLatin1Char(','))) {
        const int rate = text.toInt();
        const int count = int(rate * seconds);
        if (rate <= 0 || count <= 0)
            continue;
        const qint64 target = applied + count;
        meter.start();
        t.restart();
        if (testsupport::waitFor(post(&api, QStringLiteral("/api/test-hooks/hub/status-burst"),
                                      {{QStringLiteral("count"), count},
                                       {QStringLiteral("ratePerSecond"), rate}})) != 200)
            qFatal("the service refused the burst");
        const bool all = waitUntil([&] { return applied >= target; }, int(seconds * 1000) + 20000);
        const double elapsed = double(t.nsecsElapsed()) / 1e9;
        const double stall = meter.stopMs();
        const double busy = meter.worstBusyMs();
        if (!all)
            qFatal("only %lld of %d pushes arrived", applied - (target - count), count);
        const bool ok = stall < 16;
        if (ok && !failed)
            sustained = rate;
        failed = failed || !ok;
        std::printf("%9d %7d | %9.0f %9.1f %9.1f | %s\n", rate, count, count / elapsed, stall, busy,
                    ok ? "yes" : "no");
        std::fflush(stdout);
        waitUntil([] { return false; }, 300);
    }
    std::printf("highest rate sustained (it and every lower rate under 16 ms): %d pushes/s "
                "(listener work %lld)\n",
                sustained, listenerWork);
    state.stop();
    sim.kill();
    sim.waitForFinished();
    return 0;
}

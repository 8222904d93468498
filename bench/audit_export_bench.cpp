// The audit trail's CSV export against the stand-in service (its own process) holding a large
// trail, in one run:
//  - a raw download of the export request (a plain QNetworkAccessManager writing each chunk to
//    a file as it arrives);
//  - the console's export path (audit::exportToFile: the API client's sink into a QSaveFile,
//    committed once the answer is whole);
// their throughput and its ratio, and how much this process's resident memory grew while the
// console's export ran (sampled every 5 ms against the size just before it).
//
//   bench_audit_export [--events N] [--rounds R]
#include "activity/audit_api.h"
#include "core/api_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "bench_service.h"
#include "task_wait.h"

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

namespace {

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QCoro::Task<int> post(ApiClient *api, QString path, QJsonObject body)
{
    const ApiResponse r =
        co_await api->apiFetch(path, RequestOptions::json(QByteArrayLiteral("POST"), body));
    co_return r.status;
}

// The export fetched the plain way, each chunk written to the file as it comes.
qint64 rawDownload(QNetworkAccessManager &network, const QString &base, const QString &token,
                   const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QNetworkRequest request(QUrl(base + QStringLiteral("/api/audit-events/export")));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-VeltraTeam-Client", "admin-web (web)");
    QNetworkReply *reply = network.get(request);
    qint64 bytes = 0;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        bytes += file.write(chunk);
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    bytes += file.write(reply->readAll());
    if (reply->error() != QNetworkReply::NoError)
        qFatal("raw export failed: %s", qPrintable(reply->errorString()));
    reply->deleteLater();
    file.close();
    return bytes;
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
    parser.addOption({QStringLiteral("events"), QStringLiteral("Audit events (200000)."),
                      QStringLiteral("n"), QStringLiteral("200000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds of both exports (3)."),
                      QStringLiteral("n"), QStringLiteral("3")});
    parser.process(app);
    const int events = parser.value(QStringLiteral("events")).toInt();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QProcess sim;
    const QString url = bench::startService(
        sim, {QStringLiteral("--seed"), QStringLiteral("empty"), QStringLiteral("--test-hooks"),
              QStringLiteral("--token-lifetime"), QStringLiteral("3600")});
    ApiClient api(url);
    if (testsupport::waitFor(bench::signIn(&api)) != 200)
        qFatal("sign-in failed");
    QElapsedTimer t;
    t.start();
    if (testsupport::waitFor(post(&api, QStringLiteral("/api/test-hooks/audit/events"),
                                  {{QStringLiteral("count"), events}})) != 200)
        qFatal("the events could not be added");
    std::printf("%d audit events added in %.1f s\n", events, double(t.elapsed()) / 1000);

    QTemporaryDir dir;
    QNetworkAccessManager network;
    QList<double> rawRates;
    QList<double> consoleRates;
    qint64 worstGrowthKb = 0;
    qint64 bytes = 0;
    // A first small pass warms both connections and the service's caches.
    rawDownload(network, url, api.accessToken(), dir.filePath(QStringLiteral("warm.csv")));
    for (int round = 0; round < rounds; ++round) {
        const QString rawPath = dir.filePath(QStringLiteral("raw.csv"));
        const QString consolePath = dir.filePath(QStringLiteral("console.csv"));
        // Alternate which goes first, so neither always meets a warmer service.
        for (int turn = 0; turn < 2; ++turn) {
            const bool raw = (turn == 0) == (round % 2 == 0);
            if (raw) {
                t.restart();
                const qint64 got = rawDownload(network, url, api.accessToken(), rawPath);
                rawRates << double(got) / (1 << 20) / (double(t.nsecsElapsed()) / 1e9);
                bytes = got;
            } else {
#ifdef Q_OS_LINUX
                malloc_trim(0);
#endif
                const qint64 before = residentKb();
                qint64 peak = before;
                QTimer sampler;
                sampler.setInterval(5);
                QObject::connect(&sampler, &QTimer::timeout,
                                 [&peak] { peak = std::max(peak, residentKb()); });
                sampler.start();
                t.restart();
                const qint64 got =
                    testsupport::waitFor(audit::exportToFile(&api, audit::Query{}, consolePath));
                const double seconds = double(t.nsecsElapsed()) / 1e9;
                sampler.stop();
                peak = std::max(peak, residentKb());
                consoleRates << double(got) / (1 << 20) / seconds;
                worstGrowthKb = std::max(worstGrowthKb, peak - before);
            }
        }
        std::printf("round %d: raw %.1f MB/s, console %.1f MB/s\n", round + 1, rawRates.last(),
                    consoleRates.last());
    }
    const double rawMedian = median(rawRates);
    const double consoleMedian = median(consoleRates);
    std::printf("\nexport of %d events (%.1f MB of CSV), median of %d rounds:\n", events,
                double(bytes) / (1 << 20), rounds);
    std::printf("  raw download to a file      %8.1f MB/s\n", rawMedian);
    std::printf("  console export (QSaveFile)  %8.1f MB/s\n", consoleMedian);
    std::printf("  ratio                       %8.2f x   (goal >= 0.8)\n",
                rawMedian > 0 ? consoleMedian / rawMedian : 0);
    std::printf("  resident memory growth      %8.1f MB  (worst round; goal <= 16)\n",
                double(worstGrowthKb) / 1024);
    sim.kill();
    sim.waitForFinished();
    return 0;
}

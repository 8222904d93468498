// A full pass of the media archive sync against the stand-in service (its own process), and
// the same transfer done the plain way (download, write + flush + rename, no receipts), with
// files/s, MB/s, their ratio and the longest time the UI thread was kept from running.
//
//   bench_media_sync [--dir DIR] [--clips N] [--clip-mb N] [--pictures N] [--picture-kb N]

#include "core/api_client.h"
#include "core/desktop_bridge.h"
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/bridge_transport.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/platform/platform.h"
#include "host/stored_settings.h"
#include "media/media_archive_sync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "bench_service.h"
#include "bench_support.h"
#include "task_wait.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Asks the service to create `count` items of `kind`, each `size` bytes, and returns the HTTP
// status; main treats anything but 200 as fatal.
QCoro::Task<int> addMedia(ApiClient *api, QString kind, int count, qint64 size)
{
    // QJsonValue keeps numbers as double, which holds these sizes exactly (20 MB is 20971520).
    QJsonObject body{{QStringLiteral("kind"), kind},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("sizeBytes"), double(size)}};
    RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), body);
    const ApiResponse r =
        co_await api->send(QStringLiteral("/api/test-hooks/media/items"), options, RequestTraits{});
    co_return r.status;
}

// The plain way: list, then download and write each file in turn; nothing is confirmed.
QCoro::Task<qint64> plainTransfer(ApiClient *api, QString kind, QString dir)
{
    QDir().mkpath(dir);
    qint64 bytes = 0;
    QString cursor;
    int n = 0;
    do {
        QString path = QStringLiteral("/api/media-archive/pending?kind=%1&limit=100").arg(kind);
        // A missing nextCursor reads as an empty string, which both leaves the cursor off the
        // first request and ends the loop.
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + cursor;
        const ApiResponse page = co_await api->apiFetch(path);
        const QJsonObject o = QJsonDocument::fromJson(page.body).object();
        for (const QJsonValue &v : o.value(QStringLiteral("items")).toArray()) {
            const ApiResponse file = co_await api->apiFetch(
                v.toObject().value(QStringLiteral("downloadPath")).toString());
            // Names come from a counter that runs across pages, so files never overwrite each
            // other; the item's own name is ignored.
            const QString target = QDir(dir).filePath(QStringLiteral("f%1").arg(n++));
            bench::plainWrite(target, file.body);
            // This byte total is also used for the sync MB/s column.
            bytes += file.body.size();
        }
        cursor = o.value(QStringLiteral("nextCursor")).toString();
    } while (!cursor.isEmpty());
    co_return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("dir"), QStringLiteral("Folder to write into."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("clips"), QStringLiteral("Number of clips (200)."),
                      QStringLiteral("n"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("clip-mb"), QStringLiteral("Clip size in MB (20)."),
                      QStringLiteral("n"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("pictures"), QStringLiteral("Number of pictures (5000)."),
                      QStringLiteral("n"), QStringLiteral("5000")});
    parser.addOption({QStringLiteral("picture-kb"), QStringLiteral("Picture size in KB (200)."),
                      QStringLiteral("n"), QStringLiteral("200")});
    parser.process(app);

    // A temporary folder is made only when --dir is absent, and it is deleted when main returns.
    std::unique_ptr<QTemporaryDir> temp;
    QString root = parser.value(QStringLiteral("dir"));
    if (root.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(
            QDir::current().filePath(QStringLiteral("bench-media-XXXXXX")));
        root = temp->path();
    }

    QProcess sim;
    // The service starts with the empty seed and test hooks, which addMedia's endpoint relies on.
    const QString url = bench::startService(
        sim, {QStringLiteral("--seed"), QStringLiteral("empty"), QStringLiteral("--test-hooks")},
        20000);

    ArchiveState state;
    // Settings go under ROOT/appdata and the archive under ROOT/archive, both inside the same root
    // as the plain run.
    StoredSettings settings(QDir(root).filePath(QStringLiteral("appdata")));
    ArchiveStore store(state, settings);
    bench::NoAutostart autostart;
    bench::NoPicker picker;
    CommandDispatcher dispatcher(store, autostart, [] { return QStringLiteral("BENCH"); });
    CommandHost host(dispatcher, picker);
    store.setFolder(QDir(root).filePath(QStringLiteral("archive")));
    DesktopBridge bridge(nullptr);
    // The bridge talks to the command host in-process, so archive writes go through the same
    // dispatcher the app uses.
    bridge.setTransport(commandTransport(host));
    ApiClient api(url);
    if (testsupport::waitFor(bench::signIn(&api)) != 200)
        qFatal("sign-in failed");
    MediaArchiveSync sync(&api, &bridge);
    // start() is wrapped in a coroutine that returns int so waitFor can block on it.
    testsupport::waitFor([](MediaArchiveSync *engine) -> QCoro::Task<int> {
        co_await engine->start();
        co_return 0;
    }(&sync));
    sync.stop(); // passes are started by hand below

    struct Batch
    {
        const char *label;
        QString kind;
        int count;
        qint64 size;
    };
    // Sizes are converted to bytes: 20 MB gives 20971520 and 200 KB gives 204800; a non-numeric
    // count parses as 0.
    const Batch batches[] = {
        {"clips", QStringLiteral("Recording"), parser.value(QStringLiteral("clips")).toInt(),
         parser.value(QStringLiteral("clip-mb")).toLongLong() * 1024 * 1024},
        {"pictures", QStringLiteral("Screenshot"), parser.value(QStringLiteral("pictures")).toInt(),
         parser.value(QStringLiteral("picture-kb")).toLongLong() * 1024},
    };

    std::printf("%-9s %6s %9s | %9s %9s %9s %9s | %9s %9s | %6s %6s\n", "files", "count", "size",
                "sync f/s", "sync MB/s", "stall ms", "(busy ms)", "plain f/s", "plain MB/s",
                "ratio", "stall");
    for (const Batch &b : batches) {
        // A batch with a zero or negative count is skipped.
        if (b.count <= 0)
            continue;
        if (testsupport::waitFor(addMedia(&api, b.kind, b.count, b.size)) != 200)
            qFatal("could not add media");

        // The plain run goes first because it confirms nothing, so the same items are still
        // pending for the sync pass.
        bench::StallMeter meter;
        meter.start();
        QElapsedTimer t;
        t.start();
        const qint64 plainBytes = testsupport::waitFor(
            plainTransfer(&api, b.kind, QDir(root).filePath(QStringLiteral("plain"))));
        const double plainSeconds = double(t.nsecsElapsed()) / 1e9;
        const double plainStall = meter.stopMs();
        QDir(QDir(root).filePath(QStringLiteral("plain"))).removeRecursively();

        meter.start();
        t.restart();
        int saved = 0;
        // An exception leaves saved at 0, so the check below stops the run and prints lastError.
        try {
            saved = testsupport::waitFor(sync.runPass());
        } catch (const std::exception &) {
        }
        const double syncSeconds = double(t.nsecsElapsed()) / 1e9;
        const double syncStall = meter.stopMs();
        const double syncBusy = meter.worstBusyMs();
        if (saved != b.count || !sync.lastError().isEmpty())
            qFatal("the pass saved %d of %d: %s", saved, b.count, qPrintable(sync.lastError()));
        // The archive is emptied and recreated so the next batch starts from an empty folder.
        QDir(QDir(root).filePath(QStringLiteral("archive"))).removeRecursively();
        QDir().mkpath(QDir(root).filePath(QStringLiteral("archive")));

        // Both MB/s figures use the plain run's bytes: 200 clips of 20 MB is 4000 MB, which over
        // 40 s gives 100 MB/s.
        const double mb = double(plainBytes) / (1024.0 * 1024.0);
        // The ratio is syncRate over plainRate, so above 1 means the sync is faster: 5 f/s against
        // 4 f/s prints 1.25.
        const double syncRate = double(b.count) / syncSeconds;
        const double plainRate = double(b.count) / plainSeconds;
        // The size column is in KB, so 20 MB clips show as 20480KB.
        std::printf("%-9s %6d %7.0fKB | %9.1f %9.1f %9.1f %9.1f | %9.1f %9.1f | %6.2f %6.1f\n",
                    b.label, b.count, double(b.size) / 1024.0, syncRate, mb / syncSeconds,
                    syncStall, syncBusy, plainRate, mb / plainSeconds, syncRate / plainRate,
                    plainStall);
        std::fflush(stdout);
    }
    // The service is killed and reaped so it does not outlive the benchmark.
    sim.kill();
    sim.waitForFinished();
    return 0;
}

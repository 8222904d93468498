// Writes files through the archive_write_file command (on the command worker, as the console
// does) and the same bytes two plain ways: a write + flush + rename loop, and that loop with the
// bytes' SHA-256 computed at the same time on the other core (the least work that gives the
// command's answer). Reports the throughputs, the command's ratio to each, and the longest time
// the UI thread was kept from running.
//
//   bench_archive_write [--dir DIR] [--clips N] [--pictures N] [--rounds N]

#include "bench_support.h"
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/platform/platform.h"
#include "host/stored_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

namespace {

struct Batch
{
    const char *label;
    int count;
    qsizetype size;
};

QByteArray randomBytes(qsizetype size)
{
    // The bytes come from a generator with a fixed seed, so every run and every way writes the
    // same content; fillRange fills whole 32-bit words only, and both batch sizes here are
    // multiples of 4.
    QByteArray bytes(size, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    QRandomGenerator rng(42);
    rng.fillRange(words, size / qsizetype(sizeof(quint32)));
    return bytes;
}

// Writes count files named f0.bin, f1.bin and so on with bench::plainWrite and answers the seconds
// taken; every round reuses the same names, so later rounds replace the earlier files.
double plainLoop(const QString &dir, const QByteArray &bytes, int count)
{
    QDir().mkpath(dir);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        bench::plainWrite(QDir(dir).filePath(QStringLiteral("f%1.bin").arg(i)), bytes);
    }
    return t.nsecsElapsed() / 1e9;
}

// The plain loop, each file's digest computed on another thread while its bytes go to disk.
double hashedPlainLoop(const QString &dir, const QByteArray &bytes, int count)
{
    QDir().mkpath(dir);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        // A new thread hashes the bytes while this thread writes them; get() waits for it, so each
        // file costs the longer of the two.
        std::future<QString> digest =
            std::async(std::launch::async, [&bytes] { return platform::Sha256::hash(bytes); });
        bench::plainWrite(QDir(dir).filePath(QStringLiteral("f%1.bin").arg(i)), bytes);
        // The program stops if the digest is not 64 characters long.
        if (digest.get().size() != 64)
            qFatal("no digest");
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("dir"), QStringLiteral("Folder to write into."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("clips"), QStringLiteral("Number of 20 MB files."),
                      QStringLiteral("n"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("pictures"), QStringLiteral("Number of 200 KB files."),
                      QStringLiteral("n"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("rounds"),
                      QStringLiteral("Rounds of the three ways, each round in another order; the "
                                     "median of each is shown."),
                      QStringLiteral("n"), QStringLiteral("3")});
    parser.process(app);

    // The temporary folder lives until main returns and is then removed; with --dir the files stay
    // in that folder.
    std::unique_ptr<QTemporaryDir> temp;
    QString root = parser.value(QStringLiteral("dir"));
    if (root.isEmpty()) {
        // The XXXXXX in the template is replaced with a unique suffix, so runs never share a
        // folder.
        temp = std::make_unique<QTemporaryDir>(
            QDir::current().filePath(QStringLiteral("bench-archive-XXXXXX")));
        root = temp->path();
    }

    ArchiveState state;
    // Settings go under root/appdata and the archive under root/archive, apart from the plain and
    // hashed folders.
    StoredSettings settings(QDir(root).filePath(QStringLiteral("appdata")));
    ArchiveStore store(state, settings);
    bench::NoAutostart autostart;
    bench::NoPicker picker;
    // The dispatcher gets an autostart that is always off and a function that answers no value.
    CommandDispatcher dispatcher(store, autostart, [] { return std::optional<QString>(); });
    CommandHost host(dispatcher, picker);
    store.setFolder(QDir(root).filePath(QStringLiteral("archive")));

    // The sizes are decimal: 20 * 1000 * 1000 is 20,000,000 bytes, and 200 * 1000 is 200,000
    // bytes.
    const Batch batches[] = {
        {"20 MB clips", parser.value(QStringLiteral("clips")).toInt(), 20 * 1000 * 1000},
        {"200 KB pictures", parser.value(QStringLiteral("pictures")).toInt(), 200 * 1000},
    };

    std::printf("%-16s %6s %13s %11s %6s %17s %6s %12s\n", "files", "count", "command MB/s",
                "plain MB/s", "ratio", "plain+hash MB/s", "ratio", "UI stall ms");
    for (const Batch &batch : batches) {
        // A count of zero or less skips the batch; toInt answers 0 for text that is not a number.
        if (batch.count <= 0)
            continue;
        const QByteArray bytes = randomBytes(batch.size);
        // For example, 20 clips of 20,000,000 bytes give 400 MB.
        const double megabytes = double(batch.size) * batch.count / 1e6;

        // The command way chains its calls, and each answer starts the next write, so only one
        // write is in flight at a time. The local event loop runs until the last answer quits it.
        const auto viaCommand = [&] {
            QElapsedTimer t;
            t.start();
            int done = 0;
            QEventLoop loop;
            std::function<void()> next = [&] {
                CommandRequest request{QStringLiteral("archive_write_file"), bytes, {}};
                // The archive path is the batch label, then the file number. Only spaces are
                // escaped, so "20 MB clips/3.bin" is sent as "20%20MB%20clips/3.bin".
                request.headers.insert("x-archive-path", QStringLiteral("%1/%2.bin")
                                                             .arg(QLatin1String(batch.label))
                                                             .arg(done)
                                                             .toUtf8()
                                                             .replace(' ', "%20"));
                host.call(std::move(request), [&](const CommandOutcome &outcome) {
                    if (!outcome.ok)
                        qFatal("write failed: %s", qPrintable(outcome.error));
                    // next is captured by reference and called from inside the callback; it stays
                    // alive because this lambda's frame lasts until loop.exec() returns.
                    if (++done == batch.count)
                        loop.quit();
                    else
                        next();
                });
            };
            next();
            loop.exec();
            return t.nsecsElapsed() / 1e9;
        };

        // The disk's speed drifts during a run: each round runs the three ways in another
        // order, and each way's median is compared.
        const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());
        std::vector<double> command, plain, hashed;
        // The stall is the worst across all rounds, and it is measured only around the command
        // way.
        double stall = 0;
        for (int round = 0; round < rounds; ++round) {
            for (int step = 0; step < 3; ++step) {
                // The order rotates each round: round 0 runs command, plain, hashed; round 1 runs
                // plain, hashed, command; round 2 runs hashed, command, plain.
                switch ((round + step) % 3) {
                case 0: {
                    // The meter's 1 ms timer ticks only while viaCommand's event loop runs; the
                    // plain loops never run an event loop.
                    bench::StallMeter meter;
                    meter.start();
                    command.push_back(viaCommand());
                    stall = qMax(stall, meter.stopMs());
                    break;
                }
                case 1:
                    plain.push_back(plainLoop(QDir(root).filePath(QStringLiteral("plain")), bytes,
                                              batch.count));
                    break;
                default:
                    hashed.push_back(hashedPlainLoop(QDir(root).filePath(QStringLiteral("hashed")),
                                                     bytes, batch.count));
                }
            }
        }
        // The vector is taken by copy and sorted. With an even count the upper middle is used, so
        // four values give index 2. Each vector holds one value per round, and rounds is at least
        // 1.
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        const double commandSeconds = median(command);
        const double plainSeconds = median(plain);
        const double hashedSeconds = median(hashed);
        // A ratio below 1 in the printed row means the command wrote more slowly than that plain
        // way.
        const double commandRate = megabytes / commandSeconds;
        const double plainRate = megabytes / plainSeconds;
        const double hashedRate = megabytes / hashedSeconds;
        std::printf("%-16s %6d %13.1f %11.1f %6.2f %17.1f %6.2f %12.2f\n", batch.label, batch.count,
                    commandRate, plainRate, commandRate / plainRate, hashedRate,
                    commandRate / hashedRate, stall);
    }
    return 0;
}

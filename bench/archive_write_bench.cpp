// Writes files through the archive_write_file command (on the command worker, as the console
// does) and the same bytes with a plain write + flush + rename loop, and reports both
// throughputs, their ratio, and the longest time the UI thread was kept from running.
//
//   bench_archive_write [--dir DIR] [--clips N] [--pictures N]

#include "archive_state.h"
#include "archive_store.h"
#include "command_dispatcher.h"
#include "command_host.h"
#include "platform/platform.h"
#include "stored_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

class NoAutostart final : public platform::Autostart
{
public:
    bool isEnabled() override { return false; }
    void setEnabled(bool) override {}
};

class NoPicker final : public FolderPicker
{
public:
    void pick(const QString &, std::function<void(std::optional<QString>)> done) override
    {
        done(std::nullopt);
    }
};

struct Batch
{
    const char *label;
    int count;
    qsizetype size;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    QRandomGenerator rng(42);
    rng.fillRange(words, size / qsizetype(sizeof(quint32)));
    return bytes;
}

// Tracks the longest gap between ticks of a 1 ms timer on this thread.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_worst = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return m_worst / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

double plainLoop(const QString &dir, const QByteArray &bytes, int count)
{
    QDir().mkpath(dir);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const QString target = QDir(dir).filePath(QStringLiteral("f%1.bin").arg(i));
        QFile f(target + QStringLiteral(".part"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            f.write(bytes) != bytes.size())
            qFatal("plain write failed");
        platform::syncFile(f);
        f.close();
        if (std::rename(QFile::encodeName(f.fileName()).constData(),
                        QFile::encodeName(target).constData()) != 0)
            qFatal("plain rename failed");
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
    parser.process(app);

    std::unique_ptr<QTemporaryDir> temp;
    QString root = parser.value(QStringLiteral("dir"));
    if (root.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(
            QDir::current().filePath(QStringLiteral("bench-archive-XXXXXX")));
        root = temp->path();
    }

    ArchiveState state;
    StoredSettings settings(QDir(root).filePath(QStringLiteral("appdata")));
    ArchiveStore store(state, settings);
    NoAutostart autostart;
    NoPicker picker;
    CommandDispatcher dispatcher(store, autostart, [] { return std::optional<QString>(); });
    CommandHost host(dispatcher, picker);
    store.setFolder(QDir(root).filePath(QStringLiteral("archive")));

    const Batch batches[] = {
        {"20 MB clips", parser.value(QStringLiteral("clips")).toInt(), 20 * 1000 * 1000},
        {"200 KB pictures", parser.value(QStringLiteral("pictures")).toInt(), 200 * 1000},
    };

    std::printf("%-16s %6s %14s %14s %7s %14s\n", "files", "count", "command MB/s", "plain MB/s",
                "ratio", "UI stall ms");
    for (const Batch &batch : batches) {
        if (batch.count <= 0)
            continue;
        const QByteArray bytes = randomBytes(batch.size);
        const double megabytes = double(batch.size) * batch.count / 1e6;

        StallMeter meter;
        meter.start();
        QElapsedTimer t;
        t.start();
        int done = 0;
        QEventLoop loop;
        std::function<void()> next = [&] {
            CommandRequest request{QStringLiteral("archive_write_file"), bytes, {}};
            request.headers.insert("x-archive-path", QStringLiteral("%1/%2.bin")
                                                         .arg(QLatin1String(batch.label))
                                                         .arg(done)
                                                         .toUtf8()
                                                         .replace(' ', "%20"));
            host.call(std::move(request), [&](const CommandOutcome &outcome) {
                if (!outcome.ok)
                    qFatal("write failed: %s", qPrintable(outcome.error));
                if (++done == batch.count)
                    loop.quit();
                else
                    next();
            });
        };
        next();
        loop.exec();
        const double commandSeconds = t.nsecsElapsed() / 1e9;
        const double stall = meter.stopMs();

        const double plainSeconds =
            plainLoop(QDir(root).filePath(QStringLiteral("plain")), bytes, batch.count);
        const double commandRate = megabytes / commandSeconds;
        const double plainRate = megabytes / plainSeconds;
        std::printf("%-16s %6d %14.1f %14.1f %7.2f %14.2f\n", batch.label, batch.count, commandRate,
                    plainRate, commandRate / plainRate, stall);
    }
    return 0;
}

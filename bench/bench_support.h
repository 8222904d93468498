#pragma once

// Pieces every benchmark shares: host services that do nothing, the UI-stall meter, and the
// plain write that the archive's writes are compared with.

#include "host/command_host.h"
#include "host/platform/platform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace bench {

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

// The longest gap between ticks of a 1 ms timer on this thread, and how much of that gap the
// thread itself spent computing (the rest it was waiting for a core: other threads and
// processes had them). Only the busy part is the program's own doing.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (now - m_last > m_worst) {
                m_worst = now - m_last;
                m_worstBusy = cpu - m_lastCpu;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_worst = 0;
        m_worstBusy = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_worst) / 1e6;
    }
    // The thread's own computing during the worst gap (negative where it cannot be measured).
    double worstBusyMs() const { return m_worstBusy < 0 ? -1 : double(m_worstBusy) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
#ifdef CLOCK_THREAD_CPUTIME_ID
        timespec ts{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
            return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
        return -1;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_worst = 0;
    qint64 m_worstBusy = 0;
};

// The plain way to store a file: write `<target>.part`, flush it to the disk, rename it.
inline void plainWrite(const QString &target, const QByteArray &bytes)
{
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

} // namespace bench

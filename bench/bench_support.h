#pragma once

// Pieces every benchmark shares: host services that do nothing, the UI-stall meter, and the
// plain write that the archive's writes are compared with.

#include "command_host.h"
#include "platform/platform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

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

// The longest gap between ticks of a 1 ms timer on this thread.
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
        return double(m_worst) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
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

#pragma once

#include "live/viewing/viewing_rules.h"
#include "live/viewing/viewing_types.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace viewing {

// The statistics of one live view (a viewer window or a wall tile): while the view's stream is
// up it reads the link's statistics once a second and keeps the texts, the frozen-feed flag and
// the last sample. Each connected period starts from nothing: start() and stop() forget what
// was read, and a read that finishes after its period ended is dropped. Reads never overlap.
class StatsSampler : public QObject
{
    Q_OBJECT

public:
    // One statistics pass of the link; nothing when the read failed. Called with no read of the
    // sampler running; the task it answers must not depend on the function object staying alive.
    using Reader = std::function<QCoro::Task<std::optional<LinkStatsReading>>()>;

    explicit StatsSampler(QObject *parent = nullptr);

    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }
    // Wall-clock milliseconds of a reading (tests set their own).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // A connected period begins: statistics forgotten, the first read one interval from now.
    void start(Reader reader);
    // The period ends: nothing more is read, statistics forgotten (all "—").
    void stop();
    bool running() const { return bool(m_reader); }

    const StreamStatistics &statistics() const { return m_tracker.statistics(); }
    bool frozen() const { return m_tracker.frozen(); }

    // One pass now (the timer calls it); nothing when stopped or while a read is under way.
    [[nodiscard]] QCoro::Task<> sample();

signals:
    // The statistics or the frozen flag may have changed (also on start and stop).
    void changed();

private:
    StatsTracker m_tracker;
    QTimer m_timer;
    Reader m_reader;
    std::function<qint64()> m_clock;
    quint64 m_period = 0; // bumped by start() and stop()
    bool m_reading = false;
};

// What a read of a link that is gone gives: nothing.
[[nodiscard]] QCoro::Task<std::optional<LinkStatsReading>> noReading();

} // namespace viewing

/*
 * Samples a live view's link statistics on a timer: each tick starts sample(), which awaits the
 * current reader and feeds a successful reading, stamped with the clock's time, into the tracker.
 * A period number bumped by start() and stop() lets a read that outlives its period be dropped,
 * and m_reading keeps reads from overlapping.
 */
#include "live/viewing/stats_sampler.h"

#include "core/tasks.h"
#include "live/viewing/viewing_api.h"

#include <QDateTime>
#include <QPointer>

namespace viewing {

StatsSampler::StatsSampler(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer.setInterval(std::chrono::seconds(1));
    connect(&m_timer, &QTimer::timeout, this,
            [this] { tasks::start(this, sample(), lcViewing(), "read the statistics"); });
}

void StatsSampler::start(Reader reader)
{
    ++m_period;
    // Cleared even while an old read is in flight; that read sees its period ended and leaves the
    // flag alone.
    m_reading = false;
    m_reader = std::move(reader);
    m_tracker.reset();
    if (m_reader)
        m_timer.start();
    else
        m_timer.stop();
    emit changed();
}

void StatsSampler::stop()
{
    start({});
}

QCoro::Task<> StatsSampler::sample()
{
    if (!m_reader || m_reading)
        co_return;
    const tasks::Guard guard(this, m_period);
    m_reading = true;
    QCoro::Task<std::optional<LinkStatsReading>> read = m_reader();
    const std::optional<LinkStatsReading> reading = co_await std::move(read);
    if (!guard)
        co_return; // a new period started its own reads
    m_reading = false;
    if (!reading)
        co_return; // a failed read is skipped
    m_tracker.update(*reading, m_clock());
    emit changed();
}

QCoro::Task<std::optional<LinkStatsReading>> noReading()
{
    co_return std::nullopt;
}

} // namespace viewing

#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace sim {

class Database;
struct SimContext;

// Fills the demo seed's fleet: the seeded workstations get their live state, and more
// workstations join them across the organisations (about forty in all), with breaks,
// security violations and machines in maintenance mode.
void seedDemoFleet(Database &db, const QDateTime &now);

// The heartbeats of the simulated agents: every few seconds some workstations change status
// and breaks start, overstay and end, each change published on the monitor hub as the
// service's own would be. Deterministic: the n-th step always does the same.
class FleetSimulation : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultIntervalMs = 4000;

    explicit FleetSimulation(SimContext &ctx, QObject *parent = nullptr);

    void start(int intervalMs = defaultIntervalMs);
    void stop() { m_timer.stop(); }
    bool running() const { return m_timer.isActive(); }

    // One step of the simulation; answers how many events it published.
    int step();

private:
    SimContext &m_ctx;
    QTimer m_timer;
    quint64 m_step = 0;
};

} // namespace sim

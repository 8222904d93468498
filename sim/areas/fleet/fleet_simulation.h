#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace sim {

class Database;
struct SimContext;

// Fills the demo seed's fleet: the seeded workstations get their live state, and more
// workstations join them across the organisations (about forty in all), with breaks,
// security violations and machines in maintenance mode.
void seedDemoFleet(Database &db, const QDateTime &now);

// A fleet of `size` workstations in one organisation, with the same spread of statuses, loads
// and displays as the demo's; the same size always gives the same fleet. The caller holds the
// transaction.
void seedSizedFleet(Database &db, const QString &organizationId, int size, const QDateTime &now);

// The heartbeats of the simulated agents: every few seconds some workstations change status,
// now and then an agent goes silent and breaks start, overstay and end, each change published
// on the monitor hub as the service's own would be. The statuses of silent agents follow the
// settings Heartbeat.DegradedSeconds (Reconnecting) and Heartbeat.OfflineSeconds (Offline).
// Deterministic: the n-th step always does the same.
class FleetSimulation : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultIntervalMs = 4000;
    // Used while the settings hold no valid value.
    static constexpr int defaultDegradedSeconds = 30;
    static constexpr int defaultOfflineSeconds = 90;

    explicit FleetSimulation(SimContext &ctx, QObject *parent = nullptr);

    void start(int intervalMs = defaultIntervalMs);
    void stop() { m_timer.stop(); }
    bool running() const { return m_timer.isActive(); }

    // One step of the simulation; answers how many events it published.
    int step();

    // The agent of a workstation stops sending heartbeats until the simulation brings the
    // machine back online.
    void silence(const QString &id) { m_silent.insert(id); }

private:
    // Online agents that are not silent report in; machines silent for longer than the
    // settings allow are marked Reconnecting or Offline. Answers how many events it published.
    int heartbeat(const QDateTime &now);

    SimContext &m_ctx;
    QTimer m_timer;
    quint64 m_step = 0;
    QSet<QString> m_silent;
};

} // namespace sim

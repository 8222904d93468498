#pragma once

#include "areas/fleet/fleet.h"
#include "core/sim_config.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>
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

// The heartbeats of the simulated agents, each change published on the monitor hub as the
// service's own would be. The statuses of silent agents follow the settings
// Heartbeat.DegradedSeconds (Reconnecting) and Heartbeat.OfflineSeconds (Offline); the agents
// that are heard report in at every step, so a step that comes late never marks anyone.
//
// Calm (the demo): workstations that were connecting or reconnecting at the start come online
// within half a minute; about every two minutes one online workstation has an incident that
// resolves by itself (a network drop of under a minute and a half, a restart of two or three
// minutes, an agent stopped for a few minutes); each online workstation starts about two breaks an
// hour of 5, 10 or 15 minutes, one in five of which overstays. Statuses the seed gave that an
// agent would report itself (stopped, update required, error) and switched-off machines stay.
// Busy: every step two workstations move along a status cycle, every fifth step an online
// agent goes silent and every third step one workstation's break moves on.
//
// Deterministic: the same steps at the same times always do the same.
class FleetSimulation : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultIntervalMs = 4000;
    // Calm pace: breaks an online workstation starts per hour, on average.
    static constexpr double calmBreaksPerHour = 2.0;
    // Calm pace: an incident starts on average once in this many seconds across the fleet.
    static constexpr int calmIncidentEverySeconds = 120;

    explicit FleetSimulation(SimContext &ctx, FleetPace pace = FleetPace::Calm,
                             QObject *parent = nullptr);

    void start(int intervalMs = defaultIntervalMs);
    void stop() { m_timer.stop(); }
    bool running() const { return m_timer.isActive(); }
    FleetPace pace() const { return m_pace; }

    // One step of the simulation; answers how many events it published.
    int step();

    // The agent of a workstation stops sending heartbeats until the simulation brings the
    // machine back online.
    void silence(const QString &id) { m_silent.insert(id); }

private:
    // What happens to a workstation next, at a time: its status changes to `status`.
    struct Plan
    {
        QDateTime at;
        QString status;
    };
    // When a running break overstays (invalid: it does not) and when it ends.
    struct BreakPlan
    {
        QDateTime overstayAt;
        QDateTime endAt;
    };

    int busyStep(quint64 n, const QList<FleetMachine> &machines, const QDateTime &now);
    int calmStep(const QList<FleetMachine> &machines, const QDateTime &now);
    int calmBreaks(const QList<FleetMachine> &machines, const QDateTime &now, double seconds);
    // Puts AgentStopped / AgentStarted into the audit trail when the change is one.
    void recordAgentLifeCycle(const FleetMachine &machine, const QString &status);
    // Sets a status and publishes it; `seen` (when valid) is the agent's last-seen time.
    int publishStatus(const FleetMachine &machine, const QString &status, const QDateTime &seen);
    int publishBreak(const FleetMachine &machine, const QString &kind, const QDateTime &startedUtc,
                     int plannedSeconds, qint64 elapsedSeconds);
    // Online agents that are not silent report in; machines silent for longer than the
    // settings allow are marked Reconnecting or Offline. Answers how many events it published.
    int heartbeat(const QDateTime &now);
    bool watched(const QString &id) const;
    // A whole number of seconds from `from` to `to`, both included.
    int between(int from, int to) { return from + int(m_random.bounded(to - from + 1)); }

    SimContext &m_ctx;
    const FleetPace m_pace;
    QTimer m_timer;
    quint64 m_step = 0;
    QSet<QString> m_silent;
    // Calm pace only.
    QRandomGenerator m_random{20240501u};
    QHash<QString, Plan> m_plans;
    QHash<QString, BreakPlan> m_breakPlans;
    QDateTime m_lastStep;
};

} // namespace sim

/*
 * Fills the demo or a sized fleet with live state derived only from each machine's position, then
 * runs a timer-driven simulation of agent heartbeats, status changes and breaks. Every change is
 * written through FleetStore and published on the monitor hub, and status changes are also passed
 * to the viewing agents. step chooses a busy pace, driven only by its step counter, or a calm
 * pace, driven by a fixed-seed random generator and the time since the last step. Both paces end
 * in heartbeat, which refreshes the agents that are not in m_silent and derives Reconnecting or
 * Offline from how long an agent has been silent. m_plans, m_breakPlans and m_silent carry state
 * from one step to the next.
 */
#include "areas/fleet/fleet_simulation.h"

#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/policies/settings_catalogue.h"
#include "areas/shell/service_settings.h"
#include "areas/viewing/viewing_agents.h"
#include "core/db/database.h"
#include "core/hub/monitor_hub.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace sim {

namespace {

// A name-based (version 5) UUID under a fixed namespace, so the same name gives the same id on
// every run; machine, display and violation ids all come from it.
QString fleetId(const QString &name)
{
    static const QUuid space(QStringLiteral("0c9e2f4a-58d1-4e1b-b7a3-6a1f0d2c9e77"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

// 17 first names and 13 last names; the seeds index them by modulo, so changing a count changes
// every generated employee name.
const QStringList firstNames = {
    QStringLiteral("Alex"),   QStringLiteral("Bailey"), QStringLiteral("Cameron"),
    QStringLiteral("Devon"),  QStringLiteral("Emery"),  QStringLiteral("Finley"),
    QStringLiteral("Harper"), QStringLiteral("Jesse"),  QStringLiteral("Kendall"),
    QStringLiteral("Logan"),  QStringLiteral("Micah"),  QStringLiteral("Noel"),
    QStringLiteral("Parker"), QStringLiteral("Quinn"),  QStringLiteral("Reese"),
    QStringLiteral("Sage"),   QStringLiteral("Skyler"),
};
const QStringList lastNames = {
    QStringLiteral("Adams"),    QStringLiteral("Bennett"), QStringLiteral("Castillo"),
    QStringLiteral("Dubois"),   QStringLiteral("Evans"),   QStringLiteral("Fischer"),
    QStringLiteral("Garcia"),   QStringLiteral("Hoffman"), QStringLiteral("Ito"),
    QStringLiteral("Kowalski"), QStringLiteral("Larsen"),  QStringLiteral("Moreau"),
    QStringLiteral("Nakamura"),
};
const QStringList departments = {
    QStringLiteral("Engineering"), QStringLiteral("Design"),     QStringLiteral("QA"),
    QStringLiteral("Finance"),     QStringLiteral("Operations"), QStringLiteral("Marketing"),
    QStringLiteral("HR"),          QStringLiteral("Sales"),      QStringLiteral("Legal"),
    QStringLiteral("IT"),
};
// Parallel to departments: both are read at the same index, so they must keep the same length and
// order.
const QStringList departmentCodes = {
    QStringLiteral("ENG"), QStringLiteral("DES"), QStringLiteral("QA"), QStringLiteral("FIN"),
    QStringLiteral("OPS"), QStringLiteral("MKT"), QStringLiteral("HR"), QStringLiteral("SAL"),
    QStringLiteral("LEG"), QStringLiteral("IT"),
};

// The status of the n-th machine: most are online, a few of each other kind.
QString seededStatus(int n)
{
    static const QStringList cycle = {
        QStringLiteral("Online"),       QStringLiteral("Online"), QStringLiteral("Online"),
        QStringLiteral("Offline"),      QStringLiteral("Online"), QStringLiteral("Online"),
        QStringLiteral("Reconnecting"), QStringLiteral("Online"), QStringLiteral("AgentStopped"),
        QStringLiteral("Online"),       QStringLiteral("Online"), QStringLiteral("UpdateRequired"),
        QStringLiteral("Online"),       QStringLiteral("Error"),  QStringLiteral("Connecting"),
        QStringLiteral("Online"),
    };
    // The cycle has 16 entries, ten of them Online. Example: n = 3 and n = 19 are both Offline,
    // and n = 11 is UpdateRequired.
    return cycle.at(n % cycle.size());
}

void fillLiveState(FleetMachine &m, int n, const QDateTime &now)
{
    m.status = seededStatus(n);
    m.enrollmentState = QStringLiteral("Enrolled");
    m.tailscaleAddress = QStringLiteral("100.%1.%2.%3")
                             .arg(64 + n % 64)
                             .arg((n * 37) % 256)
                             .arg(10 + (n * 11) % 240);
    // Every fifth machine (n = 0, 5, 10, …) runs Windows 10.
    m.operatingSystem =
        n % 5 == 0 ? QStringLiteral("Windows 10 Pro 22H2") : QStringLiteral("Windows 11 Pro 23H2");
    // UpdateRequired machines get the older agent; the rest get 2.4.0 to 2.4.2 by n % 3.
    m.agentVersion = m.status == u"UpdateRequired" ? QStringLiteral("2.3.9")
                                                   : QStringLiteral("2.4.%1").arg(n % 3);
    const bool reporting = m.status == u"Online" || m.status == u"Reconnecting";
    if (reporting) {
        // Load is set only for machines that report: CPU 0–96 and memory 35–94. Example: n = 2
        // gives 58 and 69.
        m.cpuPercent = double((n * 29) % 97);
        m.memoryPercent = double(35 + (n * 17) % 60);
    }
    // Example: n = 4 is Online and 4 % 9 == 4, so its capture is PausedLocked.
    if (m.status == u"Online" && n % 9 == 4) {
        m.captureState = QStringLiteral("PausedLocked");
    } else if (m.status == u"Error") {
        m.captureState = QStringLiteral("CaptureFailed");
        m.captureDetail = QStringLiteral("The desktop duplication interface is unavailable.");
    } else if (m.status == u"Connecting") {
        m.captureState = QStringLiteral("Starting");
    }
    // Online agents were heard moments ago, reconnecting ones somewhat longer (yet not long
    // enough to count as offline), the others long ago.
    if (m.status == u"Online")
        m.lastSeenUtc = now.addSecs(-(n % 20));
    else if (m.status == u"Reconnecting")
        m.lastSeenUtc = now.addSecs(-(35 + n % 20));
    else if (m.status != u"Offline" || n % 2 == 0)
        m.lastSeenUtc = now.addSecs(-qint64(600 + n * 130));
    // Each machine has a 1920x1080 first display; when n % 4 == 1 a 2560x1440 second one is added.
    // The ids come from the machine id plus "/0" or "/1", so they are stable across runs.
    QJsonArray displays{QJsonObject{{QStringLiteral("id"), fleetId(m.id + QStringLiteral("/0"))},
                                    {QStringLiteral("displayIndex"), 0},
                                    {QStringLiteral("friendlyName"), QStringLiteral("Display 1")},
                                    {QStringLiteral("width"), 1920},
                                    {QStringLiteral("height"), 1080}}};
    if (n % 4 == 1) {
        displays.append(QJsonObject{{QStringLiteral("id"), fleetId(m.id + QStringLiteral("/1"))},
                                    {QStringLiteral("displayIndex"), 1},
                                    {QStringLiteral("friendlyName"), QStringLiteral("Display 2")},
                                    {QStringLiteral("width"), 2560},
                                    {QStringLiteral("height"), 1440}});
    }
    m.displays = displays;
    m.sourceResolution = QStringLiteral("1920x1080");
}

// The busy pace's status order. A status missing from it, such as UpdateRequired or Error,
// restarts at index 0, which is Online.
const QStringList simulatedCycle = {
    QStringLiteral("Online"),       QStringLiteral("Reconnecting"), QStringLiteral("Online"),
    QStringLiteral("Offline"),      QStringLiteral("Connecting"),   QStringLiteral("Online"),
    QStringLiteral("AgentStopped"), QStringLiteral("Online"),
};

} // namespace

// Adds 35 machines, then gives every machine in the fleet live state by its position in
// fleet.all(), including any that were seeded earlier. The organisations must already exist under
// their names.
void seedDemoFleet(Database &db, const QDateTime &now)
{
    VirtualMachineStore machines(db);
    const int extra = 35;
    for (int i = 0; i < extra; ++i) {
        // Zero-padded to four digits: i = 0 gives VM-0101 and i = 34 gives VM-0135.
        const QString code = QStringLiteral("VM-%1").arg(101 + i, 4, 10, QLatin1Char('0'));
        // Two of every three go to Northwind; i = 2, 5, 8, … go to Contoso.
        const bool northwind = i % 3 != 2;
        // 3 and 10 share no factor, so ten consecutive i cover every department. Example: i = 4
        // gives 12 % 10 = 2 (QA), so the name is NW-QA-14 and the employee is Emery Hoffman.
        const int dept = (i * 3) % departments.size();
        VirtualMachine vm;
        vm.id = fleetId(QStringLiteral("vm:") + code);
        vm.vmCode = code;
        vm.name = QStringLiteral("%1-%2-%3")
                      .arg(northwind ? QStringLiteral("NW") : QStringLiteral("CL"),
                           departmentCodes.at(dept))
                      .arg(10 + i, 2, 10, QLatin1Char('0'));
        vm.employeeName = firstNames.at(i % firstNames.size()) + QLatin1Char(' ') +
                          lastNames.at((i * 5) % lastNames.size());
        vm.department = departments.at(dept);
        // The organisation ids of the seed are name-based; look them up by name.
        const auto orgRow = db.one(
            QStringLiteral("SELECT id FROM organizations WHERE name = ?"),
            {northwind ? QStringLiteral("Northwind Operations") : QStringLiteral("Contoso Labs")});
        // An organisation missing by name leaves the id empty rather than failing the seed.
        vm.organizationId = orgRow ? orgRow->value(0).toString() : QString();
        vm.createdUtc = now.addDays(-(30 + i));
        machines.insert(vm);
    }

    FleetStore fleet(db);
    // Read back after the inserts, so n below is a position in the store's order, not i.
    const QList<FleetMachine> all = fleet.all();
    for (int n = 0; n < all.size(); ++n) {
        FleetMachine m = all.at(n);
        fillLiveState(m, n, now);
        fleet.updateLiveState(m);
    }

    // Breaks today: finished ones for many, a running one and an overstaying one.
    for (int n = 0; n < all.size(); n += 2) {
        const QString vmId = all.at(n).id;
        // Only even positions get a finished break. Each starts an hour ago plus n × 4 minutes: n
        // = 0 starts 3600 s ago and n = 10 starts 6000 s ago.
        const QDateTime start = now.addSecs(-qint64(3600 + n * 240));
        // Breaks that would fall on the previous local day are skipped, so seeding early in the
        // day yields fewer.
        if (start.toLocalTime().date() != now.toLocalTime().date())
            continue;
        // Planned for 900 s, each lasted 600 + (n % 5) × 120 s. Example: n = 4 lasted 1080 s, past
        // its plan.
        db.exec(QStringLiteral("INSERT INTO vm_breaks (virtual_machine_id, started_utc, "
                               "planned_seconds, ended_utc) VALUES (?, ?, 900, ?)"),
                {vmId, isoUtc(start), isoUtc(start.addSecs(600 + (n % 5) * 120))});
    }
    // Positions 1 and 5 are odd, so they have no finished break from the loop above. The break at
    // position 1 is 300 s into 900; the one at position 5 has run 1500 s.
    if (all.size() > 5) {
        fleet.startBreak(all.at(1).id, now.addSecs(-300), 900);
        fleet.startBreak(all.at(5).id, now.addSecs(-1500), 900); // over its planned length
    }

    // Needs at least 21 machines, because positions up to 20 are used. The violation ids are
    // name-based, so a second seed gives the same ids.
    if (all.size() > 20) {
        fleet.addViolation(
            fleetId(QStringLiteral("violation:1")), all.at(2).id, QStringLiteral("UsbStorage"),
            QStringLiteral("A USB mass-storage device was connected."), now.addSecs(-2400), true);
        fleet.addViolation(
            fleetId(QStringLiteral("violation:2")), all.at(12).id, QStringLiteral("BlockedWebsite"),
            QStringLiteral("Repeated visits to a blocked website."), now.addSecs(-900), true);
        fleet.addViolation(fleetId(QStringLiteral("violation:3")), all.at(17).id,
                           QStringLiteral("AgentTampering"),
                           QStringLiteral("The agent service was stopped by a local user."),
                           now.addSecs(-5400), false);
        fleet.setMaintenance(all.at(8).id, QStringLiteral("Operating system upgrade"),
                             now.addSecs(-7200));
        fleet.setMaintenance(all.at(20).id, QStringLiteral("Hardware replacement"),
                             now.addSecs(-3600));
    }
}

// Unlike the demo, each machine gets its live state right after its insert, and n is the loop
// index. The ids use a "fleet:" prefix, so they are kept apart from the demo's "vm:" ids.
void seedSizedFleet(Database &db, const QString &organizationId, int size, const QDateTime &now)
{
    VirtualMachineStore machines(db);
    FleetStore fleet(db);
    for (int n = 0; n < size; ++n) {
        // Five digits: n = 0 gives VM-00001.
        const QString code = QStringLiteral("VM-%1").arg(n + 1, 5, 10, QLatin1Char('0'));
        const int dept = n % departments.size();
        VirtualMachine vm;
        vm.id = fleetId(QStringLiteral("fleet:") + code);
        vm.vmCode = code;
        vm.name = QStringLiteral("FL-%1-%2")
                      .arg(departmentCodes.at(dept))
                      .arg(n + 1, 5, 10, QLatin1Char('0'));
        // The first name changes with every machine and the last name every 17. Example: n = 17
        // gives Alex Bennett. Pairs repeat after 17 × 13 = 221 machines.
        vm.employeeName = firstNames.at(n % firstNames.size()) + QLatin1Char(' ') +
                          lastNames.at((n / firstNames.size()) % lastNames.size());
        vm.department = departments.at(dept);
        vm.organizationId = organizationId;
        // Created 30 to 329 days ago, repeating every 300 machines.
        vm.createdUtc = now.addDays(-(30 + n % 300));
        machines.insert(vm);

        // Carries only the id plus what fillLiveState sets.
        FleetMachine m;
        m.id = vm.id;
        fillLiveState(m, n, now);
        fleet.updateLiveState(m);
    }
}

FleetSimulation::FleetSimulation(SimContext &ctx, FleetPace pace, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_pace(pace)
{
    // Nothing runs until start; each timeout runs one step.
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
}

void FleetSimulation::start(int intervalMs)
{
    // QTimer::start restarts a running timer with the new interval.
    m_timer.start(intervalMs);
}

// With no viewing context, no machine counts as watched.
bool FleetSimulation::watched(const QString &id) const
{
    // An agent that is streaming to an administrator keeps its connection.
    return m_ctx.viewing && m_ctx.viewing->watched(id);
}

// Compares the new status with the one still stored in `machine`, so it must get the snapshot from
// before the change. Example: Offline → Connecting records AgentStarted; Reconnecting → Online
// records nothing.
void FleetSimulation::recordAgentLifeCycle(const FleetMachine &machine, const QString &status)
{
    // The agent stops, or signs on again after it was stopped or the machine was off.
    QString type;
    QString detail;
    if (status == u"AgentStopped" && machine.status != u"AgentStopped") {
        type = QStringLiteral("AgentStopped");
        detail = QStringLiteral("the agent service was stopped");
    } else if ((status == u"Online" || status == u"Connecting") &&
               (machine.status == u"AgentStopped" || machine.status == u"Offline")) {
        type = QStringLiteral("AgentStarted");
        detail = QStringLiteral("agent %1").arg(machine.agentVersion);
    } else {
        return;
    }
    AuditEvent event;
    // Stamped with the simulation clock, so audit times follow simulated time.
    event.utcTimestamp = m_ctx.clock.now();
    event.eventType = type;
    event.vmId = machine.id;
    event.sourceAddress = machine.tailscaleAddress;
    event.result = audit::success;
    event.metadata = detail;
    AuditEventStore(m_ctx.db).insert(event);
}

// The order is store, then audit, then viewing agents, then hub. Returns 1 when the hub reports at
// least one delivery, else 0.
int FleetSimulation::publishStatus(const FleetMachine &machine, const QString &status,
                                   const QDateTime &seen)
{
    FleetStore(m_ctx.db).setStatus(machine.id, status, seen);
    recordAgentLifeCycle(machine, status);
    if (m_ctx.viewing)
        m_ctx.viewing->machineStatusChanged(machine.id, status);
    QJsonObject change{{QStringLiteral("id"), machine.id}, {QStringLiteral("status"), status}};
    if (seen.isValid())
        change.insert(QStringLiteral("lastSeenUtc"), isoUtc(seen));
    return m_ctx.hub && m_ctx.hub->publishVmStatusChanged(machine.organizationId, change) > 0;
}

int FleetSimulation::publishBreak(const FleetMachine &machine, const QString &kind,
                                  const QDateTime &startedUtc, int plannedSeconds,
                                  qint64 elapsedSeconds)
{
    const QJsonObject event{{QStringLiteral("virtualMachineId"), machine.id},
                            {QStringLiteral("who"), machine.employeeName},
                            {QStringLiteral("kind"), kind},
                            {QStringLiteral("startedUtc"), isoUtc(startedUtc)},
                            {QStringLiteral("plannedDurationSeconds"), plannedSeconds},
                            {QStringLiteral("elapsedSeconds"), elapsedSeconds}};
    // Counts as one event only when the hub delivered it somewhere.
    return m_ctx.hub && m_ctx.hub->publishBreakChanged(machine.organizationId, event) > 0;
}

int FleetSimulation::step()
{
    // The counter advances even when the fleet is empty, so the busy pattern keeps moving.
    const quint64 n = m_step++;
    const QList<FleetMachine> machines = FleetStore(m_ctx.db).all();
    // An empty fleet publishes nothing; the calm pace's m_lastStep is left untouched.
    if (machines.isEmpty())
        return 0;
    const QDateTime now = m_ctx.clock.now();
    return m_pace == FleetPace::Busy ? busyStep(n, machines, now) : calmStep(machines, now);
}

int FleetSimulation::busyStep(quint64 n, const QList<FleetMachine> &machines, const QDateTime &now)
{
    FleetStore fleet(m_ctx.db);
    int published = 0;

    // Two machines move one step along the status cycle.
    for (int k = 0; k < 2; ++k) {
        // Picks positions 7n and 7n + 13 modulo the fleet size. Example: n = 2 with 40 machines
        // picks 14 and 27. With 13 machines, or just one, both picks are the same machine.
        const FleetMachine &m = machines.at(int((n * 7 + quint64(k) * 13) % machines.size()));
        if (watched(m.id))
            continue;
        const qsizetype at = simulatedCycle.indexOf(m.status);
        // indexOf finds the first Online, so Online always goes to Reconnecting, Offline to
        // Connecting, and AgentStopped to Online.
        const QString next = simulatedCycle.at((at < 0 ? 0 : at + 1) % simulatedCycle.size());
        // Only statuses that mean the agent was heard carry a last-seen time.
        const QDateTime seen = next == u"Online" || next == u"Reconnecting" ? now : QDateTime();
        if (next == u"Online")
            m_silent.remove(m.id); // heard again
        published += publishStatus(m, next, seen);
    }

    // Now and then an online agent stops sending heartbeats, as a machine that loses its network
    // or is switched off does; the heartbeat check below marks it.
    if (n % 5 == 2) {
        // On steps 2, 7, 12, …, the machine at (3n + 1) % size is silenced, for example position 7
        // at n = 2. It is heard again once the cycle brings it back to Online.
        const FleetMachine &m = machines.at(int((n * 3 + 1) % machines.size()));
        if (m.status == u"Online" && !watched(m.id))
            m_silent.insert(m.id);
    }
    // Runs after the moves, so a machine just silenced misses this refresh.
    published += heartbeat(now);

    // Every third step one machine's break moves on: starts, overstays or ends.
    if (n % 3 == 0) {
        // Steps 0, 3, 6, … pick positions 3, 14, 25, … modulo the size.
        const FleetMachine &m = machines.at(int((n / 3 * 11 + 3) % machines.size()));
        const auto running = fleet.runningBreak(m.id);
        if (!running) {
            // Only multiples of 3 reach here, so n % 4 gives 600, 900, 1200 or 1500 s. Example: n
            // = 3 plans 1500.
            const int planned = 600 + int(n % 4) * 300;
            fleet.startBreak(m.id, now, planned);
            published += publishBreak(m, QStringLiteral("Started"), now, planned, 0);
        } else {
            const qint64 elapsed = running->startedUtc.secsTo(now);
            const bool over = elapsed > running->plannedSeconds;
            QString kind = QStringLiteral("Overstay");
            // Past its planned length and still running: the service reports the overstay.
            if (!over || (n / 3) % 2 != 0) {
                fleet.endBreak(m.id, now);
                kind = QStringLiteral("Ended");
            }
            published +=
                publishBreak(m, kind, running->startedUtc, running->plannedSeconds, elapsed);
        }
    }
    return published;
}

int FleetSimulation::calmStep(const QList<FleetMachine> &machines, const QDateTime &now)
{
    const bool first = !m_lastStep.isValid();
    // Work out the step's length from the clock, so a step that comes late does no more and no
    // less than its time's share.
    const double seconds = first ? defaultIntervalMs / 1000.0
                                 : std::clamp(double(m_lastStep.msecsTo(now)) / 1000.0, 0.0, 60.0);
    m_lastStep = now;
    int published = 0;

    if (first) {
        // Agents that were still connecting or reconnecting when the service started get through
        // within half a minute.
        for (const FleetMachine &m : machines) {
            // Connecting and Reconnecting machines are scheduled for Online 4–30 s after the first
            // step.
            if (m.status == u"Connecting" || m.status == u"Reconnecting")
                m_plans.insert(m.id, {now.addSecs(between(4, 30)), QStringLiteral("Online")});
        }
    }

    // Incidents that are over: the machine comes back (a restart passes through Connecting).
    for (const FleetMachine &m : machines) {
        const auto plan = m_plans.constFind(m.id);
        // A plan is due once its time is at or before now.
        if (plan == m_plans.cend() || plan->at > now)
            continue;
        const QString status = plan->status;
        // Removed before acting, because the Connecting branch below inserts the follow-up plan
        // under the same key.
        m_plans.remove(m.id);
        if (status == u"Online") {
            m_silent.remove(m.id);
            // A dropped network that came back before heartbeat marked the machine is still
            // Online, so no event is published.
            if (m.status != u"Online")
                published += publishStatus(m, status, now);
        } else {
            published += publishStatus(m, status, now);
            if (status == u"Connecting")
                m_plans.insert(m.id, {now.addSecs(between(6, 15)), QStringLiteral("Online")});
        }
    }

    // Now and then an online machine has an incident.
    const double incidentChance = seconds / calmIncidentEverySeconds;
    if (m_random.generateDouble() < incidentChance) {
        QList<const FleetMachine *> candidates;
        for (const FleetMachine &m : machines) {
            // Only machines with nothing already pending qualify: no plan, no silence, no tracked
            // break and no viewer.
            if (m.status == u"Online" && !m_plans.contains(m.id) && !m_silent.contains(m.id) &&
                !m_breakPlans.contains(m.id) && !watched(m.id))
                candidates.append(&m);
        }
        if (!candidates.isEmpty()) {
            const FleetMachine &m = *candidates.at(int(m_random.bounded(int(candidates.size()))));
            // 0–5 is a network drop (60%), 6–8 a restart (30%) and 9 a stopped agent (10%).
            const int kind = int(m_random.bounded(10));
            if (kind < 6) {
                // The network drops: the heartbeats stop, and come back before the machine would
                // count as offline.
                m_silent.insert(m.id);
                // No status is published now; heartbeat derives one from the silence if it lasts
                // past the settings.
                m_plans.insert(m.id, {now.addSecs(between(35, 80)), QStringLiteral("Online")});
            } else if (kind < 9) {
                // A restart: the agent signs off, and connects again once the machine is up.
                published += publishStatus(m, QStringLiteral("Offline"), QDateTime());
                m_plans.insert(m.id, {now.addSecs(between(90, 180)), QStringLiteral("Connecting")});
            } else {
                // Someone stopped the agent; it is started again after a while.
                published += publishStatus(m, QStringLiteral("AgentStopped"), QDateTime());
                m_plans.insert(m.id, {now.addSecs(between(120, 240)), QStringLiteral("Online")});
            }
        }
    }

    // Heartbeat runs after the incidents and before breaks, so a newly silenced machine is not
    // refreshed in this step.
    published += heartbeat(now);
    published += calmBreaks(machines, now, seconds);
    return published;
}

int FleetSimulation::calmBreaks(const QList<FleetMachine> &machines, const QDateTime &now,
                                double seconds)
{
    FleetStore fleet(m_ctx.db);
    int published = 0;
    // Example: a 4 s step gives 2 × 4 / 3600 ≈ 0.22% per eligible machine.
    const double startChance = calmBreaksPerHour * seconds / 3600.0;
    for (const FleetMachine &m : machines) {
        const auto running = fleet.runningBreak(m.id);
        if (running) {
            auto plan = m_breakPlans.find(m.id);
            // A running break with no plan here was not started by this object; it gets an end
            // time and no overstay report.
            if (plan == m_breakPlans.end()) {
                // A break the seed started: it ends some time after its planned length.
                const QDateTime plannedEnd = running->startedUtc.addSecs(running->plannedSeconds);
                // Ends 30–150 s after the later of its planned end and now. Example: the seed's
                // break started 1500 s ago with 900 planned ends 30–150 s from now.
                const QDateTime endAt = std::max(plannedEnd, now).addSecs(between(30, 150));
                plan = m_breakPlans.insert(m.id, {QDateTime(), endAt});
            }
            const qint64 elapsed = running->startedUtc.secsTo(now);
            // The end is checked first, so a break whose end time has passed ends without a
            // separate overstay report.
            if (plan->endAt <= now) {
                fleet.endBreak(m.id, now);
                m_breakPlans.erase(plan);
                published += publishBreak(m, QStringLiteral("Ended"), running->startedUtc,
                                          running->plannedSeconds, elapsed);
            } else if (plan->overstayAt.isValid() && plan->overstayAt <= now) {
                plan->overstayAt = QDateTime(); // reported once
                published += publishBreak(m, QStringLiteral("Overstay"), running->startedUtc,
                                          running->plannedSeconds, elapsed);
            }
            continue;
        }
        // With no running break, any leftover plan is dropped so a new break can start.
        m_breakPlans.remove(m.id);
        if (m.status != u"Online" || m_plans.contains(m.id) || m_silent.contains(m.id))
            continue;
        // One random draw per eligible machine per step, so the sequence depends on the fleet's
        // order and size as well as on the seed.
        if (m_random.generateDouble() >= startChance)
            continue;
        static constexpr int plannedChoices[] = {300, 600, 900};
        const int planned = plannedChoices[m_random.bounded(3)];
        BreakPlan plan;
        // Example overstay with 600 planned: reported at 660 s, ended at 720–1020 s.
        if (m_random.bounded(5) == 0) {
            // One break in five runs over: the service reports it a minute past its length.
            plan.overstayAt = now.addSecs(planned + 60);
            plan.endAt = now.addSecs(planned + between(120, 420));
        } else {
            // Otherwise it ends at half to all of its plan: 600 gives 300–600 s.
            plan.endAt = now.addSecs(between(planned / 2, planned));
        }
        fleet.startBreak(m.id, now, planned);
        m_breakPlans.insert(m.id, plan);
        published += publishBreak(m, QStringLiteral("Started"), now, planned, 0);
    }
    return published;
}

int FleetSimulation::heartbeat(const QDateTime &now)
{
    FleetStore fleet(m_ctx.db);
    // Read at every step, so a changed setting shows in the fleet at the next one. A stored
    // value the catalogue would refuse (a data file older than its checks) reads as the default.
    ServiceSettingsStore store(m_ctx.db);
    // Both keys must be in the catalogue, since find's result is dereferenced.
    const auto seconds = [&store](const QString &key) {
        return settings_catalogue::integerOr(*settings_catalogue::find(key), store.value(key));
    };
    const int degradedAfter = seconds(settings::heartbeatDegradedSeconds);
    const int offlineAfter = seconds(settings::heartbeatOfflineSeconds);

    // Online agents that have not gone silent report in.
    QString silentIds;
    // now binds the first placeholder; each silent id adds a "?". Example: two silent agents give
    // " AND id NOT IN (?, ?)".
    QVariantList arguments{isoUtc(now)};
    for (const QString &id : std::as_const(m_silent)) {
        silentIds += silentIds.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        arguments.append(id);
    }
    // Only Online rows are refreshed, so a Reconnecting machine keeps its old last-seen time until
    // a status change brings it back.
    m_ctx.db.exec(QStringLiteral("UPDATE virtual_machines SET last_seen_utc = ? "
                                 "WHERE status = 'Online'") +
                      (silentIds.isEmpty() ? QString()
                                           : QStringLiteral(" AND id NOT IN (%1)").arg(silentIds)),
                  arguments);

    // The service's status follows the silence: Reconnecting, then Offline. Only what heartbeats
    // decide is derived; statuses the agent reported itself (stopped, update, error) stay.
    int published = 0;
    const QList<FleetMachine> machines = fleet.all();
    for (const FleetMachine &m : machines) {
        // Statuses the agent reports itself, and machines never heard from, are left alone.
        if ((m.status != u"Online" && m.status != u"Reconnecting") || !m.lastSeenUtc.isValid())
            continue;
        const qint64 silence = m.lastSeenUtc.secsTo(now);
        QString next;
        // Offline is tested first, so an Online machine silent past both limits goes straight to
        // Offline. Example with limits of 30 and 90 s: 40 s of silence gives Reconnecting and 95 s
        // gives Offline.
        if (silence >= offlineAfter)
            next = QStringLiteral("Offline");
        else if (silence >= degradedAfter && m.status == u"Online")
            next = QStringLiteral("Reconnecting");
        if (next.isEmpty())
            continue;
        // Unlike publishStatus, this writes no audit event and sends no last-seen time.
        fleet.setStatus(m.id, next, QDateTime());
        if (m_ctx.viewing)
            m_ctx.viewing->machineStatusChanged(m.id, next);
        if (m_ctx.hub)
            published += m_ctx.hub->publishVmStatusChanged(
                             m.organizationId, QJsonObject{{QStringLiteral("id"), m.id},
                                                           {QStringLiteral("status"), next}}) > 0;
    }
    return published;
}

} // namespace sim

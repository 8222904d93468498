/*
 * Adds the fleet's live state to the database as one migration step, numbered 4. The step widens
 * virtual_machines with status, capture, load, network, agent, enrolment, display and viewer
 * columns, and creates three tables keyed by the machine id: vm_breaks, security_violations and
 * vm_maintenance. Its statements run in list order, so each ALTER TABLE comes before the tables
 * that reference virtual_machines.
 */
#include "areas/fleet/fleet_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> FleetArea::migrations() const
{
    QList<Migration> steps;
    // The NOT NULL columns carry defaults, so rows that already exist become 'Offline', 'Pending'
    // and 0 viewers; the other new columns stay null until live state is written. vm_breaks allows
    // many breaks per machine, and its index on (virtual_machine_id, started_utc) serves lookups
    // of one machine's breaks by start time. vm_maintenance has the machine id as its primary key,
    // so a machine has at most one maintenance row. Violations take their text id from the caller.
    // With foreign keys enforced, deleting a machine removes its rows in all three tables.
    steps.append({4,
                  QStringLiteral("live state of the fleet: statuses, breaks, violations, "
                                 "maintenance"),
                  {
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN status TEXT NOT "
                                     "NULL DEFAULT 'Offline'"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN capture_state TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN capture_detail TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN cpu_percent REAL"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN memory_percent REAL"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN last_seen_utc TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN tailscale_address "
                                     "TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN operating_system "
                                     "TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN agent_version TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN enrollment_state "
                                     "TEXT NOT NULL DEFAULT 'Pending'"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN source_resolution "
                                     "TEXT"),
                      // JSON list of display records.
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN displays TEXT"),
                      QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN live_viewers "
                                     "INTEGER NOT NULL DEFAULT 0"),
                      QStringLiteral(R"(CREATE TABLE vm_breaks (
                         id INTEGER PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         started_utc TEXT NOT NULL,
                         planned_seconds INTEGER NOT NULL,
                         ended_utc TEXT))"),
                      QStringLiteral("CREATE INDEX vm_breaks_vm ON vm_breaks "
                                     "(virtual_machine_id, started_utc)"),
                      QStringLiteral(R"(CREATE TABLE security_violations (
                         id TEXT PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         kind TEXT NOT NULL,
                         detail TEXT,
                         detected_utc TEXT NOT NULL,
                         lockout_in_effect INTEGER NOT NULL DEFAULT 0,
                         cleared_utc TEXT))"),
                      QStringLiteral(R"(CREATE TABLE vm_maintenance (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         reason TEXT,
                         since_utc TEXT NOT NULL))"),
                  }});
    // A single step, so a database already past number 4 gets nothing from this area.
    return steps;
}

} // namespace sim

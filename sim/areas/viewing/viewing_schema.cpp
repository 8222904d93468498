/*
 * Declares the viewing area's one schema step, numbered 6, which creates the owner's live-view
 * switches per machine, the consents a machine's agent reports and the viewing sessions. All three
 * tables reference virtual_machines with ON DELETE CASCADE, so deleting a machine removes its
 * policy row, consents and sessions with it.
 */
#include "areas/viewing/viewing_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> ViewingArea::migrations() const
{
    QList<Migration> steps;
    // Flags are stored as INTEGER 0 or 1. A NULL consent time means no consent, a NULL display_id
    // means all displays, and a NULL ended_utc marks an open session. The index on
    // (virtual_machine_id, ended_utc) serves the lookups of a machine's open sessions, which
    // filter on exactly those two columns.
    steps.append({6,
                  QStringLiteral("live viewing: owner policy, machine consents, sessions"),
                  {
                      // What the owner's policy allows during a live view of the workstation.
                      QStringLiteral(R"(CREATE TABLE vm_live_policies (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         audio INTEGER NOT NULL DEFAULT 0,
                         remote_control INTEGER NOT NULL DEFAULT 0,
                         two_way_chat INTEGER NOT NULL DEFAULT 0,
                         microphone INTEGER NOT NULL DEFAULT 0))"),
                      // Consents the agent reported for a user without an employee account.
                      QStringLiteral(R"(CREATE TABLE vm_machine_consents (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         audio_consent_utc TEXT,
                         remote_control_consent_utc TEXT,
                         microphone_consent_utc TEXT))"),
                      QStringLiteral(R"(CREATE TABLE viewing_sessions (
                         id TEXT PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         administrator_id TEXT NOT NULL,
                         display_id TEXT,
                         quality TEXT NOT NULL,
                         audio INTEGER NOT NULL,
                         remote_control INTEGER NOT NULL,
                         two_way_chat INTEGER NOT NULL,
                         microphone INTEGER NOT NULL,
                         token_hash TEXT NOT NULL,
                         created_utc TEXT NOT NULL,
                         joined_utc TEXT,
                         ended_utc TEXT,
                         end_reason TEXT))"),
                      QStringLiteral("CREATE INDEX viewing_sessions_vm ON viewing_sessions "
                                     "(virtual_machine_id, ended_utc)"),
                  }});
    return steps;
}

} // namespace sim

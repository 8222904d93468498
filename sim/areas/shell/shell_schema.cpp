#include "areas/shell/shell_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> ShellArea::migrations() const
{
    QList<Migration> steps;
    // Shipped as one step: the administrators' capabilities and tab levels, the service
    // settings, the security controls and the audit trail.
    steps.append({3,
                  QStringLiteral("access grants, service settings and the audit trail"),
                  {
                      QStringLiteral(R"(CREATE TABLE administrator_capabilities (
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         capability TEXT NOT NULL,
                         PRIMARY KEY (administrator_id, capability)))"),
                      QStringLiteral(R"(CREATE TABLE administrator_tab_permissions (
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         tab TEXT NOT NULL,
                         level TEXT NOT NULL,
                         PRIMARY KEY (administrator_id, tab)))"),
                      // Service-wide settings, keyed "Area.Name" as the console names them.
                      QStringLiteral(R"(CREATE TABLE service_settings (
                         key TEXT PRIMARY KEY,
                         value TEXT NOT NULL))"),
                      QStringLiteral(R"(CREATE TABLE security_controls (
                         key TEXT PRIMARY KEY,
                         label TEXT NOT NULL,
                         enforced INTEGER NOT NULL DEFAULT 0))"),
                      // seq breaks ties between events of the same millisecond.
                      QStringLiteral(R"(CREATE TABLE audit_events (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         id TEXT NOT NULL UNIQUE,
                         utc_timestamp TEXT NOT NULL,
                         event_type TEXT,
                         actor_id TEXT,
                         vm_id TEXT,
                         source_address TEXT,
                         result TEXT NOT NULL,
                         metadata TEXT))"),
                      QStringLiteral("CREATE INDEX audit_events_time ON audit_events "
                                     "(utc_timestamp, seq)"),
                      QStringLiteral("CREATE INDEX audit_events_actor ON audit_events "
                                     "(actor_id, utc_timestamp)"),
                      QStringLiteral("CREATE INDEX audit_events_vm ON audit_events "
                                     "(vm_id, utc_timestamp)"),
                  }});
    return steps;
}

} // namespace sim

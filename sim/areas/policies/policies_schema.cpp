#include "areas/policies/policies_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> PoliciesArea::migrations() const
{
    QList<Migration> steps;
    // The live-view switches of step 6 become part of a workstation's own monitoring policy
    // (the other switches at their built-in defaults, maintenance mode on where a maintenance
    // record exists), and their table goes.
    steps.append(
        {11,
         QStringLiteral("monitoring policies and per-workstation settings"),
         {
             // One global policy per organisation ('' for workstations tied to none). `toggles`
             // is the JSON object of switches; maintenance_mode repeats one of them for queries.
             QStringLiteral(R"(CREATE TABLE monitoring_policies (
                         organization_id TEXT PRIMARY KEY,
                         toggles TEXT NOT NULL,
                         maintenance_mode INTEGER NOT NULL DEFAULT 0,
                         version INTEGER NOT NULL,
                         updated_utc TEXT NOT NULL,
                         updated_by TEXT))"),
             QStringLiteral(R"(CREATE TABLE vm_monitoring_policies (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         toggles TEXT NOT NULL,
                         maintenance_mode INTEGER NOT NULL DEFAULT 0,
                         version INTEGER NOT NULL,
                         updated_utc TEXT NOT NULL,
                         updated_by TEXT))"),
             QStringLiteral(R"(CREATE TABLE vm_setting_overrides (
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         key TEXT NOT NULL,
                         value TEXT NOT NULL,
                         updated_utc TEXT NOT NULL,
                         PRIMARY KEY (virtual_machine_id, key)))"),
             QStringLiteral(R"(INSERT INTO vm_monitoring_policies (virtual_machine_id, toggles,
                         maintenance_mode, version, updated_utc)
                     SELECT v.id, json_object(
                         'screenStreaming', json('true'),
                         'screenRecording', json('true'),
                         'nightRecording', json('false'),
                         'activityLogging', json('true'),
                         'periodicScreenshots', json('true'),
                         'urlFiltering', json('true'),
                         'gitHubAccountRestriction', json('false'),
                         'deviceLockdown', json('false'),
                         'blockedApplicationReporting', json('true'),
                         'audio', json(CASE WHEN p.audio THEN 'true' ELSE 'false' END),
                         'remoteControl',
                             json(CASE WHEN p.remote_control THEN 'true' ELSE 'false' END),
                         'twoWayChat', json(CASE WHEN p.two_way_chat THEN 'true' ELSE 'false' END),
                         'microphone', json(CASE WHEN p.microphone THEN 'true' ELSE 'false' END),
                         'antiTamper', json('true'),
                         'violationLockout', json('false'),
                         'maintenanceMode',
                             json(CASE WHEN m.virtual_machine_id IS NULL THEN 'false' ELSE 'true' END),
                         'aiDailyReport', json('true')),
                       m.virtual_machine_id IS NOT NULL, 1,
                       strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
                     FROM virtual_machines v
                     LEFT JOIN vm_live_policies p ON p.virtual_machine_id = v.id
                     LEFT JOIN vm_maintenance m ON m.virtual_machine_id = v.id
                     WHERE p.virtual_machine_id IS NOT NULL OR m.virtual_machine_id IS NOT NULL)"),
             QStringLiteral("DROP TABLE vm_live_policies"),
         }});
    return steps;
}

} // namespace sim

#include "areas/activity/activity_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> ActivityArea::migrations() const
{
    QList<Migration> steps;
    steps.append({5,
                  QStringLiteral("tracked time of the agents"),
                  {
                      // Seconds per category in one hour of one workstation.
                      QStringLiteral(R"(CREATE TABLE activity_samples (
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         hour_utc TEXT NOT NULL,
                         productive_seconds INTEGER NOT NULL DEFAULT 0,
                         neutral_seconds INTEGER NOT NULL DEFAULT 0,
                         unproductive_seconds INTEGER NOT NULL DEFAULT 0,
                         unknown_seconds INTEGER NOT NULL DEFAULT 0,
                         PRIMARY KEY (virtual_machine_id, hour_utc)))"),
                      QStringLiteral("CREATE INDEX activity_samples_hour ON activity_samples "
                                     "(hour_utc)"),
                  }});
    steps.append(
        {9,
         QStringLiteral("activity as the agents report it: one record per application, window, "
                        "address and task; categorisation rules; daily reports"),
         {
             // The hourly per-category buckets carried no application, window or address, so
             // they cannot be classified by rules; they go.
             QStringLiteral("DROP TABLE activity_samples"),
             // *_key: the text folded for case-insensitive matching (Unicode-aware, which
             // SQLite's lower() is not), written with the record.
             QStringLiteral(R"(CREATE TABLE activity_records (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         id TEXT NOT NULL UNIQUE,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         captured_utc TEXT NOT NULL,
                         duration_seconds INTEGER NOT NULL,
                         application_name TEXT NOT NULL,
                         window_title TEXT,
                         url TEXT,
                         task_label TEXT,
                         screenshot_ref TEXT,
                         application_key TEXT NOT NULL,
                         window_key TEXT NOT NULL DEFAULT '',
                         url_key TEXT NOT NULL DEFAULT ''))"),
             QStringLiteral("CREATE INDEX activity_records_vm ON activity_records "
                            "(virtual_machine_id, captured_utc)"),
             QStringLiteral("CREATE INDEX activity_records_time ON activity_records "
                            "(captured_utc)"),
             // organization_id '' for rules of administrators tied to no organisation: those
             // apply to every workstation.
             QStringLiteral(R"(CREATE TABLE activity_category_rules (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         id TEXT NOT NULL UNIQUE,
                         organization_id TEXT NOT NULL DEFAULT '',
                         field TEXT NOT NULL,
                         pattern TEXT NOT NULL,
                         pattern_key TEXT NOT NULL,
                         category TEXT NOT NULL,
                         priority INTEGER NOT NULL,
                         created_utc TEXT NOT NULL))"),
             // One stored report per workstation and UTC day; body is the report's JSON.
             QStringLiteral(R"(CREATE TABLE activity_reports (
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         day TEXT NOT NULL,
                         body TEXT NOT NULL,
                         generated_utc TEXT NOT NULL,
                         PRIMARY KEY (virtual_machine_id, day)))"),
         }});
    return steps;
}

} // namespace sim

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
    return steps;
}

} // namespace sim

#include "areas/media/media_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> MediaArea::migrations() const
{
    QList<Migration> steps;
    steps.append({2,
                  QStringLiteral("media waiting for the archive"),
                  {
                      // seq orders the pending list and is its cursor; saved_* are the receipt.
                      QStringLiteral(R"(CREATE TABLE media_items (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         kind TEXT NOT NULL,
                         media_key TEXT NOT NULL,
                         virtual_machine_id TEXT NOT NULL,
                         employee_name TEXT NOT NULL,
                         vm_name TEXT NOT NULL,
                         captured_utc TEXT NOT NULL,
                         file_extension TEXT,
                         size_bytes INTEGER NOT NULL,
                         size_listed INTEGER NOT NULL DEFAULT 1,
                         content_seed INTEGER NOT NULL,
                         saved_utc TEXT,
                         saved_device TEXT,
                         UNIQUE (kind, media_key)))"),
                      QStringLiteral("CREATE INDEX media_items_pending ON media_items "
                                     "(kind, saved_utc, seq)"),
                      QStringLiteral("CREATE INDEX media_items_vm ON media_items "
                                     "(virtual_machine_id, captured_utc)"),
                  }});
    return steps;
}

} // namespace sim

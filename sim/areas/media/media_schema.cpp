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
    steps.append(
        {8,
         QStringLiteral("media browsers: clip lengths, activity of screenshots, upload times, "
                        "retention"),
         {
             // item_id is what the browsers call an item; uploaded_utc bounds a deletion's
             // "as of" instant (only what had arrived by then is deleted).
             QStringLiteral("ALTER TABLE media_items ADD COLUMN item_id TEXT"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN uploaded_utc TEXT"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN duration_seconds INTEGER NOT NULL "
                            "DEFAULT 0"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN clip_kind TEXT NOT NULL "
                            "DEFAULT 'Regular'"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN screenshot_ref TEXT"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN category TEXT NOT NULL "
                            "DEFAULT 'Unknown'"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN task_label TEXT"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN application_name TEXT"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN window_title TEXT"),
             QStringLiteral("ALTER TABLE media_items ADD COLUMN url TEXT"),
             // Items of older data files: the demo's 5-minute clips, uploaded when captured.
             QStringLiteral("UPDATE media_items SET item_id = lower(hex(randomblob(16))), "
                            "uploaded_utc = captured_utc"),
             QStringLiteral("UPDATE media_items SET duration_seconds = 300 "
                            "WHERE kind = 'Recording'"),
             QStringLiteral("UPDATE media_items SET screenshot_ref = lower(hex(randomblob(16))) "
                            "WHERE kind = 'Screenshot'"),
             QStringLiteral("CREATE UNIQUE INDEX media_items_item_id ON media_items (item_id)"),
             QStringLiteral("CREATE UNIQUE INDEX media_items_screenshot_ref ON media_items "
                            "(screenshot_ref)"),
             QStringLiteral("CREATE INDEX media_items_browse ON media_items "
                            "(virtual_machine_id, kind, captured_utc, seq)"),
             // Retention per organisation ('' for administrators tied to none) and kind; no
             // row means the service's default.
             QStringLiteral(R"(CREATE TABLE media_retention (
                         organization_id TEXT NOT NULL,
                         kind TEXT NOT NULL,
                         enabled INTEGER NOT NULL,
                         hours INTEGER NOT NULL,
                         updated_utc TEXT,
                         PRIMARY KEY (organization_id, kind)))"),
         }});
    steps.append(
        {12,
         QStringLiteral("retention sweep: stored files queued for removal, last runs"),
         {
             // A swept item's stored file, removed by the area's timer with retries; the record
             // itself is already gone. organization_id '' for a workstation of none.
             QStringLiteral(R"(CREATE TABLE media_storage_deletions (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         item_id TEXT NOT NULL,
                         kind TEXT NOT NULL,
                         virtual_machine_id TEXT NOT NULL,
                         organization_id TEXT NOT NULL,
                         bytes INTEGER NOT NULL,
                         attempts INTEGER NOT NULL DEFAULT 0,
                         next_attempt_utc TEXT NOT NULL,
                         last_error TEXT,
                         queued_utc TEXT NOT NULL))"),
             QStringLiteral("CREATE INDEX media_storage_deletions_due ON "
                            "media_storage_deletions (next_attempt_utc, seq)"),
             // The last sweep of each policy scope (as media_retention) and kind.
             QStringLiteral(R"(CREATE TABLE media_retention_runs (
                         organization_id TEXT NOT NULL,
                         kind TEXT NOT NULL,
                         run_utc TEXT NOT NULL,
                         removed INTEGER NOT NULL,
                         bytes INTEGER NOT NULL,
                         PRIMARY KEY (organization_id, kind)))"),
         }});
    return steps;
}

} // namespace sim

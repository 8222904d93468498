/*
 * Applies retention policies to saved recordings and screenshots: it reads and writes each scope's
 * policy in media_retention, picks the saved items past their cutoff, deletes them in a sweep and
 * queues their stored files in media_storage_deletions for later removal. sweep works through each
 * kind and each scope that has a stored, enabled policy. For each one it calls eligible to choose
 * items, then deletes them, queues their files and records the run inside one transaction. After
 * the commit it writes one audit event per workstation. processStorageQueue later drains the due
 * queue rows. A positive MediaFaults::failStorageDeletions makes due rows fail, one per row, and
 * failed rows are rescheduled with growing delays. Null scopes are stored as '', so the service
 * default always has one key.
 */
#include "areas/media/media_retention.h"

#include "areas/audit/audit_events.h"
#include "areas/media/media_area.h"
#include "core/db/database.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

namespace sim::retention {

namespace {

// These match the kind column values in media_items, media_retention and the deletion queue.
const QString recordingKind = QStringLiteral("Recording");
const QString screenshotKind = QStringLiteral("Screenshot");

// Any kind other than recordingKind gets the screenshot words, e.g. noun("Recording", 2) gives
// "recordings" and noun("Screenshot", 1) gives "screenshot".
QString noun(const QString &kind, qint64 n)
{
    if (kind == recordingKind)
        return n == 1 ? QStringLiteral("recording") : QStringLiteral("recordings");
    return n == 1 ? QStringLiteral("screenshot") : QStringLiteral("screenshots");
}

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    // n = 0 yields an empty string, which would make "IN ()". sweep never asks for that, because
    // its chunk loop only runs while items remain, so each chunk has at least one item.
    QString text;
    for (qsizetype i = 0; i < n; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

// The workstations with saved items of `kind` that follow `scope`'s policy: those of the
// organisation, or for the service's default, those of no (known) organisation and of
// organisations without a policy of their own for the kind.
QStringList governedWorkstations(Database &db, const QString &scope, const QString &kind)
{
    QStringList ids;
    // In the default-scope branch, kind is bound twice, once for each "?". The LEFT JOIN keeps
    // items whose workstation row is missing; its null organization_id counts as no organisation.
    // The organisation branch uses an inner join, so such items never belong to an organisation.
    // Both branches skip unsaved items (saved_utc NULL) and sort by workstation id, which fixes
    // the workstation order of Eligible::items.
    const QList<QSqlRecord> rows =
        scope.isEmpty()
            ? db.all(QStringLiteral(
                         "SELECT DISTINCT m.virtual_machine_id AS vm FROM media_items m "
                         "LEFT JOIN virtual_machines v ON v.id = m.virtual_machine_id "
                         "WHERE m.kind = ? AND m.saved_utc IS NOT NULL AND "
                         "(v.organization_id IS NULL OR v.organization_id = '' OR NOT EXISTS "
                         "(SELECT 1 FROM media_retention r WHERE r.organization_id = "
                         "v.organization_id AND r.kind = ?)) ORDER BY vm"),
                     {kind, kind})
            : db.all(QStringLiteral("SELECT DISTINCT m.virtual_machine_id AS vm FROM media_items m "
                                    "JOIN virtual_machines v ON v.id = m.virtual_machine_id "
                                    "WHERE v.organization_id = ? AND m.kind = ? AND "
                                    "m.saved_utc IS NOT NULL ORDER BY vm"),
                     {scope, kind});
    for (const QSqlRecord &row : rows)
        ids.append(columnText(row, "vm"));
    return ids;
}

// The organisation a workstation belongs to, '' for none.
QString scopeOfWorkstation(Database &db, const QString &vmId)
{
    // A missing workstation row leaves a null string. It is normalised to '', so the queue row and
    // sweep's per-organisation shares use the default scope's key.
    const auto row =
        db.one(QStringLiteral("SELECT organization_id FROM virtual_machines WHERE id = ?"), {vmId});
    const QString organization = row ? columnText(*row, "organization_id") : QString();
    return organization.isNull() ? QStringLiteral("") : organization;
}

void recordRun(Database &db, const QString &scope, const QString &kind, const QDateTime &now,
               qint64 removed, qint64 bytes)
{
    // The upsert on (organization_id, kind) keeps only the latest run for each scope and kind,
    // which is the row lastRun reads. A run that removed nothing still replaces the previous
    // figures with 0 and 0.
    db.exec(QStringLiteral("INSERT INTO media_retention_runs (organization_id, kind, run_utc, "
                           "removed, bytes) VALUES (?, ?, ?, ?, ?) "
                           "ON CONFLICT(organization_id, kind) DO UPDATE SET "
                           "run_utc = excluded.run_utc, removed = excluded.removed, "
                           "bytes = excluded.bytes"),
            {scope, kind, isoUtc(now), removed, bytes});
}

void recordEvent(SimContext &ctx, const QString &type, const QString &vmId, const QString &result,
                 const QString &metadata)
{
    AuditEvent event;
    // The timestamp is read when the event is written, not taken from the sweep's captured now,
    // and no actor is set.
    event.utcTimestamp = ctx.clock.now();
    event.eventType = type;
    event.vmId = vmId;
    event.result = result;
    event.metadata = metadata;
    AuditEventStore(ctx.db).insert(event);
}

} // namespace

// A null result, not just an empty one, is the signal changePolicy tests with isNull to answer
// 404.
QString kindOfPath(const QString &pathKind)
{
    if (pathKind == QLatin1String("recordings"))
        return recordingKind;
    if (pathKind == QLatin1String("screenshots"))
        return screenshotKind;
    return {};
}

std::optional<Policy> stored(Database &db, const QString &scope, const QString &kind)
{
    // A null scope is bound as '', so stored(db, QString(), kind) reads the service default's row;
    // effective depends on that.
    const auto row =
        db.one(QStringLiteral("SELECT enabled, hours, updated_utc FROM media_retention "
                              "WHERE organization_id = ? AND kind = ?"),
               {scope.isNull() ? QStringLiteral("") : scope, kind});
    if (!row)
        return std::nullopt;
    Policy p;
    // enabled is stored as 0/1 (see store), so any non-zero value reads as on.
    p.enabled = row->value(QStringLiteral("enabled")).toInt() != 0;
    p.hours = row->value(QStringLiteral("hours")).toInt();
    p.isDefault = false;
    p.updatedUtc = columnTime(*row, "updated_utc");
    return p;
}

// Examples: if organisation "A" has no row of its own and the default row is on at 48 hours, the
// result is on, 48, isDefault true. If neither row exists, or the scope is '' without a row, the
// default-constructed Policy is returned: off, defaultHours, isDefault true, and no updatedUtc.
Policy effective(Database &db, const QString &scope, const QString &kind)
{
    if (auto own = stored(db, scope, kind))
        return *own;
    Policy p;
    // When the scope is already '', the fallback lookup would read the same row again, so it is
    // skipped.
    if (!scope.isEmpty()) {
        if (auto fallback = stored(db, QString(), kind)) {
            p = *fallback;
            p.isDefault = true;
        }
    }
    return p;
}

void store(Database &db, const QString &scope, const QString &kind, bool enabled, int hours,
           const QDateTime &now)
{
    // This upsert replaces the switch, the period and updated_utc together. Hours are not
    // range-checked here; changePolicy does that.
    db.exec(
        QStringLiteral("INSERT INTO media_retention (organization_id, kind, enabled, hours, "
                       "updated_utc) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT(organization_id, kind) DO UPDATE SET "
                       "enabled = excluded.enabled, hours = excluded.hours, "
                       "updated_utc = excluded.updated_utc"),
        {scope.isNull() ? QStringLiteral("") : scope, kind, enabled ? 1 : 0, hours, isoUtc(now)});
}

Eligible eligible(Database &db, const VmHours &vmHours, const QString &scope, const QString &kind,
                  const Policy &policy, const QDateTime &now)
{
    Eligible result;
    // A disabled policy selects nothing, so turning a policy off never triggers changePolicy's
    // confirmation.
    if (!policy.enabled)
        return result;
    for (const QString &vm : governedWorkstations(db, scope, kind)) {
        // This is held as qint64, so the product in the cutoff is computed in 64 bits. A
        // workstation override counts only when vmHours is set and answers a positive value; zero,
        // a negative value or no answer keeps the policy's period.
        qint64 hours = policy.hours;
        if (vmHours) {
            if (const std::optional<qint64> own = vmHours(vm); own && *own > 0)
                hours = *own;
        }
        // Example: with 24 hours, a capture time of exactly now minus 24h is not "< cutoff" and
        // stays; one second earlier is removed. The comparison is made on isoUtc text.
        const QDateTime cutoff = now.addSecs(-hours * 3600);
        // Within a workstation, items come oldest first, with seq breaking ties. Workstations
        // follow governedWorkstations' order.
        for (const QSqlRecord &row :
             db.all(QStringLiteral("SELECT seq, item_id, size_bytes FROM media_items "
                                   "WHERE virtual_machine_id = ? AND kind = ? AND "
                                   "saved_utc IS NOT NULL AND captured_utc < ? "
                                   "ORDER BY captured_utc, seq"),
                    {vm, kind, isoUtc(cutoff)})) {
            EligibleItem item;
            item.seq = row.value(QStringLiteral("seq")).toLongLong();
            item.itemId = columnText(row, "item_id");
            item.virtualMachineId = vm;
            item.bytes = row.value(QStringLiteral("size_bytes")).toLongLong();
            result.bytes += item.bytes;
            result.items.append(item);
        }
    }
    return result;
}

std::optional<Run> lastRun(Database &db, const QString &scope, const QString &kind)
{
    const auto row = db.one(QStringLiteral("SELECT run_utc, removed, bytes FROM "
                                           "media_retention_runs WHERE organization_id = ? AND "
                                           "kind = ?"),
                            {scope.isNull() ? QStringLiteral("") : scope, kind});
    if (!row)
        return std::nullopt;
    return Run{columnTime(*row, "run_utc"), row->value(QStringLiteral("removed")).toLongLong(),
               row->value(QStringLiteral("bytes")).toLongLong()};
}

// scope is bound twice. The first binding is the normalised value, so a null or '' scope makes "?
// = ''" true and counts every row. The second matches the organisation. SUM(attempts > 0) counts
// rows that failed at least once, because the comparison yields 1 or 0. COALESCE turns an empty
// queue into zeros.
StorageQueue storageQueue(Database &db, const QString &scope)
{
    const auto row =
        db.one(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(bytes), 0) AS b, "
                              "COALESCE(SUM(attempts > 0), 0) AS failing "
                              "FROM media_storage_deletions WHERE ? = '' OR organization_id = ?"),
               {scope.isNull() ? QStringLiteral("") : scope, scope});
    StorageQueue q;
    if (row) {
        q.pending = row->value(QStringLiteral("n")).toLongLong();
        q.pendingBytes = row->value(QStringLiteral("b")).toLongLong();
        q.failing = row->value(QStringLiteral("failing")).toLongLong();
    }
    return q;
}

SweepResult sweep(SimContext &ctx, const VmHours &vmHours)
{
    Database &db = ctx.db;
    const QDateTime now = ctx.clock.now();
    SweepResult result;
    for (const QString &kind : {recordingKind, screenshotKind}) {
        // The service default '' comes first, followed by organisations with their own row for
        // this kind, sorted by id.
        QStringList scopes{QStringLiteral("")};
        for (const QSqlRecord &row :
             db.all(QStringLiteral("SELECT organization_id FROM media_retention WHERE kind = ? "
                                   "AND organization_id <> '' ORDER BY organization_id"),
                    {kind}))
            scopes.append(columnText(row, "organization_id"));

        for (const QString &scope : std::as_const(scopes)) {
            // This uses stored, not effective. An organisation without its own row is not swept as
            // a scope of its own; its workstations fall under the '' scope through
            // governedWorkstations. A '' scope without a stored row is skipped, so no default
            // policy means no deletion.
            const std::optional<Policy> policy = stored(db, scope, kind);
            if (!policy || !policy->enabled)
                continue;
            // The selection runs before the transaction opens, with the same now for every scope
            // and kind in this sweep.
            const Eligible found = eligible(db, vmHours, scope, kind, *policy, now);

            // Per workstation, for the audit trail and the queue.
            QHash<QString, QString> organizations;
            QList<QString> order;
            QHash<QString, QPair<qint64, qint64>> perVm;
            {
                // The item deletions, queue rows and run records for this scope and kind are
                // committed together at tx.commit().
                Transaction tx(db);
                // Deleting in chunks keeps each statement at 500 bound values at most. For
                // example, 1,234 items give chunks of 500, 500 and 234.
                for (qsizetype i = 0; i < found.items.size(); i += 500) {
                    const QList<EligibleItem> chunk = found.items.mid(i, 500);
                    QVariantList seqs;
                    for (const EligibleItem &item : chunk)
                        seqs << item.seq;
                    db.exec(QStringLiteral("DELETE FROM media_items WHERE seq IN (%1)")
                                .arg(placeholders(chunk.size())),
                            seqs);
                }
                for (const EligibleItem &item : found.items) {
                    // Each workstation's organisation is looked up once and cached. The queue row
                    // carries it so storageQueue can filter by scope.
                    if (!organizations.contains(item.virtualMachineId))
                        organizations.insert(item.virtualMachineId,
                                             scopeOfWorkstation(db, item.virtualMachineId));
                    // next_attempt_utc is set to now, so the row is due on processStorageQueue's
                    // next pass.
                    db.exec(QStringLiteral("INSERT INTO media_storage_deletions (item_id, kind, "
                                           "virtual_machine_id, organization_id, bytes, "
                                           "attempts, next_attempt_utc, queued_utc) "
                                           "VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
                            {item.itemId, kind, item.virtualMachineId,
                             organizations.value(item.virtualMachineId), item.bytes, isoUtc(now),
                             isoUtc(now)});
                    // order keeps workstations in first-seen order, so audit events follow the
                    // eligible order; QHash iteration order is unspecified.
                    if (!perVm.contains(item.virtualMachineId))
                        order.append(item.virtualMachineId);
                    auto &sums = perVm[item.virtualMachineId];
                    sums.first += 1;
                    sums.second += item.bytes;
                }
                // A scope that removed nothing still records a run of 0 items and 0 bytes.
                recordRun(db, scope, kind, now, found.items.size(), found.bytes);
                // The organisations that follow the service's default see this run as theirs,
                // with their share.
                if (scope.isEmpty()) {
                    QHash<QString, QPair<qint64, qint64>> shares;
                    for (const EligibleItem &item : found.items) {
                        // Items of workstations without an organisation fall under the '' key. No
                        // organisations row has that id, so that share is never copied.
                        auto &share = shares[organizations.value(item.virtualMachineId)];
                        share.first += 1;
                        share.second += item.bytes;
                    }
                    for (const QSqlRecord &row :
                         db.all(QStringLiteral("SELECT id FROM organizations o WHERE NOT EXISTS "
                                               "(SELECT 1 FROM media_retention r WHERE "
                                               "r.organization_id = o.id AND r.kind = ?)"),
                                {kind})) {
                        // Each organisation without its own policy gets a run record. If none of
                        // its items were removed this time, the record is 0 and 0, taken from the
                        // default-constructed pair.
                        const QString organization = columnText(row, "id");
                        const auto share = shares.value(organization);
                        recordRun(db, organization, kind, now, share.first, share.second);
                    }
                }
                tx.commit();
            }

            // Audit events are written after the commit, outside the transaction.
            const QString type = kind == recordingKind ? QStringLiteral("RecordingRetentionSwept")
                                                       : QStringLiteral("ScreenshotRetentionSwept");
            for (const QString &vm : std::as_const(order)) {
                const auto [count, bytes] = perVm.value(vm);
                // This repeats eligible's rule, so the event states the period that actually
                // selected this workstation's items.
                const qint64 hours = [&] {
                    if (vmHours) {
                        if (const auto own = vmHours(vm); own && *own > 0)
                            return *own;
                    }
                    return qint64(policy->hours);
                }();
                recordEvent(ctx, type, vm, audit::success,
                            QStringLiteral("%1 %2 older than %3 hours, %4 bytes (saved to an "
                                           "administrator's computer before)")
                                .arg(count)
                                .arg(noun(kind, count))
                                .arg(hours)
                                .arg(bytes));
            }
            // The totals add up across every scope swept for the kind.
            if (kind == recordingKind) {
                result.recordingsRemoved += found.items.size();
                result.recordingBytes += found.bytes;
            } else {
                result.screenshotsRemoved += found.items.size();
                result.screenshotBytes += found.bytes;
            }
        }
    }
    return result;
}

StorageResult processStorageQueue(SimContext &ctx, MediaFaults &faults, const StorageRetry &retry)
{
    Database &db = ctx.db;
    const QDateTime now = ctx.clock.now();
    StorageResult result;
    // At most 1000 due rows are handled per call, earliest due first, with seq breaking ties. The
    // rest wait for later calls.
    const QList<QSqlRecord> due =
        db.all(QStringLiteral("SELECT seq, item_id, kind, virtual_machine_id, bytes, attempts "
                              "FROM media_storage_deletions WHERE next_attempt_utc <= ? "
                              "ORDER BY next_attempt_utc, seq LIMIT 1000"),
               {isoUtc(now)});
    for (const QSqlRecord &row : due) {
        const qint64 seq = row.value(QStringLiteral("seq")).toLongLong();
        // Each due row while failures remain uses up one injected failure. Once the count reaches
        // zero, the remaining rows are deleted.
        if (faults.failStorageDeletions <= 0) {
            // The stand-in makes media bytes on request: removing the stored file is removing
            // the entry that still owes it.
            db.exec(QStringLiteral("DELETE FROM media_storage_deletions WHERE seq = ?"), {seq});
            ++result.deleted;
            continue;
        }
        --faults.failStorageDeletions;
        ++result.failed;
        const int attempts = row.value(QStringLiteral("attempts")).toInt() + 1;
        const QString error = QStringLiteral("the storage service did not answer");
        // With the defaults, attempts 1 to 4 wait 60, 120, 240 and 480 seconds (60 doubled
        // attempts − 1 times, capped at 3600). At attempt 5 and beyond, the wait is the slow 21600
        // seconds. The loop also stops doubling once the cap is reached.
        qint64 delay = retry.slowDelaySecs;
        if (attempts < retry.maxAttempts) {
            delay = retry.firstDelaySecs;
            for (int i = 1; i < attempts && delay < retry.maxDelaySecs; ++i)
                delay *= 2;
            delay = qMin(delay, retry.maxDelaySecs);
        }
        db.exec(QStringLiteral("UPDATE media_storage_deletions SET attempts = ?, "
                               "next_attempt_utc = ?, last_error = ? WHERE seq = ?"),
                {attempts, isoUtc(now.addSecs(delay)), error, seq});
        // The test uses ==, so the exhausted event is written once, at exactly maxAttempts. Later
        // slow retries fail silently.
        if (attempts == retry.maxAttempts) {
            // The arguments go to %1 and %2 together. Example text: "Stored file of recording
            // <item_id> (2048 bytes) not removed after 5 attempts: …; retried every 6 hours"; the
            // hours are slowDelaySecs / 3600 in integer division.
            const QString kind = columnText(row, "kind");
            recordEvent(ctx, QStringLiteral("StorageDeletionRetriesExhausted"),
                        columnText(row, "virtual_machine_id"), audit::failed,
                        QStringLiteral("Stored file of %1 %2 (%3 bytes) not removed after %4 "
                                       "attempts: %5; retried every %6 hours")
                            .arg(noun(kind, 1), columnText(row, "item_id"))
                            .arg(row.value(QStringLiteral("bytes")).toLongLong())
                            .arg(attempts)
                            .arg(error)
                            .arg(retry.slowDelaySecs / 3600));
        }
    }
    return result;
}

} // namespace sim::retention

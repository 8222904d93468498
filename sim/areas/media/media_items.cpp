/*
 * Keeps uploaded recordings and screenshots in the media_items table and turns rows back into
 * MediaItem values. insert fills in defaults, raises sizes and generates ids before writing. The
 * archive side reads unsaved items in seq order, marks them saved and clears saved ones. The
 * browser side pages, counts per day, selects and deletes items per workstation. Times are stored
 * as ISO UTC text, so the comparisons and MIN in the SQL order them as text. Statements that read
 * and then change rows run inside a Transaction.
 */
#include "areas/media/media_items.h"

#include "areas/media/media_bytes.h"
#include "core/db/database.h"
#include "core/json_values.h"

#include <QUuid>

namespace sim {

namespace {

// Every column fromRow reads by name. Each full-row SELECT below substitutes this list, so a new
// field needs its column added here as well as in fromRow and the INSERT.
const QString columns = QStringLiteral(
    "seq, kind, media_key, virtual_machine_id, employee_name, vm_name, captured_utc, "
    "file_extension, size_bytes, size_listed, content_seed, saved_utc, saved_device, item_id, "
    "uploaded_utc, duration_seconds, clip_kind, screenshot_ref, category, task_label, "
    "application_name, window_title, url");

QString newId()
{
    // Id128 gives 32 hex digits with no braces or hyphens, which keeps the id usable in a URL
    // path.
    return QUuid::createUuid().toString(QUuid::Id128);
}

MediaItem fromRow(const QSqlRecord &row)
{
    MediaItem m;
    m.seq = row.value(QStringLiteral("seq")).toLongLong();
    m.kind = columnText(row, "kind");
    m.key = columnText(row, "media_key");
    m.virtualMachineId = columnText(row, "virtual_machine_id");
    m.employeeName = columnText(row, "employee_name");
    m.vmName = columnText(row, "vm_name");
    m.capturedUtc = columnTime(row, "captured_utc");
    m.fileExtension = columnText(row, "file_extension");
    m.sizeBytes = row.value(QStringLiteral("size_bytes")).toLongLong();
    // The flag is stored as the integers 0 and 1.
    m.sizeListed = row.value(QStringLiteral("size_listed")).toInt() != 0;
    // Read back unsigned; insert keeps seeds below 2^63, so the value survives the signed column
    // unchanged.
    m.contentSeed = row.value(QStringLiteral("content_seed")).toULongLong();
    m.savedUtc = columnTime(row, "saved_utc");
    m.savedDevice = columnText(row, "saved_device");
    m.itemId = columnText(row, "item_id");
    m.uploadedUtc = columnTime(row, "uploaded_utc");
    m.durationSeconds = row.value(QStringLiteral("duration_seconds")).toInt();
    m.clipKind = columnText(row, "clip_kind");
    m.screenshotRef = columnText(row, "screenshot_ref");
    m.category = columnText(row, "category");
    m.taskLabel = columnText(row, "task_label");
    m.applicationName = columnText(row, "application_name");
    m.windowTitle = columnText(row, "window_title");
    m.url = columnText(row, "url");
    return m;
}

QList<MediaItem> itemsOf(const QList<QSqlRecord> &rows)
{
    QList<MediaItem> items;
    items.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        items.append(fromRow(row));
    return items;
}

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    QString text;
    text.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

} // namespace

QString MediaItem::downloadPath() const
{
    // The path is keyed by seq rather than by itemId or media_key.
    return QStringLiteral("/api/media-archive/items/%1/content").arg(seq);
}

QJsonObject MediaItem::toPendingJson() const
{
    // A JSON number is a double, so sizeBytes is converted. When sizeListed is false the pending
    // list sends null instead of the stored size.
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("key"), key},
            {QStringLiteral("virtualMachineId"), virtualMachineId},
            {QStringLiteral("employeeName"), employeeName},
            {QStringLiteral("vmName"), vmName},
            {QStringLiteral("capturedUtc"), jsonTime(capturedUtc)},
            {QStringLiteral("fileExtension"), jsonText(fileExtension)},
            {QStringLiteral("downloadPath"), downloadPath()},
            {QStringLiteral("sizeBytes"),
             sizeListed ? QJsonValue(double(sizeBytes)) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject MediaItem::toRecordingJson() const
{
    return {{QStringLiteral("id"), itemId},
            {QStringLiteral("startedUtc"), jsonTime(capturedUtc)},
            {QStringLiteral("durationSeconds"), durationSeconds},
            {QStringLiteral("sizeBytes"), double(sizeBytes)},
            {QStringLiteral("kind"), clipKind}};
}

QJsonObject MediaItem::toScreenshotJson() const
{
    return {{QStringLiteral("id"), itemId},
            {QStringLiteral("screenshotRef"), jsonText(screenshotRef)},
            {QStringLiteral("capturedUtc"), jsonTime(capturedUtc)},
            {QStringLiteral("category"), category},
            {QStringLiteral("taskLabel"), jsonText(taskLabel)},
            {QStringLiteral("applicationName"), jsonText(applicationName)},
            {QStringLiteral("windowTitle"), jsonText(windowTitle)},
            {QStringLiteral("url"), jsonText(url)}};
}

QByteArray MediaItem::bytes() const
{
    // The content is regenerated from the stored seed and size on each call, so it matches what
    // the store recorded at insert.
    return media::mediaBytes(kind, fileExtension, contentSeed, sizeBytes, durationSeconds);
}

MediaItem MediaItemStore::insert(MediaItem item)
{
    // Applies the defaults documented on MediaItem before writing, and returns the item as a later
    // read of its row would give it.
    const bool recording = item.kind == QLatin1String("Recording");
    // This covers every kind: a screenshot smaller than its PNG, or a playable clip smaller than
    // its bound, is enlarged to that minimum.
    item.sizeBytes =
        qMax(item.sizeBytes, media::minimumSize(item.kind, item.contentSeed, item.fileExtension,
                                                item.durationSeconds));
    // Clearing the top bit keeps the seed inside the signed qint64 it is bound as. For example,
    // 0xFFFFFFFFFFFFFFFF is stored as 0x7FFFFFFFFFFFFFFF, and the returned item carries the masked
    // seed.
    item.contentSeed &= 0x7FFFFFFFFFFFFFFFULL;
    if (item.itemId.isEmpty())
        item.itemId = newId();
    if (!recording && item.screenshotRef.isEmpty())
        item.screenshotRef = newId();
    if (!item.uploadedUtc.isValid())
        item.uploadedUtc = item.capturedUtc.addSecs(recording ? item.durationSeconds : 0);
    if (item.clipKind.isEmpty())
        item.clipKind = QStringLiteral("Regular");
    if (item.category.isEmpty())
        item.category = QStringLiteral("Unknown");
    // Prepared once and kept, so repeated inserts reuse the statement. The 22 bound values must
    // stay in the order of this column list.
    if (!m_insert)
        m_insert = m_db.prepare(QStringLiteral(
            "INSERT INTO media_items (kind, media_key, virtual_machine_id, "
            "employee_name, vm_name, captured_utc, file_extension, size_bytes, "
            "size_listed, content_seed, saved_utc, saved_device, item_id, "
            "uploaded_utc, duration_seconds, clip_kind, screenshot_ref, category, "
            "task_label, application_name, window_title, url) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Database::run(*m_insert,
                  {item.kind,
                   item.key,
                   item.virtualMachineId,
                   item.employeeName,
                   item.vmName,
                   isoUtc(item.capturedUtc),
                   nullable(item.fileExtension),
                   item.sizeBytes,
                   item.sizeListed ? 1 : 0,
                   qint64(item.contentSeed),
                   item.savedUtc.isValid() ? QVariant(isoUtc(item.savedUtc)) : QVariant(),
                   nullable(item.savedDevice),
                   item.itemId,
                   isoUtc(item.uploadedUtc),
                   recording ? item.durationSeconds : 0,
                   item.clipKind,
                   recording ? QVariant() : QVariant(item.screenshotRef),
                   item.category,
                   nullable(item.taskLabel),
                   nullable(item.applicationName),
                   nullable(item.windowTitle),
                   nullable(item.url)});
    // Taken from the statement just run.
    item.seq = m_insert->lastInsertId().toLongLong();
    if (recording)
        item.screenshotRef.clear();
    return item;
}

std::optional<MediaItem> MediaItemStore::bySeq(qint64 seq)
{
    const auto row =
        m_db.one(QStringLiteral("SELECT %1 FROM media_items WHERE seq = ?").arg(columns), {seq});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

std::optional<MediaItem> MediaItemStore::byKey(const QString &kind, const QString &key)
{
    const auto row = m_db.one(
        QStringLiteral("SELECT %1 FROM media_items WHERE kind = ? AND media_key = ?").arg(columns),
        {kind, key});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

QList<MediaItem> MediaItemStore::pending(const QString &kind, qint64 afterSeq, int limit)
{
    QList<MediaItem> items;
    // Keyset paging: the caller passes the last seq it received as afterSeq and gets the next
    // `limit` unsaved items.
    const auto rows = m_db.all(QStringLiteral("SELECT %1 FROM media_items WHERE kind = ? AND "
                                              "saved_utc IS NULL AND seq > ? ORDER BY seq LIMIT ?")
                                   .arg(columns),
                               {kind, afterSeq, limit});
    for (const QSqlRecord &row : rows)
        items.append(fromRow(row));
    return items;
}

void MediaItemStore::markSaved(qint64 seq, const QDateTime &when, const QString &device)
{
    // The NULL check keeps the first receipt. A second call for an item already saved changes
    // nothing.
    m_db.exec(QStringLiteral("UPDATE media_items SET saved_utc = ?, saved_device = ? WHERE seq = ? "
                             "AND saved_utc IS NULL"),
              {isoUtc(when), device, seq});
}

MediaTotals MediaItemStore::totals()
{
    MediaTotals t;
    // SUM over no matching rows is NULL, so COALESCE turns empty results into 0. oldest stays NULL
    // when nothing is pending, and storedBytes counts every item, saved or not.
    const auto row = m_db.one(QStringLiteral(
        "SELECT "
        "COALESCE(SUM(CASE WHEN saved_utc IS NULL AND kind = 'Recording' THEN 1 END), 0) AS r, "
        "COALESCE(SUM(CASE WHEN saved_utc IS NULL AND kind = 'Recording' THEN size_bytes END), 0)"
        " AS rb, "
        "COALESCE(SUM(CASE WHEN saved_utc IS NULL AND kind = 'Screenshot' THEN 1 END), 0) AS s, "
        "MIN(CASE WHEN saved_utc IS NULL THEN captured_utc END) AS oldest, "
        "COALESCE(SUM(size_bytes), 0) AS stored FROM media_items"));
    if (!row)
        return t;
    t.pendingRecordings = row->value(QStringLiteral("r")).toLongLong();
    t.pendingRecordingBytes = row->value(QStringLiteral("rb")).toLongLong();
    t.pendingScreenshotFiles = row->value(QStringLiteral("s")).toLongLong();
    t.oldestPendingUtc = columnTime(*row, "oldest");
    t.storedBytes = row->value(QStringLiteral("stored")).toLongLong();
    return t;
}

MediaClearResult MediaItemStore::clear(const QString &vmId, const QDateTime &asOfUtc,
                                       bool recordings, bool screenshots)
{
    MediaClearResult r;
    const QString asOf = isoUtc(asOfUtc);
    // A kind that is not requested is bound as empty text, so the IN lists below can only match
    // the names of the kinds that are requested.
    const QString recordingKind = recordings ? QStringLiteral("Recording") : QString();
    const QString screenshotKind = screenshots ? QStringLiteral("Screenshot") : QString();
    // The counting and the delete run in one transaction, so the counts reported describe the same
    // rows the delete sees.
    Transaction tx(m_db);
    // Grouping by kind and saved state yields at most four rows, each filling one pair of fields
    // below. A combination with no rows leaves its fields at 0.
    const auto rows = m_db.all(
        QStringLiteral("SELECT kind, saved_utc IS NOT NULL AS saved, COUNT(*) AS n, "
                       "COALESCE(SUM(size_bytes), 0) AS bytes FROM media_items "
                       "WHERE virtual_machine_id = ? AND captured_utc <= ? AND kind IN (?, ?) "
                       "GROUP BY kind, saved"),
        {vmId, asOf, recordingKind, screenshotKind});
    for (const QSqlRecord &row : rows) {
        const bool recording = columnText(row, "kind") == QLatin1String("Recording");
        const bool saved = row.value(QStringLiteral("saved")).toInt() != 0;
        const qint64 n = row.value(QStringLiteral("n")).toLongLong();
        const qint64 bytes = row.value(QStringLiteral("bytes")).toLongLong();
        if (saved && recording) {
            r.recordingsCleared = n;
            r.recordingBytes = bytes;
        } else if (saved) {
            r.screenshotsCleared = n;
            r.screenshotBytes = bytes;
        } else if (recording) {
            r.recordingsNotSaved = n;
        } else {
            r.screenshotFilesNotSaved = n;
        }
    }
    // Only saved items are deleted; unsaved ones up to asOfUtc remain and are reported through the
    // NotSaved counts.
    m_db.exec(QStringLiteral("DELETE FROM media_items WHERE virtual_machine_id = ? AND "
                             "captured_utc <= ? AND saved_utc IS NOT NULL AND kind IN (?, ?)"),
              {vmId, asOf, recordingKind, screenshotKind});
    tx.commit();
    return r;
}

std::optional<MediaItem> MediaItemStore::byItemId(const QString &kind, const QString &itemId)
{
    const auto row = m_db.one(
        QStringLiteral("SELECT %1 FROM media_items WHERE item_id = ? AND kind = ?").arg(columns),
        {itemId, kind});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

std::optional<MediaItem> MediaItemStore::byScreenshotRef(const QString &ref)
{
    const auto row =
        m_db.one(QStringLiteral("SELECT %1 FROM media_items WHERE screenshot_ref = ? AND "
                                "kind = 'Screenshot'")
                     .arg(columns),
                 {ref});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

MediaPage MediaItemStore::page(const QString &kind, const QString &vmId, int page, int pageSize,
                               const QDateTime &fromUtc, const QDateTime &toUtc)
{
    QString where = QStringLiteral(" FROM media_items WHERE virtual_machine_id = ? AND kind = ?");
    QVariantList values{vmId, kind};
    // Each optional bound appends both its condition and its value, so the placeholders and the
    // values stay in step.
    if (fromUtc.isValid()) {
        where += QStringLiteral(" AND captured_utc >= ?");
        values << isoUtc(fromUtc);
    }
    if (toUtc.isValid()) {
        where += QStringLiteral(" AND captured_utc < ?");
        values << isoUtc(toUtc);
    }
    MediaPage result;
    // The count uses the same filter and values before LIMIT and OFFSET are appended. totalCount
    // therefore counts all matches, not just this page.
    if (const auto row = m_db.one(QStringLiteral("SELECT COUNT(*) AS n") + where, values))
        result.totalCount = row->value(QStringLiteral("n")).toLongLong();
    // Pages start at 1: page 3 of size 20 skips 40 rows. The product is computed in 64 bits.
    values << pageSize << qint64(page - 1) * pageSize;
    // seq breaks ties between equal capture times, so paging stays stable when captures coincide.
    result.items = itemsOf(m_db.all(QStringLiteral("SELECT ") + columns + where +
                                        QStringLiteral(" ORDER BY captured_utc DESC, seq DESC "
                                                       "LIMIT ? OFFSET ?"),
                                    values));
    return result;
}

QList<MediaDayCount> MediaItemStore::screenshotDays(const QString &vmId, int offsetMinutes)
{
    // SQLite reads the stored ISO texts (with their "Z") and shifts them by the modifier.
    const QString shift = QStringLiteral("%1%2 minutes")
                              .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                              .arg(qAbs(offsetMinutes));
    QList<MediaDayCount> days;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT date(captured_utc, ?) AS day, COUNT(*) AS n "
                                 "FROM media_items WHERE virtual_machine_id = ? AND "
                                 "kind = 'Screenshot' GROUP BY day ORDER BY day DESC"),
                  {shift, vmId}))
        days.append({columnText(row, "day"), row.value(QStringLiteral("n")).toLongLong()});
    return days;
}

MediaSelectionSize MediaItemStore::select(const MediaSelection &s)
{
    QString sql = QStringLiteral("SELECT seq, size_bytes FROM media_items WHERE "
                                 "virtual_machine_id = ? AND kind = ?");
    QVariantList values{s.virtualMachineId, s.kind};
    if (s.ids) {
        // A present but empty id list selects nothing and returns without querying, instead of
        // building an empty IN list.
        if (s.ids->isEmpty())
            return {};
        sql += QStringLiteral(" AND item_id IN (%1)").arg(placeholders(s.ids->size()));
        for (const QString &id : *s.ids)
            values << id;
    }
    if (s.fromUtc.isValid()) {
        sql += QStringLiteral(" AND captured_utc >= ?");
        values << isoUtc(s.fromUtc);
    }
    if (s.toUtc.isValid()) {
        sql += QStringLiteral(" AND captured_utc < ?");
        values << isoUtc(s.toUtc);
    }
    if (s.uploadedUpTo.isValid()) {
        sql += QStringLiteral(" AND uploaded_utc <= ?");
        values << isoUtc(s.uploadedUpTo);
    }
    // Oldest capture first, with seq as the tie-break, as MediaSelectionSize promises.
    sql += QStringLiteral(" ORDER BY captured_utc, seq");
    MediaSelectionSize size;
    for (const QSqlRecord &row : m_db.all(sql, values)) {
        size.seqs.append(row.value(QStringLiteral("seq")).toLongLong());
        size.bytes += row.value(QStringLiteral("size_bytes")).toLongLong();
    }
    return size;
}

qint64 MediaItemStore::remove(const QList<qint64> &seqs)
{
    qint64 bytes = 0;
    // Each batch of 500 seqs keeps a statement's bound parameters bounded. The whole removal is
    // committed at once.
    Transaction tx(m_db);
    for (qsizetype i = 0; i < seqs.size(); i += 500) {
        const QList<qint64> chunk = seqs.mid(i, 500);
        QVariantList values;
        for (qint64 seq : chunk)
            values << seq;
        const QString in = placeholders(chunk.size());
        // Bytes are summed before the batch is deleted. A seq repeated within a batch is counted
        // once by IN, and a repeat in a later batch finds its row already gone, so no item is
        // counted twice.
        if (const auto row = m_db.one(
                QStringLiteral("SELECT COALESCE(SUM(size_bytes), 0) AS bytes FROM media_items "
                               "WHERE seq IN (%1)")
                    .arg(in),
                values))
            bytes += row->value(QStringLiteral("bytes")).toLongLong();
        m_db.exec(QStringLiteral("DELETE FROM media_items WHERE seq IN (%1)").arg(in), values);
    }
    tx.commit();
    return bytes;
}

MediaStorage MediaItemStore::storage(const QString &kind, const QString &organizationId)
{
    // The LEFT JOIN keeps items without a matching virtual_machines row. They are counted only
    // when organizationId is empty, because otherwise their NULL organization_id fails the
    // comparison.
    const auto row =
        m_db.one(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(m.size_bytes), 0) AS bytes "
                                "FROM media_items m LEFT JOIN virtual_machines v "
                                "ON v.id = m.virtual_machine_id "
                                "WHERE m.kind = ? AND (? = '' OR v.organization_id = ?)"),
                 {kind, organizationId, organizationId});
    if (!row)
        return {};
    return {row->value(QStringLiteral("n")).toLongLong(),
            row->value(QStringLiteral("bytes")).toLongLong()};
}

QList<MediaItem> MediaItemStore::all()
{
    // Rows come in seq order, which is insertion order.
    return itemsOf(
        m_db.all(QStringLiteral("SELECT %1 FROM media_items ORDER BY seq").arg(columns)));
}

} // namespace sim

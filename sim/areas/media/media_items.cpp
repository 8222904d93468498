#include "areas/media/media_items.h"

#include "areas/media/media_bytes.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

const QString columns = QStringLiteral(
    "seq, kind, media_key, virtual_machine_id, employee_name, vm_name, captured_utc, "
    "file_extension, size_bytes, size_listed, content_seed, saved_utc, saved_device");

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
    m.sizeListed = row.value(QStringLiteral("size_listed")).toInt() != 0;
    m.contentSeed = row.value(QStringLiteral("content_seed")).toULongLong();
    m.savedUtc = columnTime(row, "saved_utc");
    m.savedDevice = columnText(row, "saved_device");
    return m;
}

} // namespace

QString MediaItem::downloadPath() const
{
    return QStringLiteral("/api/media-archive/items/%1/content").arg(seq);
}

QJsonObject MediaItem::toPendingJson() const
{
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

QByteArray MediaItem::bytes() const
{
    return media::mediaBytes(kind, fileExtension, contentSeed, sizeBytes);
}

MediaItem MediaItemStore::insert(MediaItem item)
{
    item.sizeBytes = qMax(item.sizeBytes, media::minimumSize(item.kind, item.contentSeed));
    m_db.exec(QStringLiteral("INSERT INTO media_items (kind, media_key, virtual_machine_id, "
                             "employee_name, vm_name, captured_utc, file_extension, size_bytes, "
                             "size_listed, content_seed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {item.kind, item.key, item.virtualMachineId, item.employeeName, item.vmName,
               isoUtc(item.capturedUtc), nullable(item.fileExtension), item.sizeBytes,
               item.sizeListed ? 1 : 0, qint64(item.contentSeed & 0x7FFFFFFFFFFFFFFFULL)});
    const auto row = m_db.one(QStringLiteral("SELECT last_insert_rowid() AS seq"));
    item.seq = row ? row->value(QStringLiteral("seq")).toLongLong() : 0;
    item.contentSeed &= 0x7FFFFFFFFFFFFFFFULL;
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
    m_db.exec(QStringLiteral("UPDATE media_items SET saved_utc = ?, saved_device = ? WHERE seq = ? "
                             "AND saved_utc IS NULL"),
              {isoUtc(when), device, seq});
}

MediaTotals MediaItemStore::totals()
{
    MediaTotals t;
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

MediaClearResult MediaItemStore::clear(const QString &vmId, const QDateTime &asOfUtc)
{
    MediaClearResult r;
    const QString asOf = isoUtc(asOfUtc);
    Transaction tx(m_db);
    const auto rows = m_db.all(
        QStringLiteral("SELECT kind, saved_utc IS NOT NULL AS saved, COUNT(*) AS n, "
                       "COALESCE(SUM(size_bytes), 0) AS bytes FROM media_items "
                       "WHERE virtual_machine_id = ? AND captured_utc <= ? GROUP BY kind, saved"),
        {vmId, asOf});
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
    m_db.exec(QStringLiteral("DELETE FROM media_items WHERE virtual_machine_id = ? AND "
                             "captured_utc <= ? AND saved_utc IS NOT NULL"),
              {vmId, asOf});
    tx.commit();
    return r;
}

QList<MediaItem> MediaItemStore::all()
{
    QList<MediaItem> items;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT %1 FROM media_items ORDER BY seq").arg(columns)))
        items.append(fromRow(row));
    return items;
}

} // namespace sim

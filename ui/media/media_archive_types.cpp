/*
 * Turns the service's JSON answers about archived media into plain value structs, and builds the
 * receipt object sent back to the service. Three helpers each read one key. text keeps only string
 * values. number truncates any JSON number, so a missing or non-numeric value reads as 0. time
 * parses ISO-8601 with milliseconds and moves a valid result to UTC. A missing or wrongly typed
 * field therefore becomes an empty, zero or invalid default rather than an error, and no reader
 * here throws.
 */
#include "media/media_archive_types.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

QString text(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    // A number, bool or null under the key yields a null QString; it is not converted to text.
    return v.isString() ? v.toString() : QString();
}

qint64 number(const QJsonObject &o, QLatin1String key)
{
    return qint64(o.value(key).toDouble());
}

QDateTime time(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return {};
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    // An unparsable string stays invalid, so callers test isValid(); a valid time with an offset
    // such as +02:00 is shifted to UTC.
    return t.isValid() ? t.toUTC() : t;
}

} // namespace

PendingMediaItem PendingMediaItem::fromJson(const QJsonObject &o)
{
    PendingMediaItem item;
    item.kind = text(o, QLatin1String("kind"));
    item.key = text(o, QLatin1String("key"));
    item.virtualMachineId = text(o, QLatin1String("virtualMachineId"));
    item.employeeName = text(o, QLatin1String("employeeName"));
    item.vmName = text(o, QLatin1String("vmName"));
    item.capturedUtc = time(o, QLatin1String("capturedUtc"));
    item.fileExtension = text(o, QLatin1String("fileExtension"));
    item.downloadPath = text(o, QLatin1String("downloadPath"));
    // Unlike the number helper, this leaves sizeBytes as nullopt unless the value is a JSON
    // number, so an unknown size stays distinguishable from zero.
    const QJsonValue size = o.value(QLatin1String("sizeBytes"));
    if (size.isDouble())
        item.sizeBytes = qint64(size.toDouble());
    return item;
}

PendingPage PendingPage::fromJson(const QJsonObject &o)
{
    PendingPage page;
    // A missing or non-array items value reads as an empty array, which gives a page with no
    // items.
    const QJsonArray items = o.value(QLatin1String("items")).toArray();
    page.items.reserve(items.size());
    for (const QJsonValue &v : items)
        page.items.append(PendingMediaItem::fromJson(v.toObject()));
    page.nextCursor = text(o, QLatin1String("nextCursor"));
    return page;
}

QJsonObject ReceiptItem::toJson() const
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("key"), key},
            {QStringLiteral("sizeBytes"), double(sizeBytes)}};
}

ArchiveServerStatus ArchiveServerStatus::fromJson(const QJsonObject &o)
{
    ArchiveServerStatus s;
    s.pendingRecordings = number(o, QLatin1String("pendingRecordings"));
    s.pendingRecordingBytes = number(o, QLatin1String("pendingRecordingBytes"));
    s.pendingScreenshotFiles = number(o, QLatin1String("pendingScreenshotFiles"));
    s.oldestPendingUtc = time(o, QLatin1String("oldestPendingUtc"));
    s.lastSavedUtc = time(o, QLatin1String("lastSavedUtc"));
    s.lastSavedDevice = text(o, QLatin1String("lastSavedDevice"));
    // A missing or non-boolean value reads as false.
    s.intakePaused = o.value(QLatin1String("intakePaused")).toBool();
    s.serverFreeBytes = number(o, QLatin1String("serverFreeBytes"));
    s.serverTotalBytes = number(o, QLatin1String("serverTotalBytes"));
    return s;
}

ClearAnswer ClearAnswer::fromJson(const QJsonObject &o)
{
    ClearAnswer a;
    a.recordingsCleared = number(o, QLatin1String("recordingsCleared"));
    a.screenshotsCleared = number(o, QLatin1String("screenshotsCleared"));
    a.recordingBytes = number(o, QLatin1String("recordingBytes"));
    a.screenshotBytes = number(o, QLatin1String("screenshotBytes"));
    a.recordingsNotSaved = number(o, QLatin1String("recordingsNotSaved"));
    a.screenshotFilesNotSaved = number(o, QLatin1String("screenshotFilesNotSaved"));
    return a;
}

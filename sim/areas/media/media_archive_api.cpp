// The media archive area: what waits to be saved on an administrator's computer, the bytes,
// the receipts of saved files, the status summary and the clearing of a workstation's saved
// media. With --test-hooks, /api/test-hooks/media/… adds media and switches on faults.

#include "areas/media/media_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet_guards.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/media/media_bytes.h"
#include "areas/media/media_items.h"
#include "areas/media/recorded_clips.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"

#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

// The only two kind values that checkedKind accepts, and the ones that choose recording or
// screenshot defaults below.
const QString recordingKind = QStringLiteral("Recording");
const QString screenshotKind = QStringLiteral("Screenshot");

// Every handler calls this first. The call name goes into the journal before the fault check, so
// calls that fail are journalled too, and the failure is thrown before any request input is read.
void failIfAsked(MediaArea &area, const QString &call)
{
    area.journal.calls.append(call);
    MediaFaults &f = area.faults;
    // Fails the next failCount calls with this exact name and leaves other calls alone; for
    // example, failCall "receipts" with failCount 2 fails two receipts calls and lets the third
    // through.
    if (f.failCount > 0 && f.failCall == call) {
        --f.failCount;
        throw ApiFailure(Status::InternalServerError,
                         QStringLiteral("The media store is unavailable right now."));
    }
}

// Anything but the two exact spellings is rejected with 400, including an empty or missing value,
// since the callers pass an empty string when the item is absent.
QString checkedKind(const QString &kind)
{
    if (kind == recordingKind || kind == screenshotKind)
        return kind;
    throw ApiFailure(Status::BadRequest, QStringLiteral("kind must be Recording or Screenshot."));
}

// A missing key gives an empty string, which status turns into a JSON null for the device.
QString metaValue(Database &db, const QString &key)
{
    const auto row = db.one(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    return row ? columnText(*row, "value") : QString();
}

// An upsert, so the second and later saves overwrite the stored value instead of failing on the
// existing key.
void setMeta(Database &db, const QString &key, const QString &value)
{
    db.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES (?, ?) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
            {key, value});
}

// Pages through files of one kind waiting to be saved: kind is required, limit defaults to 100 and
// must be 1 to 500, and cursor is the seq of the last item on the previous page.
QHttpServerResponse pending(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    failIfAsked(area, QStringLiteral("pending"));
    const QUrlQuery query = r.query();
    const QString kind = checkedKind(query.queryItemValue(QStringLiteral("kind")));
    bool ok = true;
    int limit = 100;
    if (query.hasQueryItem(QStringLiteral("limit"))) {
        limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        // The value stays 100 when limit is absent, but a present limit that is not an integer or
        // falls outside 1 to 500 is rejected rather than clamped.
        if (!ok || limit < 1 || limit > 500)
            throw ApiFailure(Status::BadRequest, QStringLiteral("limit must be 1 to 500."));
    }
    qint64 after = 0;
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"));
    if (!cursor.isEmpty()) {
        after = cursor.toLongLong(&ok);
        if (!ok || after < 0)
            throw ApiFailure(Status::BadRequest, QStringLiteral("The cursor is not valid."));
    }
    MediaItemStore store(ctx.db);
    // One row more than the limit is asked for only to learn whether another page exists: with
    // limit 100, 101 rows mean more, the extra row is dropped, and the 100th row's seq becomes
    // nextCursor.
    QList<MediaItem> items = store.pending(kind, after, limit + 1);
    const bool more = items.size() > limit;
    if (more)
        items.resize(limit);
    QJsonArray list;
    for (const MediaItem &item : std::as_const(items)) {
        list.append(item.toPendingJson());
        // The clips listed are about to be downloaded: have their pictures made meanwhile.
        if (kind == recordingKind && media::playable(item.fileExtension, item.durationSeconds))
            media::clips::prepare(item.durationSeconds);
    }
    QJsonObject body{{QStringLiteral("items"), list}};
    // The cursor is sent as a string and is null on the last page, so a client stops when it reads
    // null.
    body.insert(QStringLiteral("nextCursor"),
                more ? QJsonValue(QString::number(items.constLast().seq))
                     : QJsonValue(QJsonValue::Null));
    return http::json(body);
}

// Serves the bytes of one file by its seq. The download faults act here, and each download uses up
// one count of at most one of truncate or extend.
QHttpServerResponse content(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    failIfAsked(area, QStringLiteral("download"));
    bool ok = false;
    const qint64 seq = r.param(QStringLiteral("id")).toLongLong(&ok);
    MediaItemStore store(ctx.db);
    // An id that is not a number is treated like a missing file, so both give 404.
    const auto item = ok ? store.bySeq(seq) : std::nullopt;
    if (!item)
        throw ApiFailure(Status::NotFound, QStringLiteral("That file is no longer on the server."));
    MediaFaults &f = area.faults;
    // Blocks the handling thread for the given time on every download while the switch is set;
    // unlike the counts below, it is not used up.
    if (f.slowDownloadMs > 0)
        QThread::msleep(ulong(f.slowDownloadMs));
    QByteArray bytes = item->bytes();
    if (f.truncateDownloads > 0) {
        --f.truncateDownloads;
        // Removes a third of the bytes, but at least one and never more than there are: 10 bytes
        // keep 7, 2 bytes keep 1, 0 bytes stay 0.
        bytes.chop(qMin<qsizetype>(bytes.size(), qMax<qsizetype>(1, bytes.size() / 3)));
    } else if (f.extendDownloads > 0) {
        --f.extendDownloads;
        // Checked only when no truncation is pending, and adds 17 zero bytes so the download is
        // longer than the size that was listed.
        bytes.append(QByteArray(17, '\0'));
    }
    return QHttpServerResponse(media::mimeType(item->fileExtension), bytes);
}

// Records which files a device saved. Each entry is accepted or rejected on its own, the response
// lists only the rejections, and the whole batch is written in one transaction.
QHttpServerResponse receipts(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    failIfAsked(area, QStringLiteral("receipts"));
    const QJsonObject body = r.jsonBody();
    const QString device = jsonString(body, QStringLiteral("deviceName")).trimmed();
    if (device.isEmpty())
        throw ApiFailure(Status::BadRequest, QStringLiteral("deviceName is required."));
    const QJsonValue itemsValue = body.value(QStringLiteral("items"));
    if (!itemsValue.isArray())
        throw ApiFailure(Status::BadRequest, QStringLiteral("items must be a list."));

    // The journal holds the size of each batch as sent, including entries that are rejected later.
    area.journal.receiptBatches.append(int(itemsValue.toArray().size()));
    MediaItemStore store(ctx.db);
    const QDateTime now = ctx.clock.now();
    QJsonArray rejected;
    bool anySaved = false;
    Transaction tx(ctx.db);
    for (const QJsonValue &v : itemsValue.toArray()) {
        const QJsonObject o = v.toObject();
        const QString kind = jsonString(o, QStringLiteral("kind"));
        const QString key = jsonString(o, QStringLiteral("key"));
        const QJsonValue size = o.value(QStringLiteral("sizeBytes"));
        // An entry that is not an object, or that lacks kind or key, is reported with ? in place
        // of the missing parts instead of failing the batch.
        const auto item = (kind.isNull() || key.isNull()) ? std::nullopt : store.byKey(kind, key);
        if (!item) {
            rejected.append(QStringLiteral("%1 %2: no such file is waiting to be saved")
                                .arg(kind.isNull() ? QStringLiteral("?") : kind,
                                     key.isNull() ? QStringLiteral("?") : key));
            continue;
        }
        // The size must be a JSON number equal to the stored size, so a string like "4096" or a
        // truncated download is rejected.
        if (!size.isDouble() || qint64(size.toDouble()) != item->sizeBytes) {
            rejected.append(QStringLiteral("%1 %2: saved size %3 does not match %4 bytes")
                                .arg(kind, key,
                                     size.isDouble() ? QString::number(qint64(size.toDouble()))
                                                     : QStringLiteral("?"))
                                .arg(item->sizeBytes));
            continue;
        }
        // Checked only after the file and its size pass, so a refusal count is used up only by
        // entries that would otherwise have been saved.
        if (area.faults.refuseReceipts > 0) {
            --area.faults.refuseReceipts;
            rejected.append(QStringLiteral("%1 %2: refused").arg(kind, key));
            continue;
        }
        store.markSaved(item->seq, now, device);
        anySaved = true;
    }
    // The last-saved time and device change only when at least one entry was saved, so a batch
    // that is fully rejected leaves status as it was.
    if (anySaved) {
        setMeta(ctx.db, QStringLiteral("media.lastSavedUtc"), isoUtc(now));
        setMeta(ctx.db, QStringLiteral("media.lastSavedDevice"), device);
    }
    tx.commit();
    return http::json(QJsonObject{{QStringLiteral("rejected"), rejected}});
}

// Sums pending media and compares stored bytes with the configured storage size to report free
// space and whether intake is paused.
QHttpServerResponse status(SimContext &ctx, MediaArea &area, ApiRequest &)
{
    failIfAsked(area, QStringLiteral("status"));
    const MediaTotals t = MediaItemStore(ctx.db).totals();
    const qint64 total = ctx.config.mediaStorageBytes;
    // Stored bytes above the configured total give 0 free rather than a negative number.
    const qint64 free = qMax<qint64>(0, total - t.storedBytes);
    const QString device = metaValue(ctx.db, QStringLiteral("media.lastSavedDevice"));
    // intakePaused is true when less than a tenth of the total is free: with a total of 1000 and
    // 950 stored, 50 is below 100; with a total of 0 it is false, since 0 is not below 0.
    return http::json(QJsonObject{
        {QStringLiteral("pendingRecordings"), double(t.pendingRecordings)},
        {QStringLiteral("pendingRecordingBytes"), double(t.pendingRecordingBytes)},
        {QStringLiteral("pendingScreenshotFiles"), double(t.pendingScreenshotFiles)},
        {QStringLiteral("oldestPendingUtc"), jsonTime(t.oldestPendingUtc)},
        {QStringLiteral("lastSavedUtc"),
         jsonTime(fromIsoUtc(metaValue(ctx.db, QStringLiteral("media.lastSavedUtc"))))},
        {QStringLiteral("lastSavedDevice"), device.isEmpty() ? QJsonValue() : QJsonValue(device)},
        {QStringLiteral("intakePaused"), free < total / 10},
        {QStringLiteral("serverFreeBytes"), double(free)},
        {QStringLiteral("serverTotalBytes"), double(total)},
    });
}

// Clears saved media of one workstation up to asOfUtc, limited to the kinds the administrator's
// capabilities allow deleting, and writes an audit event with the totals.
QHttpServerResponse clear(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    failIfAsked(area, QStringLiteral("clear"));
    const QString vmId = machineInScope(ctx.db, r, QStringLiteral("vmId")).id;
    // Only the kinds the caller may delete are cleared; the others stay on the service.
    const QStringList capabilities =
        AdminAccessStore(ctx.db).capabilities(r.requireAdmin().administrator.id);
    const bool recordings = capabilities.contains(QLatin1String("DeleteRecordings"));
    const bool screenshots = capabilities.contains(QLatin1String("DeleteScreenshots"));
    // An administrator with only one of the two capabilities still gets a clear, of that kind
    // alone; only an administrator with neither gets 403.
    if (!recordings && !screenshots)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Your access does not include deleting recordings or "
                                        "screenshots."),
                         QStringLiteral("capability_required"));
    // asOfUtc is required; a missing or unparsable time is rejected before anything is cleared.
    const QDateTime asOf = fromIsoUtc(jsonString(r.jsonBody(), QStringLiteral("asOfUtc")));
    if (!asOf.isValid())
        throw ApiFailure(Status::BadRequest, QStringLiteral("asOfUtc must be an ISO-8601 time."));
    // The store is told which kinds to clear; the not-saved counts it returns are passed back to
    // the caller but are not in the audit text.
    const MediaClearResult c = MediaItemStore(ctx.db).clear(vmId, asOf, recordings, screenshots);
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = QStringLiteral("MediaCleared");
    event.actorId = r.requireAdmin().administrator.id;
    event.vmId = vmId;
    event.sourceAddress = r.sourceAddress();
    event.result = QStringLiteral("Success");
    event.metadata = QStringLiteral("Saved media up to %1: %2 recordings, %3 screenshots, %4 bytes")
                         .arg(isoUtc(asOf))
                         .arg(c.recordingsCleared)
                         .arg(c.screenshotsCleared)
                         .arg(c.recordingBytes + c.screenshotBytes);
    AuditEventStore(ctx.db).insert(event);
    return http::json(QJsonObject{
        {QStringLiteral("recordingsCleared"), double(c.recordingsCleared)},
        {QStringLiteral("screenshotsCleared"), double(c.screenshotsCleared)},
        {QStringLiteral("recordingBytes"), double(c.recordingBytes)},
        {QStringLiteral("screenshotBytes"), double(c.screenshotBytes)},
        {QStringLiteral("recordingsNotSaved"), double(c.recordingsNotSaved)},
        {QStringLiteral("screenshotFilesNotSaved"), double(c.screenshotFilesNotSaved)},
    });
}

// Test only: adds `count` pending files of one kind.
QHttpServerResponse addItems(SimContext &ctx, ApiRequest &r)
{
    const QJsonObject body = r.jsonBody();
    const QString kind = checkedKind(jsonString(body, QStringLiteral("kind")));
    // count defaults to 1 and sizeBytes to 4096 when absent.
    const int count = body.value(QStringLiteral("count")).toInt(1);
    const qint64 size = qint64(body.value(QStringLiteral("sizeBytes")).toDouble(4096));
    if (count < 1 || count > 100000 || size < 0)
        throw ApiFailure(Status::BadRequest, QStringLiteral("count or sizeBytes out of range."));
    QString vmId = jsonString(body, QStringLiteral("virtualMachineId"));
    QString employee = jsonString(body, QStringLiteral("employeeName"));
    QString vmName = jsonString(body, QStringLiteral("vmName"));
    // A given workstation id fills in only the employee and name the body left out. An id with no
    // workstation is kept as given, with the test defaults used for the names.
    if (!vmId.isNull()) {
        if (const auto vm = VirtualMachineStore(ctx.db).byId(vmId)) {
            if (employee.isNull())
                employee = vm->employeeName;
            if (vmName.isNull())
                vmName = vm->name;
        }
    }
    if (vmId.isNull())
        vmId = QStringLiteral("test-vm");
    if (employee.isNull())
        employee = QStringLiteral("Test Employee");
    if (vmName.isNull())
        vmName = QStringLiteral("TEST-01");
    // A capture time that is absent or unparsable becomes one hour before the clock's now.
    QDateTime captured = fromIsoUtc(jsonString(body, QStringLiteral("capturedUtc")));
    if (!captured.isValid())
        captured = ctx.clock.now().addSecs(-3600);
    const QJsonValue extension = body.value(QStringLiteral("fileExtension"));
    const QString fixedKey = jsonString(body, QStringLiteral("key"));
    const bool sizeListed = body.value(QStringLiteral("sizeListed")).toBool(true);
    const int stepSeconds = body.value(QStringLiteral("stepSeconds")).toInt(1);
    const int duration = body.value(QStringLiteral("durationSeconds")).toInt(0);
    if (duration < 0 || duration > media::clips::maxSeconds)
        throw ApiFailure(Status::BadRequest, QStringLiteral("durationSeconds must be 0 to 3600."));
    const QString clipKind = jsonString(body, QStringLiteral("recordingKind"));
    const QDateTime uploaded = fromIsoUtc(jsonString(body, QStringLiteral("uploadedUtc")));
    const bool saved = body.value(QStringLiteral("saved")).toBool(false);
    const QString category = jsonString(body, QStringLiteral("category"));

    MediaItemStore store(ctx.db);
    QJsonArray keys;
    QJsonArray ids;
    QJsonArray refs;
    const QDateTime now = ctx.clock.now();
    Transaction tx(ctx.db);
    for (int i = 0; i < count; ++i) {
        MediaItem m;
        m.kind = kind;
        const QString id = QUuid::createUuid().toString(QUuid::Id128);
        // A fixed key is used only for a single item, so a batch never gets duplicate keys.
        // Otherwise a recording is keyed by a fresh UUID and a screenshot by a path under its
        // workstation name.
        m.key = !fixedKey.isNull() && count == 1 ? fixedKey
                : kind == recordingKind          ? id
                                        : QStringLiteral("screens/%1/%2.png").arg(vmName, id);
        m.virtualMachineId = vmId;
        m.employeeName = employee;
        m.vmName = vmName;
        // Captures are spaced stepSeconds apart: with step 60 and count 3 they fall at captured,
        // +60 s and +120 s.
        m.capturedUtc = captured.addSecs(qint64(i) * stepSeconds);
        // Without an upload time, the later of now and the capture is used, so a capture set in
        // the future is never uploaded before it was taken.
        m.uploadedUtc = uploaded.isValid() ? uploaded : qMax(now, m.capturedUtc);
        m.durationSeconds = duration;
        if (!clipKind.isEmpty())
            m.clipKind = clipKind;
        if (!category.isEmpty())
            m.category = category;
        m.taskLabel = jsonString(body, QStringLiteral("taskLabel"));
        m.applicationName = jsonString(body, QStringLiteral("applicationName"));
        m.windowTitle = jsonString(body, QStringLiteral("windowTitle"));
        m.url = jsonString(body, QStringLiteral("url"));
        if (saved) {
            m.savedUtc = now;
            m.savedDevice = QStringLiteral("TEST-PC");
        }
        // A string extension is taken as given and an explicit JSON null gives no extension.
        // Absent or any other value gives mp4 for recordings and png for screenshots.
        m.fileExtension = extension.isString()    ? extension.toString()
                          : extension.isNull()    ? QString()
                          : kind == recordingKind ? QStringLiteral("mp4")
                                                  : QStringLiteral("png");
        m.sizeBytes = size;
        m.sizeListed = sizeListed;
        // Each item gets a random content seed, unlike addBulk, whose seeds repeat from run to
        // run.
        m.contentSeed = QUuid::createUuid().data1;
        const MediaItem stored = store.insert(m);
        keys.append(stored.key);
        ids.append(stored.itemId);
        if (kind == screenshotKind)
            refs.append(stored.screenshotRef);
    }
    tx.commit();
    QJsonObject answer{{QStringLiteral("keys"), keys}, {QStringLiteral("ids"), ids}};
    if (kind == screenshotKind)
        answer.insert(QStringLiteral("screenshotRefs"), refs);
    return http::json(answer);
}

// Test only: fills one workstation with `screenshots` and `recordings` spread evenly over the
// last `days` days, in one transaction (benchmarks).
QHttpServerResponse addBulk(SimContext &ctx, ApiRequest &r)
{
    const QJsonObject body = r.jsonBody();
    const QString vmId = jsonString(body, QStringLiteral("virtualMachineId"));
    // Unlike addItems, the workstation must exist, since its name, employee and department are
    // copied into every item.
    const auto vm = vmId.isEmpty() ? std::nullopt : VirtualMachineStore(ctx.db).byId(vmId);
    if (!vm)
        throw ApiFailure(Status::BadRequest, QStringLiteral("virtualMachineId must name a "
                                                            "workstation."));
    const int screenshots = body.value(QStringLiteral("screenshots")).toInt(0);
    const int recordings = body.value(QStringLiteral("recordings")).toInt(0);
    const int days = body.value(QStringLiteral("days")).toInt(30);
    const int duration = body.value(QStringLiteral("durationSeconds")).toInt(300);
    const bool saved = body.value(QStringLiteral("saved")).toBool(false);
    // Zero screenshots and zero recordings are allowed and add nothing, but days and duration must
    // still be in range.
    if (screenshots < 0 || screenshots > 100000 || recordings < 0 || recordings > 100000 ||
        days < 1 || days > 365 || duration < 1 || duration > media::clips::maxSeconds)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("screenshots and recordings must be 0 to 100000, days 1 "
                                        "to 365 and durationSeconds 1 to 3600."));
    const QDateTime now = ctx.clock.now();
    const QDateTime from = now.addDays(-days);
    const qint64 spanMs = from.msecsTo(now);
    MediaItemStore store(ctx.db);
    Transaction tx(ctx.db);
    auto add = [&](const QString &kind, int count) {
        for (int i = 0; i < count; ++i) {
            MediaItem m;
            m.kind = kind;
            m.virtualMachineId = vm->id;
            m.employeeName = vm->employeeName;
            m.vmName = vm->name;
            // Spreads items evenly and keeps them off both ends of the span: with 30 days and a
            // count of 2, captures fall 10 and 20 days after from.
            m.capturedUtc = from.addMSecs(spanMs * (i + 1) / (count + 1));
            // Seeds depend only on the index and kind, so the same request always gives the same
            // content, and the recording and screenshot at one index get different seeds.
            m.contentSeed = quint64(i) * 7919 + (kind == recordingKind ? 1 : 2);
            m.itemId = QUuid::createUuid().toString(QUuid::Id128);
            if (kind == recordingKind) {
                m.key = m.itemId;
                m.fileExtension = QStringLiteral("mp4");
                m.durationSeconds = duration;
                // Every ninth recording, at indices 4, 13, 22 and so on, is OnDemand and the rest
                // are Regular.
                m.clipKind = i % 9 == 4 ? QStringLiteral("OnDemand") : QStringLiteral("Regular");
                m.sizeBytes = 0; // raised to the clip's own size
            } else {
                m.key = QStringLiteral("screenshots/%1/%2.png").arg(vm->name, m.itemId);
                m.fileExtension = QStringLiteral("png");
                // Screenshot sizes cycle through 97 values from 20 KiB up to 116 KiB.
                m.sizeBytes = 20 * 1024 + qint64(i % 97) * 1024;
                media::applyActivity(m, i, vm->department);
            }
            // Upload is five seconds after the capture plus the clip's length, so for a 300-second
            // clip it is 305 seconds after capture.
            m.uploadedUtc = m.capturedUtc.addSecs(m.durationSeconds + 5);
            if (saved) {
                m.savedUtc = now;
                m.savedDevice = QStringLiteral("TEST-PC");
            }
            store.insert(m);
        }
    };
    // All screenshots are inserted before any recordings, inside the one transaction.
    add(screenshotKind, screenshots);
    add(recordingKind, recordings);
    tx.commit();
    return http::json(QJsonObject{{QStringLiteral("screenshots"), screenshots},
                                  {QStringLiteral("recordings"), recordings},
                                  {QStringLiteral("fromUtc"), isoUtc(from)},
                                  {QStringLiteral("toUtc"), isoUtc(now)}});
}

// Test only: replaces the fault switches.
QHttpServerResponse setFaults(MediaArea &area, ApiRequest &r)
{
    // Every switch is replaced, not merged: a field left out becomes 0, or -1 for
    // failJobAfterItems, so an empty body turns every fault off.
    const QJsonObject b = r.jsonBody();
    MediaFaults f;
    f.truncateDownloads = b.value(QStringLiteral("truncateDownloads")).toInt();
    f.extendDownloads = b.value(QStringLiteral("extendDownloads")).toInt();
    f.failCall = b.value(QStringLiteral("failCall")).toString();
    f.failCount = b.value(QStringLiteral("failCount")).toInt();
    f.refuseReceipts = b.value(QStringLiteral("refuseReceipts")).toInt();
    f.slowDownloadMs = b.value(QStringLiteral("slowDownloadMs")).toInt();
    f.failJobAfterItems = b.value(QStringLiteral("failJobAfterItems")).toInt(-1);
    f.failStorageDeletions = b.value(QStringLiteral("failStorageDeletions")).toInt();
    area.faults = f;
    return http::noContent();
}

} // namespace

void MediaArea::installRoutes(Router &router, SimContext &ctx)
{
    // The handlers capture ctx and this area by reference, so both must outlive the router.
    MediaArea &area = *this;
    router.add(Method::Get, QStringLiteral("/api/media-archive/pending"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return pending(ctx, area, r); });
    router.add(Method::Get, QStringLiteral("/api/media-archive/items/{id}/content"),
               Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return content(ctx, area, r); });
    router.add(Method::Post, QStringLiteral("/api/media-archive/receipts"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return receipts(ctx, area, r); });
    router.add(Method::Get, QStringLiteral("/api/media-archive/status"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return status(ctx, area, r); });
    router.add(Method::Post, QStringLiteral("/api/vms/{vmId}/media/clear"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return clear(ctx, area, r); });
    // The browser and retention routes are installed with the same context and area, so they see
    // the same fault switches.
    installMediaBrowserApi(router, ctx, area);
    installRetentionApi(router, ctx, area);
}

void MediaArea::stop()
{
    // The retention timer is reset before pending clip work is finished.
    m_retentionTimer.reset();
    media::clips::finishPending();
}

// Without a token, so that tests and benchmarks can fill the service before anyone signs in.
void MediaArea::installTestHooks(Router &router, SimContext &ctx)
{
    // Each hook path comes from testHookPath and is open to anyone, with no administrator check.
    router.add(Method::Post, testHookPath(QStringLiteral("items")), Access::Public,
               [&ctx](ApiRequest &r) { return addItems(ctx, r); });
    router.add(Method::Post, testHookPath(QStringLiteral("bulk")), Access::Public,
               [&ctx](ApiRequest &r) { return addBulk(ctx, r); });
    // The fault hook changes the faults of this area instance, the same switches that the
    // installed routes read.
    router.add(Method::Post, testHookPath(QStringLiteral("faults")), Access::Public,
               [this](ApiRequest &r) { return setFaults(*this, r); });
    installRetentionTestHooks(router, ctx, *this);
}

} // namespace sim

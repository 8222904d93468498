// The recordings and screenshots browsers: paged listings newest first, the screenshots' day
// counts, the bytes of a clip or picture, single and two-phase bulk deletions (preview with an
// "as of" instant, then the deletion with the expected count) and the background jobs of large
// deletions. Deleting needs the capability of the kind.

#include "areas/media/media_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet_guards.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/media/media_bytes.h"
#include "areas/media/media_items.h"
#include "areas/media/recorded_clips.h"
#include "core/db/database.h"
#include "core/http/paging.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUuid>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

const QString recordingKind = QStringLiteral("Recording");
const QString screenshotKind = QStringLiteral("Screenshot");

// Above this many items a bulk deletion runs as a background job.
constexpr int immediateDeletionLimit = 200;

bool isRecording(const QString &kind)
{
    return kind == recordingKind;
}

// Picks the singular only for exactly 1, so 0 and 2 or more both read as plural:
// noun(recordingKind, 0) gives "recordings". Any kind other than recordingKind is worded as a
// screenshot.
QString noun(const QString &kind, qint64 n)
{
    if (isRecording(kind))
        return n == 1 ? QStringLiteral("recording") : QStringLiteral("recordings");
    return n == 1 ? QStringLiteral("screenshot") : QStringLiteral("screenshots");
}

// Builds a 400 with code validation_failed and hands it back without throwing, so callers write
// `throw invalid(...)`.
ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// The caller's organisation; '' for an administrator tied to none (who sees every one).
QString organizationOf(const ApiRequest &r)
{
    // A null organisation id becomes an empty non-null string. Callers can then test isEmpty() and
    // compare with other ids the same way, whether the administrator has no organisation or an
    // empty one.
    const QString organization = r.requireAdmin().administrator.organizationId;
    return organization.isNull() ? QStringLiteral("") : organization;
}

void requireDeleteCapability(SimContext &ctx, const ApiRequest &r, const QString &kind)
{
    const bool recording = isRecording(kind);
    const QString key =
        recording ? QStringLiteral("DeleteRecordings") : QStringLiteral("DeleteScreenshots");
    // Capabilities are read fresh from the store for each call. The handlers run this after
    // locating the item or parsing the selection, so an unknown item answers 404 and a malformed
    // body answers 400 before a missing capability answers 403.
    if (!AdminAccessStore(ctx.db).capabilities(r.requireAdmin().administrator.id).contains(key))
        throw ApiFailure(Status::Forbidden,
                         recording ? QStringLiteral("Your access does not include deleting "
                                                    "recordings.")
                                   : QStringLiteral("Your access does not include deleting "
                                                    "screenshots."),
                         QStringLiteral("capability_required"));
}

void recordDeletion(SimContext &ctx, const QString &type, const QString &actorId,
                    const QString &vmId, const QString &sourceAddress, const QString &result,
                    const QString &metadata)
{
    // Every deletion audit event is stamped with the service clock (ctx.clock), the same clock
    // that supplies the preview's asOf instant.
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = type;
    event.actorId = actorId;
    event.vmId = vmId;
    event.sourceAddress = sourceAddress;
    event.result = result;
    event.metadata = metadata;
    AuditEventStore(ctx.db).insert(event);
}

QString bulkEventType(const QString &kind)
{
    // Used both for an immediate bulk deletion and for the end of a background job, so both kinds
    // of bulk deletion appear under the same audit type.
    return isRecording(kind) ? QStringLiteral("RecordingsBulkDeleted")
                             : QStringLiteral("ScreenshotsBulkDeleted");
}

// An optional ISO-8601 time of a JSON body; present but unreadable is a 400.
QDateTime bodyTime(const QJsonObject &body, const QString &key, bool required)
{
    // A missing key and an explicit JSON null both count as absent. A non-string value and a
    // string that fromIsoUtc cannot read both fail with the same 400. Absent and optional answers
    // an invalid QDateTime, which callers test with isValid().
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (required)
            throw invalid(QStringLiteral("%1 must be an ISO-8601 time.").arg(key));
        return {};
    }
    const QDateTime time = value.isString() ? fromIsoUtc(value.toString()) : QDateTime();
    if (!time.isValid())
        throw invalid(QStringLiteral("%1 must be an ISO-8601 time.").arg(key));
    return time;
}

// An optional ISO-8601 time of the query.
QDateTime queryTime(const QUrlQuery &query, const QString &key)
{
    // An empty value such as "?fromUtc=" counts as absent. Only a non-empty value goes to
    // requiredQueryTime, which reads it.
    if (query.queryItemValue(key).isEmpty())
        return {};
    return requiredQueryTime(query, key);
}

// The parsed deletion request: the store-level selection, the workstation it was checked against,
// and the label used in audit text and job listings.
struct Selection
{
    MediaSelection items;
    FleetMachine machine;
    QString scopeLabel;
};

// The deletion selection of a body: `vmId` (a workstation the caller sees), `scope` (a label),
// and either `ids`, or `fromUtc` and `toUtc`, or neither (everything of the workstation).
Selection selectionOf(SimContext &ctx, const ApiRequest &r, const QJsonObject &body,
                      const QString &kind)
{
    const QString vmId = jsonString(body, QStringLiteral("vmId"));
    if (vmId.isEmpty())
        throw invalid(QStringLiteral("vmId is required."));
    Selection s;
    // The workstation must be visible to the caller. The selection stores the machine's own id
    // rather than the body's string.
    s.machine = machineInScopeById(ctx.db, r, vmId);
    s.items.kind = kind;
    s.items.virtualMachineId = s.machine.id;
    const QJsonValue ids = body.value(QStringLiteral("ids"));
    // Duplicate ids are dropped, keeping first-seen order, and the 10000 limit counts what is
    // left. For example ["a","b","a"] becomes ["a","b"] with the default label "2 selected". An
    // empty array still sets ids, to an empty list, which differs from leaving ids out.
    if (!ids.isUndefined() && !ids.isNull()) {
        if (!ids.isArray())
            throw invalid(QStringLiteral("ids must be a list of %1 ids.").arg(noun(kind, 1)));
        QStringList list;
        QSet<QString> seen;
        for (const QJsonValue &v : ids.toArray()) {
            if (!v.isString() || v.toString().isEmpty())
                throw invalid(QStringLiteral("ids must be a list of %1 ids.").arg(noun(kind, 1)));
            if (!seen.contains(v.toString())) {
                seen.insert(v.toString());
                list.append(v.toString());
            }
        }
        if (list.size() > 10000)
            throw invalid(QStringLiteral("Select at most 10000 items at a time."));
        s.items.ids = list;
    }
    s.items.fromUtc = bodyTime(body, QStringLiteral("fromUtc"), false);
    s.items.toUtc = bodyTime(body, QStringLiteral("toUtc"), false);
    // Both bounds or neither, and strictly ordered: fromUtc equal to toUtc is rejected here,
    // although the screenshots listing accepts it.
    if (s.items.fromUtc.isValid() != s.items.toUtc.isValid())
        throw invalid(QStringLiteral("Give both fromUtc and toUtc, or neither."));
    if (s.items.fromUtc.isValid() && s.items.fromUtc >= s.items.toUtc)
        throw invalid(QStringLiteral("fromUtc must be before toUtc."));
    // ids and a time range exclude each other. With neither, the selection is everything of the
    // workstation of this kind.
    if (s.items.ids && s.items.fromUtc.isValid())
        throw invalid(QStringLiteral("Give either ids or a time range, not both."));
    // A caller's label is trimmed and cut to 200 characters. Without one, the label is "3
    // selected" for ids or "all recordings for <employee name>" for the whole workstation.
    s.scopeLabel = jsonString(body, QStringLiteral("scope")).trimmed().left(200);
    if (s.scopeLabel.isEmpty()) {
        s.scopeLabel =
            s.items.ids
                ? QStringLiteral("%1 selected").arg(s.items.ids->size())
                : QStringLiteral("all %1 for %2").arg(noun(kind, 2), s.machine.employeeName);
    }
    return s;
}

QHttpServerResponse recordingsPage(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine vm = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    const Paging paging = pagingOf(r.query(), 100, 500);
    const MediaPage page =
        MediaItemStore(ctx.db).page(recordingKind, vm.id, paging.page, paging.pageSize);
    QJsonArray items;
    // The set keeps each playable duration once, so clips of 30, 30 and 60 seconds prepare only
    // the 30- and 60-second pictures. Clips that media::playable rejects are listed but not
    // prepared.
    QSet<int> lengths;
    for (const MediaItem &m : page.items) {
        items.append(m.toRecordingJson());
        if (media::playable(m.fileExtension, m.durationSeconds))
            lengths.insert(m.durationSeconds);
    }
    // A listed clip is likely to be played: have its picture ready.
    for (int seconds : std::as_const(lengths))
        media::clips::prepare(seconds);
    // Counts are written as doubles because JSON numbers in QJsonObject are doubles.
    return http::json(QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("totalCount"), double(page.totalCount)}});
}

std::optional<MediaItem> recordingInScope(SimContext &ctx, const ApiRequest &r)
{
    // A recording on a workstation the caller cannot see answers the same 404 as one that does not
    // exist, so its existence is not revealed. Any ApiFailure from the scope check is swallowed
    // for that reason. The optional this returns is always engaged; every other path throws.
    const auto item = MediaItemStore(ctx.db).byItemId(recordingKind, r.param(QStringLiteral("id")));
    if (item) {
        try {
            machineInScopeById(ctx.db, r, item->virtualMachineId);
            return item;
        } catch (const ApiFailure &) {
        }
    }
    throw ApiFailure(Status::NotFound, QStringLiteral("Recording not found."),
                     QStringLiteral("recording_not_found"));
}

QHttpServerResponse recordingContent(SimContext &ctx, ApiRequest &r)
{
    const auto item = recordingInScope(ctx, r);
    // An item with no file extension is served as mp4.
    return QHttpServerResponse(media::mimeType(item->fileExtension.isEmpty() ? QStringLiteral("mp4")
                                                                             : item->fileExtension),
                               item->bytes());
}

QHttpServerResponse deleteRecording(SimContext &ctx, ApiRequest &r)
{
    const auto item = recordingInScope(ctx, r);
    // The recording is found by its id alone, so the 404 for a missing or out-of-scope item comes
    // before the 403 for a missing capability.
    requireDeleteCapability(ctx, r, recordingKind);
    // remove answers the bytes it freed, which go into the audit text rather than any size read
    // beforehand.
    const qint64 bytes = MediaItemStore(ctx.db).remove({item->seq});
    recordDeletion(
        ctx, QStringLiteral("RecordingDeleted"), r.requireAdmin().administrator.id,
        item->virtualMachineId, r.sourceAddress(), audit::success,
        QStringLiteral("Recording from %1: %2 bytes").arg(isoUtc(item->capturedUtc)).arg(bytes));
    return http::noContent();
}

QHttpServerResponse screenshotsPage(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine vm = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    const QUrlQuery query = r.query();
    const Paging paging = pagingOf(query, 100, 500);
    // Either bound may be given alone. Only from after to is rejected, so a zero-length range from
    // == to is accepted here.
    const QDateTime from = queryTime(query, QStringLiteral("fromUtc"));
    const QDateTime to = queryTime(query, QStringLiteral("toUtc"));
    if (from.isValid() && to.isValid() && from > to)
        throw invalid(QStringLiteral("fromUtc must not be after toUtc."));
    const MediaPage page =
        MediaItemStore(ctx.db).page(screenshotKind, vm.id, paging.page, paging.pageSize, from, to);
    QJsonArray items;
    for (const MediaItem &m : page.items)
        items.append(m.toScreenshotJson());
    return http::json(QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("totalCount"), double(page.totalCount)}});
}

QHttpServerResponse screenshotDays(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine vm = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    // A missing offset means UTC days. The value must be a whole number of minutes within ±840
    // (±14 hours), so "abc" or "900" answers 400. The store groups screenshots by date after
    // shifting by this offset.
    const QString text = r.query().queryItemValue(QStringLiteral("utcOffsetMinutes"));
    int offset = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        offset = text.toInt(&ok);
        if (!ok || offset < -840 || offset > 840)
            throw invalid(
                QStringLiteral("utcOffsetMinutes must be a whole number from -840 to 840."));
    }
    QJsonArray days;
    for (const MediaDayCount &d : MediaItemStore(ctx.db).screenshotDays(vm.id, offset))
        days.append(QJsonObject{{QStringLiteral("date"), d.date},
                                {QStringLiteral("count"), double(d.count)}});
    return http::json(days);
}

QHttpServerResponse screenshotImage(SimContext &ctx, ApiRequest &r)
{
    // A reference names a stored picture; it is looked up, never used as a path.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"));
    // A reference that fails the pattern never reaches the store and falls through to the same 404
    // as an unknown one.
    const QString ref = r.param(QStringLiteral("screenshotRef"));
    const auto item =
        safe.match(ref).hasMatch() ? MediaItemStore(ctx.db).byScreenshotRef(ref) : std::nullopt;
    if (item) {
        try {
            machineInScopeById(ctx.db, r, item->virtualMachineId);
            // A screenshot without an extension is served as png. As with recordings, a picture on
            // a workstation outside the caller's scope answers the 404 below.
            return QHttpServerResponse(media::mimeType(item->fileExtension.isEmpty()
                                                           ? QStringLiteral("png")
                                                           : item->fileExtension),
                                       item->bytes());
        } catch (const ApiFailure &) {
        }
    }
    throw ApiFailure(Status::NotFound, QStringLiteral("Screenshot not found."),
                     QStringLiteral("screenshot_not_found"));
}

QHttpServerResponse deleteScreenshot(SimContext &ctx, ApiRequest &r)
{
    // Unlike recordings, a screenshot is addressed through its workstation. The item must belong
    // to the vmId in the path, and a mismatch answers the same 404 as a missing id.
    const FleetMachine vm = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    MediaItemStore store(ctx.db);
    const auto item = store.byItemId(screenshotKind, r.param(QStringLiteral("id")));
    if (!item || item->virtualMachineId != vm.id)
        throw ApiFailure(Status::NotFound, QStringLiteral("Screenshot not found."),
                         QStringLiteral("screenshot_not_found"));
    requireDeleteCapability(ctx, r, screenshotKind);
    const qint64 bytes = store.remove({item->seq});
    recordDeletion(
        ctx, QStringLiteral("ScreenshotDeleted"), r.requireAdmin().administrator.id, vm.id,
        r.sourceAddress(), audit::success,
        QStringLiteral("1 screenshot from %1: %2 bytes").arg(isoUtc(item->capturedUtc)).arg(bytes));
    return http::noContent();
}

QHttpServerResponse deletePreview(SimContext &ctx, ApiRequest &r, const QString &kind)
{
    // The preview and the deletion share selectionOf, so both parse and validate the body the same
    // way.
    const QJsonObject body = r.jsonBody();
    Selection s = selectionOf(ctx, r, body, kind);
    requireDeleteCapability(ctx, r, kind);
    // The preview fixes its instant as uploadedUpTo. The client sends it back as asOfUtc with the
    // count it saw, so items uploaded after the preview do not alter the confirmed selection.
    const QDateTime asOf = ctx.clock.now();
    s.items.uploadedUpTo = asOf;
    const MediaSelectionSize size = MediaItemStore(ctx.db).select(s.items);
    return http::json(QJsonObject{{QStringLiteral("count"), double(size.seqs.size())},
                                  {QStringLiteral("bytes"), double(size.bytes)},
                                  {QStringLiteral("bytesEstimated"), false},
                                  {QStringLiteral("asOfUtc"), isoUtc(asOf)}});
}

QHttpServerResponse bulkDelete(SimContext &ctx, MediaArea &area, ApiRequest &r, const QString &kind)
{
    const QJsonObject body = r.jsonBody();
    Selection s = selectionOf(ctx, r, body, kind);
    requireDeleteCapability(ctx, r, kind);
    // asOfUtc is required here. Re-applying the preview's cutoff keeps later uploads out of both
    // the count comparison and the deletion.
    s.items.uploadedUpTo = bodyTime(body, QStringLiteral("asOfUtc"), true);
    const QJsonValue expectedValue = body.value(QStringLiteral("expectedCount"));
    const double expected = expectedValue.toDouble(-1);
    if (!expectedValue.isDouble() || expected < 0 || expected != std::floor(expected))
        throw invalid(QStringLiteral("expectedCount must be a whole number from 0."));

    MediaItemStore store(ctx.db);
    const MediaSelectionSize size = store.select(s.items);
    const qint64 count = size.seqs.size();
    // If the current count differs from the confirmed one, nothing is deleted. The 409 carries the
    // new count so the client can show it and ask again.
    if (count != qint64(expected)) {
        QJsonObject conflict{
            {QStringLiteral("count"), double(count)},
            {QStringLiteral("message"),
             QStringLiteral("The selection changed. Review it and confirm again.")},
            {QStringLiteral("code"), QStringLiteral("selection_changed")}};
        return http::json(conflict, Status::Conflict);
    }
    // Reached only when both counts are 0. No audit event is written for an empty deletion.
    if (count == 0)
        return http::json(
            QJsonObject{{QStringLiteral("outcome"), QStringLiteral("NothingToDelete")}});

    const QString actor = r.requireAdmin().administrator.id;
    // The limit is exclusive: 200 items are deleted at once, while 201 become a job. The job
    // records the workstation's organisation, which readJob and pending use to decide who sees it,
    // and the seqs chosen now, so later uploads are not swept up.
    if (count > immediateDeletionLimit) {
        DeletionJob job;
        job.organizationId = s.machine.organizationId;
        job.kind = kind;
        job.virtualMachineId = s.machine.id;
        job.scopeLabel = s.scopeLabel;
        job.actorId = actor;
        job.sourceAddress = r.sourceAddress();
        job.remaining = size.seqs;
        job.totalItems = count;
        job.totalBytes = size.bytes;
        const QString id = area.jobs.queue(ctx, area.faults, job);
        recordDeletion(ctx, QStringLiteral("DataDeletionJobQueued"), actor, s.machine.id,
                       r.sourceAddress(), audit::success,
                       QStringLiteral("%1: %2 %3 (background job %4)")
                           .arg(s.scopeLabel)
                           .arg(count)
                           .arg(noun(kind, count))
                           .arg(id));
        return http::json(QJsonObject{{QStringLiteral("outcome"), QStringLiteral("Queued")},
                                      {QStringLiteral("jobId"), id}});
    }
    // The response reports the bytes remove actually freed, not the size estimated by select.
    const qint64 bytes = store.remove(size.seqs);
    recordDeletion(ctx, bulkEventType(kind), actor, s.machine.id, r.sourceAddress(), audit::success,
                   QStringLiteral("%1: %2 %3, %4 bytes")
                       .arg(s.scopeLabel)
                       .arg(count)
                       .arg(noun(kind, count))
                       .arg(bytes));
    return http::json(QJsonObject{{QStringLiteral("outcome"), QStringLiteral("Deleted")},
                                  {QStringLiteral("count"), double(count)},
                                  {QStringLiteral("bytes"), double(bytes)}});
}

QHttpServerResponse readJob(MediaArea &area, ApiRequest &r)
{
    // A job of another organisation answers the same 404 as an unknown id. An administrator with
    // no organisation sees every job.
    const DeletionJob *job = area.jobs.find(r.param(QStringLiteral("jobId")));
    const QString organization = organizationOf(r);
    if (!job || (!organization.isEmpty() && job->organizationId != organization))
        throw ApiFailure(Status::NotFound, QStringLiteral("Deletion job not found."),
                         QStringLiteral("job_not_found"));
    return http::json(job->toJson());
}

} // namespace

QJsonObject DeletionJob::toJson() const
{
    // error is written as JSON null when empty. The remaining seqs and the actor stay internal.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("status"), status},
            {QStringLiteral("processedItems"), double(processedItems)},
            {QStringLiteral("totalItems"), double(totalItems)},
            {QStringLiteral("bytesFreed"), double(bytesFreed)},
            {QStringLiteral("scopeLabel"), scopeLabel},
            {QStringLiteral("error"), error.isEmpty() ? QJsonValue() : QJsonValue(error)}};
}

DeletionJobs::DeletionJobs() = default;
DeletionJobs::~DeletionJobs() = default;

// The context and faults are remembered for step, which runs later on the timer, so both must
// outlive every queued job. Any id or status the caller set is replaced by a fresh UUID and
// "Queued".
QString DeletionJobs::queue(SimContext &ctx, MediaFaults &faults, DeletionJob job)
{
    m_ctx = &ctx;
    m_faults = &faults;
    job.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    job.status = QStringLiteral("Queued");
    m_jobs.insert(job.id, job);
    // QHash has no order, so m_order keeps arrival order for step to pick the oldest job.
    m_order.append(job.id);
    // The timer is created and connected once. The interval is reapplied on each queue, so a
    // changed intervalMs takes effect at the next queue, and a timer stopped by step is restarted
    // here.
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { step(); });
    }
    m_timer->setInterval(intervalMs);
    if (!m_timer->isActive())
        m_timer->start();
    return job.id;
}

const DeletionJob *DeletionJobs::find(const QString &id) const
{
    const auto it = m_jobs.constFind(id);
    return it == m_jobs.constEnd() ? nullptr : &*it;
}

// Finished jobs are skipped. Bytes left are totalBytes minus bytesFreed, floored at 0: 1000 queued
// and 400 freed leaves 600. The floor covers remove reporting more than was estimated.
QPair<qint64, qint64> DeletionJobs::pending(const QString &organizationId) const
{
    qint64 items = 0;
    qint64 bytes = 0;
    for (const DeletionJob &job : m_jobs) {
        if (job.finished() || (!organizationId.isEmpty() && job.organizationId != organizationId))
            continue;
        items += job.remaining.size();
        bytes += qMax<qint64>(0, job.totalBytes - job.bytesFreed);
    }
    return {items, bytes};
}

void DeletionJobs::step()
{
    // Only the first unfinished job in queue order advances on each tick, so jobs run one after
    // another, oldest first. Every id in m_order was inserted into m_jobs by queue, so operator[]
    // finds an existing job here.
    DeletionJob *job = nullptr;
    for (const QString &id : std::as_const(m_order)) {
        DeletionJob &candidate = m_jobs[id];
        if (!candidate.finished()) {
            job = &candidate;
            break;
        }
    }
    // With nothing left to do the timer stops, and queue starts it again.
    if (!job) {
        m_timer->stop();
        return;
    }
    // A job is marked Running on its first step and stays so until it completes or fails.
    job->status = QStringLiteral("Running");
    QString result;
    // The fault is checked before each batch against items already processed. It fires once and
    // then resets to -1. With 60 and a batch size of 50, batches at 0 and 50 run, and the step at
    // 100 fails. Clearing remaining makes the job finished and drops it from pending, while items
    // already removed stay removed.
    if (m_faults->failJobAfterItems >= 0 && job->processedItems >= m_faults->failJobAfterItems) {
        m_faults->failJobAfterItems = -1;
        job->status = QStringLiteral("Failed");
        job->error = QStringLiteral("the storage service stopped answering");
        job->remaining.clear();
        result = audit::failed;
    } else {
        // Up to batchSize seqs are taken from the front. A 201-item job with batches of 50 runs
        // 50, 50, 50, 50, then 1, and completes on its fifth step.
        const QList<qint64> batch = job->remaining.mid(0, batchSize);
        job->remaining.remove(0, batch.size());
        job->bytesFreed += MediaItemStore(m_ctx->db).remove(batch);
        job->processedItems += batch.size();
        if (job->remaining.isEmpty()) {
            job->status = QStringLiteral("Completed");
            result = audit::success;
        }
    }
    // Audit events are written only when a job ends, not per batch. There are two events with the
    // same metadata, for example "label: 100 of 201 recordings, N bytes (background job id):
    // error". One records the deletion under the kind's bulk type and one records the job's own
    // completion or failure.
    if (!result.isEmpty()) {
        QString metadata = QStringLiteral("%1: %2 of %3 %4, %5 bytes (background job %6)")
                               .arg(job->scopeLabel)
                               .arg(job->processedItems)
                               .arg(job->totalItems)
                               .arg(noun(job->kind, job->totalItems))
                               .arg(job->bytesFreed)
                               .arg(job->id);
        if (!job->error.isEmpty())
            metadata += QStringLiteral(": ") + job->error;
        recordDeletion(*m_ctx, bulkEventType(job->kind), job->actorId, job->virtualMachineId,
                       job->sourceAddress, result, metadata);
        // The job's own end, beside the deletion it made.
        recordDeletion(*m_ctx,
                       result == audit::success ? QStringLiteral("DataDeletionJobCompleted")
                                                : QStringLiteral("DataDeletionJobFailed"),
                       job->actorId, job->virtualMachineId, job->sourceAddress, result, metadata);
    }
}

// Every route requires an administrator. The handlers capture ctx and area by reference, so both
// must outlive the router. Recordings are addressed by id alone, screenshots through their
// workstation, and job status lives under the data-retention path.
void installMediaBrowserApi(Router &router, SimContext &ctx, MediaArea &area)
{
    router.add(Method::Get, QStringLiteral("/api/vms/{vmId}/recordings/page"),
               Access::Administrator, [&ctx](ApiRequest &r) { return recordingsPage(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/recordings/{id}/content"), Access::Administrator,
               [&ctx](ApiRequest &r) { return recordingContent(ctx, r); });
    router.add(Method::Delete, QStringLiteral("/api/recordings/{id}"), Access::Administrator,
               [&ctx](ApiRequest &r) { return deleteRecording(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/recordings/delete-preview"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return deletePreview(ctx, r, recordingKind); });
    router.add(Method::Post, QStringLiteral("/api/recordings/bulk-delete"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return bulkDelete(ctx, area, r, recordingKind); });
    router.add(Method::Get, QStringLiteral("/api/vms/{vmId}/screenshots/page"),
               Access::Administrator, [&ctx](ApiRequest &r) { return screenshotsPage(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/vms/{vmId}/screenshots/days"),
               Access::Administrator, [&ctx](ApiRequest &r) { return screenshotDays(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/activity/screenshots/{screenshotRef}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return screenshotImage(ctx, r); });
    router.add(Method::Delete, QStringLiteral("/api/vms/{vmId}/screenshots/{id}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return deleteScreenshot(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/screenshots/delete-preview"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return deletePreview(ctx, r, screenshotKind); });
    router.add(Method::Post, QStringLiteral("/api/screenshots/bulk-delete"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return bulkDelete(ctx, area, r, screenshotKind); });
    router.add(Method::Get, QStringLiteral("/api/data-retention/jobs/{jobId}"),
               Access::Administrator, [&area](ApiRequest &r) { return readJob(area, r); });
}

} // namespace sim

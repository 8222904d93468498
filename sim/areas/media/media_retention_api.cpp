// Retention: the overview the browsers' chips and the settings page read, the change of a
// kind's policy (with the confirmation the service asks for when the change would delete stored
// items at once), the sweep on the service's clock and the queue of stored files to remove.
// With --test-hooks, /api/test-hooks/media/retention-sweep runs the sweep at once.

#include "areas/media/media_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/media/media_items.h"
#include "areas/media/media_retention.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QTimer>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

const QString recordingKind = QStringLiteral("Recording");
const QString screenshotKind = QStringLiteral("Screenshot");

// Every validation error here shares the 400 status and the "validation_failed" code.
ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// The caller's policy scope: the organisation, '' for an administrator tied to none.
QString scopeOf(const ApiRequest &r)
{
    // A null organisation id becomes '', the service default's scope, matching how media_retention
    // stores it.
    const QString organization = r.requireAdmin().administrator.organizationId;
    return organization.isNull() ? QStringLiteral("") : organization;
}

// This matches retention's noun: anything that is not a recording gets the screenshot words.
QString plural(const QString &kind, qint64 n)
{
    if (kind == recordingKind)
        return n == 1 ? QStringLiteral("recording") : QStringLiteral("recordings");
    return n == 1 ? QStringLiteral("screenshot") : QStringLiteral("screenshots");
}

// For example, describe(true, 48) gives "on, 48 hours"; any disabled policy gives "off" whatever
// its hours.
QString describe(bool enabled, int hours)
{
    return enabled ? QStringLiteral("on, %1 hours").arg(hours) : QStringLiteral("off");
}

QJsonObject policyJson(const retention::Policy &p)
{
    QJsonObject o{{QStringLiteral("enabled"), p.enabled},
                  {QStringLiteral("hours"), p.hours},
                  {QStringLiteral("isDefault"), p.isDefault}};
    // The built-in off policy has no updatedUtc, so the member is omitted for a scope that has no
    // stored row.
    if (p.updatedUtc.isValid())
        o.insert(QStringLiteral("updatedUtc"), isoUtc(p.updatedUtc));
    return o;
}

QJsonObject storageJson(const MediaStorage &s)
{
    // JSON numbers are doubles, so the 64-bit counts are converted explicitly; every count field
    // below does the same.
    return {{QStringLiteral("count"), double(s.count)}, {QStringLiteral("bytes"), double(s.bytes)}};
}

QHttpServerResponse overview(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    const QString scope = scopeOf(r);
    MediaItemStore store(ctx.db);
    // The policies shown are the effective ones, so an organisation without its own row sees the
    // default, marked isDefault.
    QJsonObject body{
        {QStringLiteral("recordings"),
         policyJson(retention::effective(ctx.db, scope, recordingKind))},
        {QStringLiteral("screenshots"),
         policyJson(retention::effective(ctx.db, scope, screenshotKind))},
        {QStringLiteral("recordingStorage"), storageJson(store.storage(recordingKind, scope))},
        {QStringLiteral("screenshotStorage"), storageJson(store.storage(screenshotKind, scope))},
        {QStringLiteral("sweepIntervalMinutes"), area.sweepIntervalMinutes},
    };
    for (const auto &[kind, key] : {std::pair{recordingKind, "lastRecordingsRun"},
                                    std::pair{screenshotKind, "lastScreenshotsRun"}}) {
        // A lastRecordingsRun or lastScreenshotsRun key is present only after a sweep has recorded
        // a run for this scope.
        if (const auto run = retention::lastRun(ctx.db, scope, kind))
            body.insert(QLatin1String(key),
                        QJsonObject{{QStringLiteral("utc"), isoUtc(run->utc)},
                                    {QStringLiteral("removed"), double(run->removed)},
                                    {QStringLiteral("bytes"), double(run->bytes)}});
    }
    // Files still owed: those of unfinished deletion jobs and the swept items' stored files.
    const auto jobs = area.jobs.pending(scope);
    const retention::StorageQueue queue = retention::storageQueue(ctx.db, scope);
    body.insert(QStringLiteral("pendingStorageDeletions"), double(jobs.first + queue.pending));
    body.insert(QStringLiteral("pendingStorageBytes"), double(jobs.second + queue.pendingBytes));
    // Only the retention queue reports failures; the deletion jobs add to the pending totals only.
    body.insert(QStringLiteral("failingStorageDeletions"), double(queue.failing));
    return http::json(body);
}

bool boolMember(const QJsonObject &body, const QString &key, bool required)
{
    const QJsonValue value = body.value(key);
    // An optional member that is absent or null reads as false. A required one that is absent is
    // undefined, not a bool, so it is rejected like a wrong type.
    if (!required && (value.isUndefined() || value.isNull()))
        return false;
    if (!value.isBool())
        throw invalid(QStringLiteral("%1 must be true or false.").arg(key));
    return value.toBool();
}

// PUT /api/data-retention/{kind} {"enabled", "hours", "confirmImmediateDeletion"}
QHttpServerResponse changePolicy(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    // An unknown kind gets a 404 before any permission check.
    const QString kind = retention::kindOfPath(r.param(QStringLiteral("kind")));
    if (kind.isNull())
        throw ApiFailure(Status::NotFound,
                         QStringLiteral("There is no retention policy of that kind: use "
                                        "recordings or screenshots."),
                         QStringLiteral("retention_kind_not_found"));
    const Administrator &self = r.requireAdmin().administrator;
    // A super administrator passes without the ManageDataRetention capability.
    if (self.role != roles::superAdministrator &&
        !AdminAccessStore(ctx.db).capabilities(self.id).contains(
            QLatin1String("ManageDataRetention")))
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Your access does not include managing data retention."),
                         QStringLiteral("capability_required"));

    const QJsonObject body = r.jsonBody();
    const bool enabled = boolMember(body, QStringLiteral("enabled"), true);
    const QJsonValue hoursValue = body.value(QStringLiteral("hours"));
    // toInteger answers the fallback for a number with a fraction or beyond 64 bits.
    const qint64 hours = hoursValue.isDouble() ? hoursValue.toInteger(0) : 0;
    // A missing or non-number hours becomes 0, which fails the range, so hours is effectively
    // required. For example, 1.5 gives 0 and is rejected.
    if (hours < retention::minHours || hours > retention::maxHours)
        throw invalid(QStringLiteral("hours must be a whole number from %1 to %2.")
                          .arg(retention::minHours)
                          .arg(retention::maxHours));
    const bool confirmed = boolMember(body, QStringLiteral("confirmImmediateDeletion"), false);

    const QString scope = scopeOf(r);
    const QDateTime now = ctx.clock.now();
    // The impact is computed with the proposed policy through the same eligible selection the
    // sweep uses. A policy switched off always yields zero items and needs no confirmation.
    retention::Policy next;
    next.enabled = enabled;
    next.hours = int(hours);
    next.isDefault = false;
    const retention::Eligible impact =
        retention::eligible(ctx.db, area.vmRetentionHours, scope, kind, next, now);
    const qint64 count = impact.items.size();
    // Example: three saved recordings older than 24 hours without confirmImmediateDeletion give a
    // 409 "3 recordings already older than 24 hours…" and nothing is stored. With confirmation, or
    // with nothing eligible, the policy is saved.
    if (count > 0 && !confirmed) {
        return http::json(
            QJsonObject{
                {QStringLiteral("message"),
                 QStringLiteral("%1 %2 already older than %3 hours will be permanently deleted "
                                "by the next cleanup. Confirm to save this policy.")
                     .arg(count)
                     .arg(plural(kind, count))
                     .arg(hours)},
                {QStringLiteral("code"), QStringLiteral("retention_confirmation_required")},
                {QStringLiteral("impact"),
                 QJsonObject{{QStringLiteral("eligibleCount"), double(count)},
                             {QStringLiteral("eligibleBytes"), double(impact.bytes)},
                             {QStringLiteral("bytesEstimated"), false}}}},
            Status::Conflict);
    }

    // This is read before store, so the audit text shows the previous effective policy, including
    // a fallback to the default.
    const retention::Policy before = retention::effective(ctx.db, scope, kind);
    retention::store(ctx.db, scope, kind, enabled, int(hours), now);
    QString metadata =
        QStringLiteral("%1 retention: %2 (was %3%4)")
            .arg(kind == recordingKind ? QStringLiteral("Recording") : QStringLiteral("Screenshot"),
                 describe(enabled, int(hours)), describe(before.enabled, before.hours),
                 before.isDefault ? QStringLiteral(", the default") : QStringLiteral(""));
    if (count > 0)
        metadata += QStringLiteral("; confirmed the deletion of %1 %2 (%3 bytes) by the next "
                                   "cleanup")
                        .arg(count)
                        .arg(plural(kind, count))
                        .arg(impact.bytes);
    AuditEvent event;
    event.utcTimestamp = now;
    event.eventType = QStringLiteral("DataRetentionPolicyChanged");
    event.actorId = self.id;
    event.sourceAddress = r.sourceAddress();
    event.result = audit::success;
    event.metadata = metadata;
    AuditEventStore(ctx.db).insert(event);
    // The answer is read back after storing, so it reports isDefault false and the new updatedUtc.
    return http::json(policyJson(retention::effective(ctx.db, scope, kind)));
}

// Test only: {"sweep": true (default) | false} runs the sweep now, then the stored-file
// removals that are due.
QHttpServerResponse sweepNow(SimContext &ctx, MediaArea &area, ApiRequest &r)
{
    const QJsonObject body = r.jsonBody();
    retention::SweepResult swept;
    // A missing "sweep" means true. Storage deletions run either way, and the queue totals cover
    // every scope because '' is passed.
    if (body.value(QStringLiteral("sweep")).toBool(true))
        swept = area.runRetentionSweep();
    const retention::StorageResult storage = area.runStorageDeletions();
    const retention::StorageQueue queue = retention::storageQueue(ctx.db, QStringLiteral(""));
    return http::json(QJsonObject{
        {QStringLiteral("recordingsRemoved"), double(swept.recordingsRemoved)},
        {QStringLiteral("recordingBytes"), double(swept.recordingBytes)},
        {QStringLiteral("screenshotsRemoved"), double(swept.screenshotsRemoved)},
        {QStringLiteral("screenshotBytes"), double(swept.screenshotBytes)},
        {QStringLiteral("storageDeleted"), double(storage.deleted)},
        {QStringLiteral("storageFailed"), double(storage.failed)},
        {QStringLiteral("pendingStorageDeletions"), double(queue.pending)},
        {QStringLiteral("failingStorageDeletions"), double(queue.failing)},
    });
}

} // namespace

MediaArea::MediaArea() = default;
MediaArea::~MediaArea() = default;

// Both routes need an administrator; changePolicy additionally checks the capability.
void installRetentionApi(Router &router, SimContext &ctx, MediaArea &area)
{
    router.add(Method::Get, QStringLiteral("/api/data-retention"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return overview(ctx, area, r); });
    router.add(Method::Put, QStringLiteral("/api/data-retention/{kind}"), Access::Administrator,
               [&ctx, &area](ApiRequest &r) { return changePolicy(ctx, area, r); });
}

void installRetentionTestHooks(Router &router, SimContext &ctx, MediaArea &area)
{
    router.add(Method::Post, area.testHookPath(QStringLiteral("retention-sweep")), Access::Public,
               [&ctx, &area](ApiRequest &r) { return sweepNow(ctx, area, r); });
}

void MediaArea::start(SimContext &ctx)
{
    // retentionTick and the run methods dereference m_ctx, so start must come before them.
    m_ctx = &ctx;
    // The first scheduled sweep comes one interval after start, not immediately.
    m_nextSweepUtc = ctx.clock.now().addSecs(qint64(sweepIntervalMinutes) * 60);
    m_retentionTimer = std::make_unique<QTimer>();
    QObject::connect(m_retentionTimer.get(), &QTimer::timeout, [this] { retentionTick(); });
    m_retentionTimer->start(m_retentionTickMs);
}

void MediaArea::setRetentionTickMs(int ms)
{
    // Before start this only stores the period for start to use; afterwards the running timer is
    // restarted with it.
    m_retentionTickMs = ms;
    if (m_retentionTimer)
        m_retentionTimer->start(ms);
}

void MediaArea::retentionTick()
{
    // A failure (a busy or broken data file) waits for the next tick; nothing is half done,
    // since each scope's removal is one transaction.
    try {
        // The sweep waits for the service clock to reach m_nextSweepUtc, while due storage
        // deletions are processed on every tick.
        if (m_ctx->clock.now() >= m_nextSweepUtc)
            runRetentionSweep();
        runStorageDeletions();
    } catch (const std::exception &error) {
        // If the sweep throws, m_nextSweepUtc is not advanced, so the next tick tries the sweep
        // again.
        qCWarning(lcSim) << "retention sweep failed:" << error.what();
    }
}

retention::SweepResult MediaArea::runRetentionSweep()
{
    const retention::SweepResult result = retention::sweep(*m_ctx, vmRetentionHours);
    // The next sweep is counted from the clock after this one finishes, including a sweep run from
    // the test hook.
    m_nextSweepUtc = m_ctx->clock.now().addSecs(qint64(sweepIntervalMinutes) * 60);
    return result;
}

retention::StorageResult MediaArea::runStorageDeletions()
{
    // faults is passed by reference, so the failures used up here stay used up on later ticks.
    return retention::processStorageQueue(*m_ctx, faults, storageRetry);
}

} // namespace sim

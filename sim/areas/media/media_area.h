#pragma once

#include "areas/media/media_retention.h"
#include "core/area.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace sim {

// Faults of the media archive endpoints, switched on by tests (/api/test-hooks/media/faults,
// or directly by in-process tests).
struct MediaFaults
{
    int truncateDownloads = 0; // the next N downloads answer fewer bytes than listed
    int extendDownloads = 0;   // the next N downloads answer more bytes than listed
    QString failCall;          // "pending", "download", "receipts", "status" or "clear"
    int failCount = 0;         // how many calls of failCall answer 500
    int refuseReceipts = 0;    // the next N receipt items are refused
    int slowDownloadMs = 0;    // every download waits this long first
    // The next background deletion job fails once it has deleted at least this many items
    // (-1: none fails).
    int failJobAfterItems = -1;
    // The next N attempts to remove a swept item's stored file fail (and are retried).
    int failStorageDeletions = 0;
};

// A bulk deletion too large to do at once, run by the area's timer in batches.
struct DeletionJob
{
    QString id;
    QString organizationId; // of the workstation; who may read the job
    QString kind;           // "Recording" or "Screenshot"
    QString virtualMachineId;
    QString scopeLabel;
    QString actorId;
    QString sourceAddress;
    QList<qint64> remaining; // seqs still to delete
    qint64 totalItems = 0;
    qint64 processedItems = 0;
    qint64 totalBytes = 0; // of the selection when it was queued
    qint64 bytesFreed = 0;
    QString status = QStringLiteral("Queued"); // Queued, Running, Completed, Failed
    QString error;

    QJsonObject toJson() const;
    bool finished() const
    {
        return status == QLatin1String("Completed") || status == QLatin1String("Failed");
    }
};

// The background deletion jobs of this run of the service (they are not kept in the data
// file): every `intervalMs` the oldest unfinished job deletes up to `batchSize` items.
class DeletionJobs
{
public:
    DeletionJobs();
    ~DeletionJobs();

    int batchSize = 50;
    int intervalMs = 250;

    // Queues the job and starts the timer; answers its id.
    QString queue(SimContext &ctx, MediaFaults &faults, DeletionJob job);
    const DeletionJob *find(const QString &id) const;
    // Items and bytes still to delete by the unfinished jobs of an organisation ('' = all).
    QPair<qint64, qint64> pending(const QString &organizationId) const;

private:
    void step();

    SimContext *m_ctx = nullptr;
    MediaFaults *m_faults = nullptr;
    std::unique_ptr<QTimer> m_timer;
    QHash<QString, DeletionJob> m_jobs;
    QStringList m_order;
};

// What the media archive endpoints were asked, for tests to look at.
struct MediaJournal
{
    QStringList calls;         // "pending", "download", "receipts", "status", "clear"
    QList<int> receiptBatches; // items per receipt request, in order
};

// Recordings and screenshots of the workstations: what waits for an administrator's computer
// (the pending list, the bytes, receipts, status and clearing one workstation's saved files),
// the recordings and screenshots browsers with their two-phase deletions and background jobs,
// the retention policies with their sweep and the queue of stored files to remove.
class MediaArea : public Area
{
public:
    MediaArea();
    ~MediaArea() override;

    QString name() const override { return QStringLiteral("media"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
    void start(SimContext &ctx) override;
    void stop() override;

    MediaFaults faults;
    MediaJournal journal;
    DeletionJobs jobs;

    // A workstation's own retention period in hours (empty, or no answer: the policy's).
    std::function<std::optional<qint64>(const QString &vmId)> vmRetentionHours;
    // The retention sweep runs every sweepIntervalMinutes of the service's clock (SimClock);
    // every few seconds of real time (20 s; tests shorten it) the area's timer looks whether
    // it is due, and removes the stored files whose attempt is due.
    int sweepIntervalMinutes = 15;
    void setRetentionTickMs(int ms);
    retention::StorageRetry storageRetry;

    // Runs the sweep now (and counts the next interval from now).
    retention::SweepResult runRetentionSweep();
    // Removes the queued stored files whose attempt is due now.
    retention::StorageResult runStorageDeletions();

private:
    void retentionTick();

    SimContext *m_ctx = nullptr;
    int m_retentionTickMs = 20000;
    std::unique_ptr<QTimer> m_retentionTimer;
    QDateTime m_nextSweepUtc;
};

void installMediaBrowserApi(Router &router, SimContext &ctx, MediaArea &area);
void installRetentionApi(Router &router, SimContext &ctx, MediaArea &area);
void installRetentionTestHooks(Router &router, SimContext &ctx, MediaArea &area);

struct MediaItem;
namespace media {
// Gives a screenshot the activity it was taken in: one of a list of realistic applications,
// windows, addresses and categories, chosen by `index` and flavoured by the department.
void applyActivity(MediaItem &item, int index, const QString &department);
} // namespace media

} // namespace sim

#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace sim {

class Database;
struct MediaFaults;
struct SimContext;

// Automatic deletion of old recordings and screenshots.
//
// A policy belongs to a scope: an organisation, or '' — the service's default, set by the
// administrators tied to no organisation. A workstation follows its organisation's policy of a
// kind when the organisation stored one, else the service's default (a workstation of no
// organisation always follows the default); without any stored policy deletion is off.
// A workstation's own retention period (vmRetentionHours) replaces the policy's period for that
// workstation; whether anything is deleted still follows the policy's switch.
//
// Only media already saved to an administrator's computer (receipted) are ever removed, and
// only once they are older than the period by their capture time: what has not been saved is
// the only copy of that evidence and stays, whatever its age.
namespace retention {

// Per-workstation retention in hours (unset, or an empty answer: the policy's period).
using VmHours = std::function<std::optional<qint64>(const QString &vmId)>;

inline constexpr int minHours = 1;
inline constexpr int maxHours = 87600; // 3,650 days
inline constexpr int defaultHours = 720;

// A kind as the media rows name it ("Recording", "Screenshot") from the path's
// "recordings" / "screenshots"; null for anything else.
QString kindOfPath(const QString &pathKind);

struct Policy
{
    bool enabled = false;
    int hours = defaultHours;
    bool isDefault = true; // the scope has no policy of its own
    QDateTime updatedUtc;
};

// The policy a scope stored for a kind, if any.
std::optional<Policy> stored(Database &db, const QString &scope, const QString &kind);
// The policy in effect for a scope: its own, else the service's default, else off.
Policy effective(Database &db, const QString &scope, const QString &kind);
void store(Database &db, const QString &scope, const QString &kind, bool enabled, int hours,
           const QDateTime &now);

// One item a sweep removes.
struct EligibleItem
{
    qint64 seq = 0;
    QString itemId;
    QString virtualMachineId;
    qint64 bytes = 0;
};

struct Eligible
{
    QList<EligibleItem> items; // by workstation, oldest first
    qint64 bytes = 0;
};

// What a sweep removes from the workstations `scope` governs when its policy of `kind` is
// `policy`: the saved items captured more than the period (the workstation's own, else the
// policy's) before `now`. Nothing when the policy is off. The confirmation a policy change asks
// for counts with this same selection, so what it announces is what the next sweep removes.
Eligible eligible(Database &db, const VmHours &vmHours, const QString &scope, const QString &kind,
                  const Policy &policy, const QDateTime &now);

// The last sweep of a scope and kind.
struct Run
{
    QDateTime utc;
    qint64 removed = 0;
    qint64 bytes = 0;
};
std::optional<Run> lastRun(Database &db, const QString &scope, const QString &kind);

// Stored files still to remove for a scope ('' = every scope).
struct StorageQueue
{
    qint64 pending = 0;
    qint64 pendingBytes = 0;
    qint64 failing = 0; // of those, failed at least once and waiting for a retry
};
StorageQueue storageQueue(Database &db, const QString &scope);

// What one sweep did, per kind.
struct SweepResult
{
    qint64 recordingsRemoved = 0;
    qint64 recordingBytes = 0;
    qint64 screenshotsRemoved = 0;
    qint64 screenshotBytes = 0;
};

// Runs the sweep for every scope and kind whose policy is on: removes the eligible records,
// queues their stored files for removal, records the run per scope and kind and writes
// RecordingRetentionSwept / ScreenshotRetentionSwept per workstation.
SweepResult sweep(SimContext &ctx, const VmHours &vmHours);

// Retries of a stored file's removal.
struct StorageRetry
{
    int maxAttempts = 5;        // then StorageDeletionRetriesExhausted, and slow retries
    qint64 firstDelaySecs = 60; // doubled after each failure…
    qint64 maxDelaySecs = 3600; // …up to this
    qint64 slowDelaySecs = 6 * 3600;
};

struct StorageResult
{
    qint64 deleted = 0;
    qint64 failed = 0;
};

// Removes the queued stored files whose next attempt is due; a failure (MediaFaults::
// failStorageDeletions) waits and is retried.
StorageResult processStorageQueue(SimContext &ctx, MediaFaults &faults, const StorageRetry &retry);

} // namespace retention

} // namespace sim

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace sim {

class Database;

// One recording or screenshot a workstation uploaded. It is listed for the archive until a
// computer has saved it (receipt), and in the browsers until it is deleted from the service.
struct MediaItem
{
    qint64 seq = 0;
    QString kind; // "Recording" or "Screenshot"
    QString key;
    QString virtualMachineId;
    QString employeeName;
    QString vmName;
    QDateTime capturedUtc;
    QString fileExtension; // null when the agent gave none
    qint64 sizeBytes = 0;
    bool sizeListed = true; // false: the pending list answers sizeBytes null
    quint64 contentSeed = 0;
    QDateTime savedUtc;
    QString savedDevice;

    QString itemId;        // the browsers' id; a new one when inserted without
    QDateTime uploadedUtc; // when the service received it; the capture (+ length) when unset
    // Recordings: the clip's length (0: a file of the archive road without a picture, made by
    // test hooks; see media_bytes.h) and `OnDemand` or `Regular`.
    int durationSeconds = 0;
    QString clipKind = QStringLiteral("Regular");
    // Screenshots: the image's reference (URL-path safe; a new one when inserted without) and
    // the activity it was taken in. The texts may be null.
    QString screenshotRef;
    QString category = QStringLiteral("Unknown");
    QString taskLabel;
    QString applicationName;
    QString windowTitle;
    QString url;

    QString downloadPath() const;
    QJsonObject toPendingJson() const;
    QJsonObject toRecordingJson() const;
    QJsonObject toScreenshotJson() const;
    QByteArray bytes() const;
};

// One page of one workstation's items of one kind, newest first.
struct MediaPage
{
    QList<MediaItem> items;
    qint64 totalCount = 0;
};

// Screenshots of one local calendar day.
struct MediaDayCount
{
    QString date; // yyyy-MM-dd
    qint64 count = 0;
};

// What a deletion covers: one workstation's items of one kind, either the listed ids, or those
// captured in [fromUtc, toUtc), or all; only those uploaded up to uploadedUpTo when it is set.
struct MediaSelection
{
    QString kind;
    QString virtualMachineId;
    std::optional<QStringList> ids;
    QDateTime fromUtc;
    QDateTime toUtc;
    QDateTime uploadedUpTo;
};

struct MediaSelectionSize
{
    QList<qint64> seqs; // oldest first
    qint64 bytes = 0;
};

// Items and bytes of one kind stored for some workstations.
struct MediaStorage
{
    qint64 count = 0;
    qint64 bytes = 0;
};

// Totals for the archive status.
struct MediaTotals
{
    qint64 pendingRecordings = 0;
    qint64 pendingRecordingBytes = 0;
    qint64 pendingScreenshotFiles = 0;
    QDateTime oldestPendingUtc;
    qint64 storedBytes = 0;
};

// What a clear removed and left.
struct MediaClearResult
{
    qint64 recordingsCleared = 0;
    qint64 screenshotsCleared = 0;
    qint64 recordingBytes = 0;
    qint64 screenshotBytes = 0;
    qint64 recordingsNotSaved = 0;
    qint64 screenshotFilesNotSaved = 0;
};

class MediaItemStore
{
public:
    explicit MediaItemStore(Database &db)
        : m_db(db)
    {}

    // Inserts the item; its seq is set. Screenshot sizes below the picture's own are raised.
    MediaItem insert(MediaItem item);
    std::optional<MediaItem> bySeq(qint64 seq);
    std::optional<MediaItem> byKey(const QString &kind, const QString &key);
    // Unsaved items of a kind after `afterSeq`, at most `limit`, in upload order.
    QList<MediaItem> pending(const QString &kind, qint64 afterSeq, int limit);
    void markSaved(qint64 seq, const QDateTime &when, const QString &device);
    MediaTotals totals();
    // Removes the workstation's saved items of the given kinds captured up to asOfUtc; the
    // unsaved ones of those kinds stay and are counted.
    MediaClearResult clear(const QString &vmId, const QDateTime &asOfUtc, bool recordings = true,
                           bool screenshots = true);

    // The browsers.
    std::optional<MediaItem> byItemId(const QString &kind, const QString &itemId);
    std::optional<MediaItem> byScreenshotRef(const QString &ref);
    // Newest capture first; screenshots optionally limited to fromUtc <= capturedUtc < toUtc.
    MediaPage page(const QString &kind, const QString &vmId, int page, int pageSize,
                   const QDateTime &fromUtc = {}, const QDateTime &toUtc = {});
    // Screenshots per calendar day of the capture time shifted by offsetMinutes, newest first.
    QList<MediaDayCount> screenshotDays(const QString &vmId, int offsetMinutes);
    MediaSelectionSize select(const MediaSelection &selection);
    // Deletes the items; answers the bytes they held.
    qint64 remove(const QList<qint64> &seqs);
    // Items of a kind on the workstations of an organisation (empty: every item).
    MediaStorage storage(const QString &kind, const QString &organizationId);
    // Every item, saved or not (for checks).
    QList<MediaItem> all();

private:
    Database &m_db;
    std::optional<QSqlQuery> m_insert; // prepared at the first insert, for bulk inserts
};

} // namespace sim

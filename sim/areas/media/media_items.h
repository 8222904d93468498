#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class Database;

// One recording or screenshot the workstations uploaded, kept until the archive has it.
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

    QString downloadPath() const;
    QJsonObject toPendingJson() const;
    QByteArray bytes() const;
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
    MediaClearResult clear(const QString &vmId, const QDateTime &asOfUtc);
    // Every item, saved or not (for checks).
    QList<MediaItem> all();

private:
    Database &m_db;
};

} // namespace sim

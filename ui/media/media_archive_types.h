#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The two kinds of file the service keeps for the archive, as the service names them.
namespace media_kind {
inline const QString recording = QStringLiteral("Recording");
inline const QString screenshot = QStringLiteral("Screenshot");
} // namespace media_kind

// One file waiting to be saved, as the service lists it.
struct PendingMediaItem
{
    QString kind; // media_kind::recording or media_kind::screenshot
    QString key;  // sent back in the receipt; "/"-separated for screenshots
    QString virtualMachineId;
    QString employeeName;
    QString vmName;
    QDateTime capturedUtc;
    QString fileExtension; // without the dot; may be empty
    QString downloadPath;  // relative to the service base address
    std::optional<qint64> sizeBytes;

    static PendingMediaItem fromJson(const QJsonObject &object);
};

// One page of the pending list; nextCursor is empty on the last page.
struct PendingPage
{
    QList<PendingMediaItem> items;
    QString nextCursor;

    static PendingPage fromJson(const QJsonObject &object);
};

// A file the host wrote, confirmed back to the service.
struct ReceiptItem
{
    QString kind;
    QString key;
    qint64 sizeBytes = 0;

    QJsonObject toJson() const;
};

// The service's summary of what waits to be saved and of its own storage.
struct ArchiveServerStatus
{
    qint64 pendingRecordings = 0;
    qint64 pendingRecordingBytes = 0;
    qint64 pendingScreenshotFiles = 0;
    QDateTime oldestPendingUtc; // invalid when nothing is pending
    QDateTime lastSavedUtc;     // invalid when nothing was ever saved
    QString lastSavedDevice;    // null when unknown
    bool intakePaused = false;
    qint64 serverFreeBytes = 0;
    qint64 serverTotalBytes = 0;

    static ArchiveServerStatus fromJson(const QJsonObject &object);
};

// What clearing one workstation's saved media removed and left.
struct ClearAnswer
{
    qint64 recordingsCleared = 0;
    qint64 screenshotsCleared = 0;
    qint64 recordingBytes = 0;
    qint64 screenshotBytes = 0;
    qint64 recordingsNotSaved = 0;
    qint64 screenshotFilesNotSaved = 0;
    int saved = 0; // files saved by the pass that ran first

    static ClearAnswer fromJson(const QJsonObject &object);
};

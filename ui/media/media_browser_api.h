#pragma once

// The service's calls of the recordings and screenshots browsers: the pages of one
// workstation's media, a recording's video, a screenshot's days, deleting one item, the two
// phases of a bulk deletion and the retention overview. Each call throws a UserError whose text
// is ready to show (an ApiError for the calls that carry a status): the service's text where it
// gave one, else the call's own sentence.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

namespace media_browser {

// Which kind of media a bulk deletion and the retention overview are about.
enum class MediaKind { Recordings, Screenshots };

constexpr int pageSize = 100;

struct Recording
{
    QString id;
    QDateTime startedUtc;
    double durationSeconds = 0;
    qint64 sizeBytes = 0;
    bool onDemand = false; // `kind` is OnDemand
};

struct RecordingsPage
{
    QList<Recording> items;
    qint64 totalCount = 0;
};

struct Screenshot
{
    QString id;
    QString screenshotRef; // empty: no picture
    QDateTime capturedUtc;
    QString category;
    QString taskLabel;
    QString applicationName;
    QString windowTitle;
    QString url;

    // taskLabel, else applicationName, else "Screenshot".
    QString caption() const;
};

struct ScreenshotsPage
{
    QList<Screenshot> items;
    qint64 totalCount = 0;
};

struct DayCount
{
    QDate date;
    qint64 count = 0;
};

// What a bulk deletion covers. Without ids and times, everything of the workstation.
struct DeletionSelection
{
    QString vmId;
    QStringList ids;   // selected items; empty: not a selection of items
    QDateTime fromUtc; // a time range (screenshots); both valid or both invalid
    QDateTime toUtc;
    QString scope; // what the administrator deletes, in words

    QJsonObject toJson() const;
};

// The first phase's answer: what the selection covers now.
struct DeletionPreview
{
    qint64 count = 0;
    qint64 bytes = 0;
    bool bytesEstimated = false;
    // The instant of the count, handed back as the service wrote it.
    QString asOfUtc;
};

// The second phase's answer.
struct BulkResult
{
    enum class Outcome { Deleted, Queued, SelectionChanged, NothingLeft };
    Outcome outcome = Outcome::NothingLeft;
    qint64 count = 0;
    qint64 bytes = 0;
    QString jobId;
    QString message; // SelectionChanged
};

struct RetentionPolicy
{
    bool enabled = false;
    double hours = 0;
};

struct RetentionOverview
{
    RetentionPolicy recordings;
    RetentionPolicy screenshots;
    qint64 recordingBytes = 0;
    qint64 screenshotBytes = 0;

    const RetentionPolicy &policy(MediaKind kind) const
    {
        return kind == MediaKind::Recordings ? recordings : screenshots;
    }
    qint64 storedBytes(MediaKind kind) const
    {
        return kind == MediaKind::Recordings ? recordingBytes : screenshotBytes;
    }
};

// The answers' readers, apart from the calls so they can be tried on bad answers.
RecordingsPage readRecordingsPage(const QJsonObject &object);
ScreenshotsPage readScreenshotsPage(const QJsonObject &object);
// Days with an unreadable date are left out.
QList<DayCount> readDayCounts(const QJsonValue &answer);
DeletionPreview readPreview(const QJsonObject &object);
BulkResult readBulkResult(const QJsonObject &object);
// The 409 answer of a bulk deletion.
BulkResult readSelectionChanged(const QJsonObject &object);
RetentionOverview readRetentionOverview(const QJsonObject &object);

// The longest recording the player fetches into memory.
constexpr qint64 maxRecordingBytes = qint64(1) << 30;

[[nodiscard]] QCoro::Task<RecordingsPage> listRecordings(ApiClient *api, QString vmId, int page);
[[nodiscard]] QCoro::Task<QByteArray> fetchRecording(ApiClient *api, QString recordingId);
[[nodiscard]] QCoro::Task<> deleteRecording(ApiClient *api, QString recordingId);

// `fromUtc`/`toUtc` only when both are valid.
[[nodiscard]] QCoro::Task<ScreenshotsPage> listScreenshots(ApiClient *api, QString vmId, int page,
                                                           QDateTime fromUtc, QDateTime toUtc);
// `utcOffsetMinutes`: the local offset, positive east of Greenwich.
[[nodiscard]] QCoro::Task<QList<DayCount>> screenshotDays(ApiClient *api, QString vmId,
                                                          int utcOffsetMinutes);
// The path of a screenshot's picture under the service (for `image://service/`), the
// reference percent-encoded as one path segment.
QString screenshotPicturePath(const QString &screenshotRef);
[[nodiscard]] QCoro::Task<> deleteScreenshot(ApiClient *api, QString vmId, QString screenshotId);

// The two phases of a bulk deletion; both throw ApiError.
[[nodiscard]] QCoro::Task<DeletionPreview> previewDeletion(ApiClient *api, MediaKind kind,
                                                           DeletionSelection selection);
// The selection again, with the preview's instant and count; a 409 is the SelectionChanged
// outcome, not an error.
[[nodiscard]] QCoro::Task<BulkResult>
bulkDelete(ApiClient *api, MediaKind kind, DeletionSelection selection, DeletionPreview preview);

[[nodiscard]] QCoro::Task<RetentionOverview> retentionOverview(ApiClient *api);

} // namespace media_browser

/*
 * Implements the service calls of the recordings and screenshots browsers. Each coroutine builds a
 * path from percent-encoded segments plus a query, sends it through callService, awaits the
 * response and passes the JSON to a separate reader. The readers clamp counts to non-negative
 * values, skip items without an id and leave missing fields at their defaults. Bulk deletion runs
 * in two phases. previewDeletion returns a count and the service's instant. bulkDelete then sends
 * the same selection with that instant and the expected count, and turns a 409 answer into the
 * SelectionChanged outcome.
 */
#include "media/media_browser_api.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/service_times.h"

#include <QJsonArray>
#include <QUrl>

namespace media_browser {

namespace {

using service_times::parseUtc;
using service_times::utcText;

// These texts serve as the fallback message given to the calls and as the text of errors thrown
// here.
const QString countFailure = QStringLiteral("Failed to count what would be deleted.");
const QString bulkFailure = QStringLiteral("The deletion did not complete.");
const QString selectionChangedDefault =
    QStringLiteral("The selection changed. Review it and confirm again.");

QString vmPath(const QString &vmId, QLatin1StringView rest)
{
    // pathSegment encodes the id as a single segment, so characters such as "/" in an id cannot
    // add path levels.
    return QStringLiteral("/api/vms/") + pathSegment(vmId) + rest;
}

QString kindPath(MediaKind kind, QLatin1StringView rest)
{
    // Any kind other than Recordings maps to the screenshots routes.
    return (kind == MediaKind::Recordings ? QStringLiteral("/api/recordings")
                                          : QStringLiteral("/api/screenshots")) +
           rest;
}

qint64 count(const QJsonObject &object, QLatin1StringView key)
{
    // Negative, missing and NaN values all become 0, because NaN > 0 is false; 7.8 reads as 7 and
    // -3 as 0.
    const double value = object.value(key).toDouble();
    return value > 0 ? qint64(value) : 0;
}

RequestOptions deleteRequest()
{
    RequestOptions options;
    // Only the method differs from default request options; there is no body.
    options.method = QByteArrayLiteral("DELETE");
    return options;
}

} // namespace

// Each call is named before it is awaited: g++ 12 destroys the temporaries of a co_await
// expression twice (the arguments of a call made in it among them).

QString Screenshot::caption() const
{
    if (!taskLabel.isEmpty())
        return taskLabel;
    if (!applicationName.isEmpty())
        return applicationName;
    return QStringLiteral("Screenshot");
}

QJsonObject DeletionSelection::toJson() const
{
    // vmId and scope are always sent, even when empty, while ids and the range are added only when
    // present.
    QJsonObject body{{QStringLiteral("vmId"), vmId}, {QStringLiteral("scope"), scope}};
    if (!ids.isEmpty())
        body.insert(QStringLiteral("ids"), QJsonArray::fromStringList(ids));
    // The range is sent only when both bounds are valid, so a single valid bound is dropped
    // entirely.
    if (fromUtc.isValid() && toUtc.isValid()) {
        body.insert(QStringLiteral("fromUtc"), utcText(fromUtc));
        body.insert(QStringLiteral("toUtc"), utcText(toUtc));
    }
    return body;
}

RecordingsPage readRecordingsPage(const QJsonObject &object)
{
    RecordingsPage page;
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    page.items.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        Recording r;
        r.id = jsonId(item.value(QLatin1String("id")));
        // Items without a readable id are skipped, so items can be shorter than the array, and
        // totalCount still comes from the service rather than from the items.
        if (r.id.isEmpty())
            continue;
        r.startedUtc = parseUtc(item.value(QLatin1String("startedUtc")));
        // A negative or non-numeric duration reads as 0 seconds.
        r.durationSeconds = qMax(0.0, item.value(QLatin1String("durationSeconds")).toDouble());
        r.sizeBytes = count(item, QLatin1String("sizeBytes"));
        // A missing or unknown kind counts as not on demand.
        r.onDemand = jsonString(item, QLatin1String("kind")) == QLatin1String("OnDemand");
        page.items.append(std::move(r));
    }
    page.totalCount = count(object, QLatin1String("totalCount"));
    return page;
}

ScreenshotsPage readScreenshotsPage(const QJsonObject &object)
{
    ScreenshotsPage page;
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    page.items.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        Screenshot s;
        s.id = jsonId(item.value(QLatin1String("id")));
        if (s.id.isEmpty())
            continue;
        s.screenshotRef = jsonString(item, QLatin1String("screenshotRef"));
        s.capturedUtc = parseUtc(item.value(QLatin1String("capturedUtc")));
        s.category = jsonString(item, QLatin1String("category"));
        s.taskLabel = jsonString(item, QLatin1String("taskLabel"));
        s.applicationName = jsonString(item, QLatin1String("applicationName"));
        s.windowTitle = jsonString(item, QLatin1String("windowTitle"));
        s.url = jsonString(item, QLatin1String("url"));
        page.items.append(std::move(s));
    }
    page.totalCount = count(object, QLatin1String("totalCount"));
    return page;
}

QList<DayCount> readDayCounts(const QJsonValue &answer)
{
    // Accepts either a bare array or an object holding items; any other answer yields an empty
    // list.
    const QJsonArray items = answer.isArray()
                                 ? answer.toArray()
                                 : answer.toObject().value(QLatin1String("items")).toArray();
    QList<DayCount> days;
    days.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        // Dates must be ISO yyyy-MM-dd; a day whose date fails to parse is dropped, and its count
        // is lost.
        const QDate date = QDate::fromString(jsonString(item, QLatin1String("date")), Qt::ISODate);
        if (date.isValid())
            days.append({date, count(item, QLatin1String("count"))});
    }
    return days;
}

DeletionPreview readPreview(const QJsonObject &object)
{
    DeletionPreview preview;
    preview.count = count(object, QLatin1String("count"));
    preview.bytes = count(object, QLatin1String("bytes"));
    preview.bytesEstimated = object.value(QLatin1String("bytesEstimated")).toBool();
    // Kept as the raw string so that bulkDelete can hand the instant back exactly as the service
    // wrote it, with no reformatting.
    preview.asOfUtc = jsonString(object, QLatin1String("asOfUtc"));
    return preview;
}

BulkResult readBulkResult(const QJsonObject &object)
{
    BulkResult result;
    const QString outcome = jsonString(object, QLatin1String("outcome"));
    // A missing or unrecognised outcome leaves the default NothingLeft with zero count and bytes.
    if (outcome == QLatin1String("Deleted")) {
        result.outcome = BulkResult::Outcome::Deleted;
        result.count = count(object, QLatin1String("count"));
        result.bytes = count(object, QLatin1String("bytes"));
    } else if (outcome == QLatin1String("Queued")) {
        result.jobId = jsonId(object.value(QLatin1String("jobId")));
        // A queued job without an id cannot be followed: read as nothing left to delete would
        // hide it, so it is an error.
        if (result.jobId.isEmpty())
            throw UserError(bulkFailure);
        result.outcome = BulkResult::Outcome::Queued;
    }
    return result;
}

BulkResult readSelectionChanged(const QJsonObject &object)
{
    BulkResult result;
    result.outcome = BulkResult::Outcome::SelectionChanged;
    result.count = count(object, QLatin1String("count"));
    result.message = jsonString(object, QLatin1String("message"));
    // A blank or whitespace-only service message is replaced by the default sentence, so the UI
    // always has text to show.
    if (result.message.trimmed().isEmpty())
        result.message = selectionChangedDefault;
    return result;
}

RetentionOverview readRetentionOverview(const QJsonObject &object)
{
    // A missing policy object reads as disabled with 0 hours, and negative hours clamp to 0.
    const auto policy = [&](QLatin1StringView key) {
        const QJsonObject p = object.value(key).toObject();
        return RetentionPolicy{p.value(QLatin1String("enabled")).toBool(),
                               qMax(0.0, p.value(QLatin1String("hours")).toDouble())};
    };
    // Each storage figure is the bytes field of its own nested object; a missing object reads as
    // 0.
    const auto bytes = [&](QLatin1StringView key) {
        return count(object.value(key).toObject(), QLatin1String("bytes"));
    };
    RetentionOverview overview;
    overview.recordings = policy(QLatin1String("recordings"));
    overview.screenshots = policy(QLatin1String("screenshots"));
    overview.recordingBytes = bytes(QLatin1String("recordingStorage"));
    overview.screenshotBytes = bytes(QLatin1String("screenshotStorage"));
    return overview;
}

QCoro::Task<RecordingsPage> listRecordings(ApiClient *api, QString vmId, int page)
{
    const QString fallback = QStringLiteral("Failed to load recordings.");
    const QString path =
        vmPath(vmId, QLatin1StringView("/recordings/page")) +
        buildQuery({{QStringLiteral("page"), page}, {QStringLiteral("pageSize"), pageSize}});
    QCoro::Task<ApiResponse> request = callService(api, path, {}, fallback);
    // The request is named before it is awaited, following the rule stated above the functions.
    const ApiResponse response = co_await std::move(request);
    co_return readRecordingsPage(jsonObject(response, fallback));
}

QCoro::Task<QByteArray> fetchRecording(ApiClient *api, QString recordingId)
{
    RequestOptions options;
    // Sets the request's answer limit to maxRecordingBytes, which is 2^30 bytes (1 GiB).
    options.answerLimit = maxRecordingBytes;
    QCoro::Task<ApiResponse> request = callService(
        api,
        QStringLiteral("/api/recordings/") + pathSegment(recordingId) + QStringLiteral("/content"),
        std::move(options), QStringLiteral("Failed to load the recording."));
    const ApiResponse response = co_await std::move(request);
    // An empty body is thrown as an error instead of handing the player an empty video.
    if (response.body.isEmpty())
        throw UserError(QStringLiteral("Failed to load the recording."));
    co_return response.body;
}

QCoro::Task<> deleteRecording(ApiClient *api, QString recordingId)
{
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/recordings/") + pathSegment(recordingId),
                    deleteRequest(), QStringLiteral("Failed to delete the recording."));
    co_await std::move(request);
}

QCoro::Task<ScreenshotsPage> listScreenshots(ApiClient *api, QString vmId, int page,
                                             QDateTime fromUtc, QDateTime toUtc)
{
    const QString fallback = QStringLiteral("Failed to load screenshots.");
    // Both query values are empty strings unless both bounds are valid, matching the rule in
    // DeletionSelection::toJson.
    const bool ranged = fromUtc.isValid() && toUtc.isValid();
    const QString path =
        vmPath(vmId, QLatin1StringView("/screenshots/page")) +
        buildQuery({{QStringLiteral("page"), page},
                    {QStringLiteral("pageSize"), pageSize},
                    {QStringLiteral("fromUtc"), ranged ? utcText(fromUtc) : QString()},
                    {QStringLiteral("toUtc"), ranged ? utcText(toUtc) : QString()}});
    QCoro::Task<ApiResponse> request = callService(api, path, {}, fallback, true);
    const ApiResponse response = co_await std::move(request);
    co_return readScreenshotsPage(jsonObject(response, fallback));
}

QCoro::Task<QList<DayCount>> screenshotDays(ApiClient *api, QString vmId, int utcOffsetMinutes)
{
    const QString fallback = QStringLiteral("Failed to load screenshot days.");
    const QString path = vmPath(vmId, QLatin1StringView("/screenshots/days")) +
                         buildQuery({{QStringLiteral("utcOffsetMinutes"), utcOffsetMinutes}});
    QCoro::Task<ApiResponse> request = callService(api, path, {}, fallback, true);
    const ApiResponse response = co_await std::move(request);
    co_return readDayCounts(jsonValue(response, fallback));
}

QString screenshotPicturePath(const QString &screenshotRef)
{
    // Unlike the other paths here, this one has no leading slash and is not sent through
    // callService; it only names the picture's location.
    return QStringLiteral("api/activity/screenshots/") + pathSegment(screenshotRef);
}

QCoro::Task<> deleteScreenshot(ApiClient *api, QString vmId, QString screenshotId)
{
    QCoro::Task<ApiResponse> request = callService(
        api, vmPath(vmId, QLatin1StringView("/screenshots/")) + pathSegment(screenshotId),
        deleteRequest(), QStringLiteral("Failed to delete the screenshot."), true);
    co_await std::move(request);
}

QCoro::Task<DeletionPreview> previewDeletion(ApiClient *api, MediaKind kind,
                                             DeletionSelection selection)
{
    QCoro::Task<ApiResponse> request =
        callService(api, kindPath(kind, QLatin1StringView("/delete-preview")),
                    RequestOptions::json("POST", selection.toJson()), countFailure, true);
    const ApiResponse response = co_await std::move(request);
    co_return readPreview(jsonObject(response, countFailure));
}

QCoro::Task<BulkResult> bulkDelete(ApiClient *api, MediaKind kind, DeletionSelection selection,
                                   DeletionPreview preview)
{
    // A null client fails with the bulk-deletion sentence before any request is built.
    if (!api)
        throw UserError(bulkFailure);
    QJsonObject body = selection.toJson();
    // The preview's instant and count let the service tell whether the selection still matches the
    // preview; a mismatch comes back as 409.
    body.insert(QStringLiteral("asOfUtc"), preview.asOfUtc);
    body.insert(QStringLiteral("expectedCount"), double(preview.count));
    // This calls apiFetch directly rather than callService, so that the raw status can be
    // inspected before any success check throws.
    QCoro::Task<ApiResponse> request = api->apiFetch(
        kindPath(kind, QLatin1StringView("/bulk-delete")), RequestOptions::json("POST", body));
    const ApiResponse response = co_await std::move(request);
    // The conflict is handled before requireSuccessOrApiError, which would otherwise turn it into
    // an exception.
    if (response.status == 409) {
        QJsonObject answer;
        try {
            answer = jsonObject(response, bulkFailure);
        } catch (const UserError &) {
            // A conflict without a readable body still means the selection changed.
        }
        // When the body was unreadable, answer stays empty, and the result carries count 0 with
        // the default message.
        co_return readSelectionChanged(answer);
    }
    // Any other non-success status throws here, and only a successful answer reaches
    // readBulkResult.
    requireSuccessOrApiError(response, bulkFailure);
    co_return readBulkResult(jsonObject(response, bulkFailure));
}

QCoro::Task<RetentionOverview> retentionOverview(ApiClient *api)
{
    const QString fallback = QStringLiteral("Failed to load retention settings.");
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/data-retention"), {}, fallback);
    const ApiResponse response = co_await std::move(request);
    co_return readRetentionOverview(jsonObject(response, fallback));
}

} // namespace media_browser

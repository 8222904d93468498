/*
 * Builds the service's requests for the analytics summary, activity samples, categorisation rules
 * and workstations, and turns their JSON answers into the header's plain structs. Each read call
 * puts together a path and query, awaits callService with its own failure sentence, and passes the
 * body to readSummary, readSamplesPage or readRules. Those readers clamp figures through
 * seconds(), so missing, negative or non-finite numbers become 0. addRule and deleteRule only send
 * and await, with no result. screenshotPath builds the path that the image source in the samples
 * controller appends.
 */
#include "activity/analytics_api.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/service_times.h"

#include <QPointer>
#include <QUrl>

#include <cmath>

namespace analytics {

namespace {

// One sentence per call; each goes both to callService and to the reader of that call's body.
const QString summaryFailure = QStringLiteral("Failed to load analytics.");
const QString samplesFailure = QStringLiteral("Failed to load activity.");
const QString rulesFailure = QStringLiteral("Failed to load categorisation rules.");
const QString addFailure = QStringLiteral("Failed to create the rule.");
const QString deleteFailure = QStringLiteral("Failed to delete the rule.");
const QString vmsFailure = QStringLiteral("Failed to load VMs.");

double seconds(const QJsonObject &object, QLatin1StringView key)
{
    const double value = object.value(key).toDouble();
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

// Each call is named before it is awaited: g++ 12 destroys the temporaries of a co_await
// expression twice.

Summary readSummary(const QJsonObject &object)
{
    // Every figure defaults to 0, so an empty object gives an all-zero summary with no
    // applications.
    Summary s;
    s.totalSeconds = seconds(object, QLatin1String("totalSeconds"));
    s.productiveSeconds = seconds(object, QLatin1String("productiveSeconds"));
    s.neutralSeconds = seconds(object, QLatin1String("neutralSeconds"));
    s.unproductiveSeconds = seconds(object, QLatin1String("unproductiveSeconds"));
    s.unknownSeconds = seconds(object, QLatin1String("unknownSeconds"));
    // A missing or non-array key gives an empty list. A non-object entry still adds an
    // application, with its name read from an empty object and 0 seconds.
    const QJsonArray apps = object.value(QLatin1String("topApplications")).toArray();
    for (const QJsonValue &value : apps) {
        const QJsonObject app = value.toObject();
        s.topApplications.append({jsonString(app, QLatin1String("applicationName")),
                                  seconds(app, QLatin1String("totalSeconds"))});
    }
    return s;
}

SamplesPage readSamplesPage(const QJsonObject &object)
{
    SamplesPage page;
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    // Reserved from the answer's count; each entry becomes one Sample in the service's order.
    page.items.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        Sample s;
        s.id = jsonId(item.value(QLatin1String("id")));
        s.capturedUtc = service_times::parseUtc(item.value(QLatin1String("capturedUtc")));
        s.applicationName = jsonString(item, QLatin1String("applicationName"));
        s.windowTitle = jsonString(item, QLatin1String("windowTitle"));
        s.url = jsonString(item, QLatin1String("url"));
        s.taskLabel = jsonString(item, QLatin1String("taskLabel"));
        s.category = jsonString(item, QLatin1String("category"));
        // Duration uses the same clamp, so a negative or unreadable duration shows as 0.
        s.durationSeconds = seconds(item, QLatin1String("durationSeconds"));
        s.screenshotRef = jsonString(item, QLatin1String("screenshotRef"));
        page.items.append(std::move(s));
    }
    // The count reuses the seconds clamp and then truncates toward zero: 42.9 gives 42, and -3 or
    // a missing count gives 0.
    page.totalCount = qint64(seconds(object, QLatin1String("totalCount")));
    return page;
}

QList<Rule> readRules(const QJsonArray &array)
{
    QList<Rule> rules;
    rules.reserve(array.size());
    for (const QJsonValue &value : array) {
        const QJsonObject item = value.toObject();
        Rule r;
        r.id = jsonId(item.value(QLatin1String("id")));
        r.field = jsonString(item, QLatin1String("field"));
        r.pattern = jsonString(item, QLatin1String("pattern"));
        r.category = jsonString(item, QLatin1String("category"));
        // Unlike the figures, priority is not clamped. A negative priority such as -2 stays -2, a
        // fraction truncates toward zero, and only NaN or infinity becomes 0.
        const double priority = item.value(QLatin1String("priority")).toDouble();
        r.priority = std::isfinite(priority) ? qint64(priority) : 0;
        rules.append(std::move(r));
    }
    return rules;
}

QCoro::Task<Summary> summary(ApiClient *api, QString vmId, QDateTime fromUtc, QDateTime toUtc)
{
    const QString path = QStringLiteral("/api/activity/summary") +
                         buildQuery({{QStringLiteral("vmId"), vmId},
                                     {QStringLiteral("fromUtc"), service_times::utcText(fromUtc)},
                                     {QStringLiteral("toUtc"), service_times::utcText(toUtc)},
                                     {QStringLiteral("topApplications"), topApplicationCount}});
    // The request carries no options.
    QCoro::Task<ApiResponse> request = callService(api, path, {}, summaryFailure);
    const ApiResponse response = co_await std::move(request);
    co_return readSummary(jsonObject(response, summaryFailure));
}

QCoro::Task<SamplesPage> samples(ApiClient *api, QString vmId, QString category, int page)
{
    const QString path = QStringLiteral("/api/activity") +
                         buildQuery({{QStringLiteral("vmId"), vmId},
                                     {QStringLiteral("category"), category},
                                     {QStringLiteral("page"), page},
                                     {QStringLiteral("pageSize"), samplesPageSize}});
    QCoro::Task<ApiResponse> request = callService(api, path, {}, samplesFailure);
    const ApiResponse response = co_await std::move(request);
    co_return readSamplesPage(jsonObject(response, samplesFailure));
}

QCoro::Task<QList<Rule>> rules(ApiClient *api)
{
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/activity-category-rules"), {}, rulesFailure);
    const ApiResponse response = co_await std::move(request);
    co_return readRules(jsonArray(response, rulesFailure));
}

QCoro::Task<> addRule(ApiClient *api, NewRule rule)
{
    // The priority goes out as the int field of NewRule.
    const QJsonObject body{{QStringLiteral("field"), rule.field},
                           {QStringLiteral("pattern"), rule.pattern.trimmed()},
                           {QStringLiteral("category"), rule.category},
                           {QStringLiteral("priority"), rule.priority}};
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/activity-category-rules"),
                    RequestOptions::json("POST", body), addFailure);
    // The response body is discarded; only completion or an exception reaches the caller.
    co_await std::move(request);
}

QCoro::Task<> deleteRule(ApiClient *api, QString ruleId)
{
    // A DELETE with default options otherwise; the rule id becomes the last segment of the path.
    RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/activity-category-rules/") + pathSegment(ruleId),
                    std::move(options), deleteFailure);
    co_await std::move(request);
}

QCoro::Task<QList<Workstation>> workstations(ApiClient *api)
{
    // Delegates the paging to workstation_list::all, with this file's VM failure sentence.
    QCoro::Task<QList<Workstation>> reading = workstation_list::all(api, vmsFailure);
    co_return co_await std::move(reading);
}

QString screenshotPath(const QString &screenshotRef)
{
    return QStringLiteral("api/activity/screenshots/") + pathSegment(screenshotRef);
}

} // namespace analytics

/*
 * Wraps the audit trail's service calls as QCoro tasks. Each one builds a path, awaits the call,
 * and maps the JSON answer onto plain structs, passing along a fixed failure sentence for errors.
 * readPage is kept separate so the JSON mapping can be tried alone. exportEvents streams chunks
 * into a caller's sink, and exportToFile builds on it with a QSaveFile that replaces the target
 * only on commit, turning a sink refusal into a file error message.
 */
#include "activity/audit_api.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/service_times.h"
#include "core/workstation_list.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <memory>

namespace audit {

const QString loadFailure = QStringLiteral("Failed to load audit events.");
const QString exportFailure = QStringLiteral("Failed to export audit events.");
const QString accountFailure = QStringLiteral("Failed to load your account.");
const QString adminsFailure = QStringLiteral("Failed to load administrators.");
const QString workstationsFailure = QStringLiteral("Failed to load virtual machines.");

namespace {

// A null, missing or non-string value becomes nullopt, while an empty string stays a present empty
// string.
std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString saveFailure(const QString &path, const QString &reason)
{
    // Only the file name is shown: "/tmp/a/log.csv" gives "Could not save “log.csv”: reason".
    return QStringLiteral("Could not save “%1”: %2").arg(QFileInfo(path).fileName(), reason);
}

} // namespace

// Each call is named before it is awaited: g++ 12 destroys the temporaries of a co_await
// expression twice (the arguments of a call made in it among them).

QString Query::queryString() const
{
    // An invalid date is passed as an empty string rather than formatted, so it counts as unset
    // like an empty filter.
    return buildQuery({
        {QStringLiteral("virtualMachineId"), virtualMachineId},
        {QStringLiteral("actorId"), actorId},
        {QStringLiteral("eventType"), eventType},
        {QStringLiteral("fromUtc"),
         fromUtc.isValid() ? service_times::utcText(fromUtc) : QString()},
        {QStringLiteral("toUtc"), toUtc.isValid() ? service_times::utcText(toUtc) : QString()},
        {QStringLiteral("search"), search},
        {QStringLiteral("page"), page},
        {QStringLiteral("pageSize"), pageSize},
    });
}

Page readPage(const QJsonObject &answer)
{
    Page page;
    // A missing or non-array "items" gives no events. A non-object entry still becomes an Event
    // with an empty id and an invalid time.
    for (const QJsonValue &value : answer.value(QLatin1String("items")).toArray()) {
        const QJsonObject item = value.toObject();
        Event event;
        event.id = item.value(QLatin1String("id")).toString();
        event.utcTimestamp = service_times::parseUtc(item.value(QLatin1String("utcTimestamp")));
        event.eventType = textOrNone(item.value(QLatin1String("eventType")));
        event.actorId = textOrNone(item.value(QLatin1String("actorId")));
        event.vmId = textOrNone(item.value(QLatin1String("vmId")));
        event.sourceAddress = textOrNone(item.value(QLatin1String("sourceAddress")));
        // Unlike the optional fields, a missing result reads as an empty string.
        event.result = item.value(QLatin1String("result")).toString();
        page.items.append(std::move(event));
    }
    // A missing or negative totalCount becomes 0, so paging never sees a negative total.
    page.totalCount = qMax<qint64>(0, answer.value(QLatin1String("totalCount")).toInteger());
    return page;
}

QCoro::Task<Page> queryEvents(ApiClient *api, Query query)
{
    QCoro::Task<ApiResponse> request = callService(
        api, QStringLiteral("/api/audit-events") + query.queryString(), {}, loadFailure);
    const ApiResponse response = co_await std::move(request);
    co_return readPage(jsonObject(response, loadFailure));
}

QCoro::Task<OwnAccount> ownAccount(ApiClient *api)
{
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/administrators/me"), {}, accountFailure);
    const ApiResponse response = co_await std::move(request);
    const QJsonObject me = jsonObject(response, accountFailure);
    // A missing or non-boolean canExportLogs reads as false.
    co_return OwnAccount{me.value(QLatin1String("role")).toString(),
                         me.value(QLatin1String("canExportLogs")).toBool()};
}

QCoro::Task<QHash<QString, QString>> administratorNames(ApiClient *api)
{
    QCoro::Task<ApiResponse> request =
        callService(api, QStringLiteral("/api/administrators"), {}, adminsFailure);
    const ApiResponse response = co_await std::move(request);
    QHash<QString, QString> names;
    for (const QJsonValue &value : jsonArray(response, adminsFailure)) {
        const QJsonObject admin = value.toObject();
        const QString id = admin.value(QLatin1String("id")).toString();
        // Entries without an id are skipped; for a repeated id the later entry's name replaces the
        // earlier one.
        if (!id.isEmpty())
            names.insert(id, admin.value(QLatin1String("displayName")).toString());
    }
    co_return names;
}

QCoro::Task<QHash<QString, QString>> workstationNames(ApiClient *api)
{
    QCoro::Task<QList<workstation_list::Machine>> reading =
        workstation_list::all(api, workstationsFailure);
    const QList<workstation_list::Machine> machines = co_await std::move(reading);
    QHash<QString, QString> names;
    // For a repeated machine id, the later name wins.
    for (const workstation_list::Machine &m : machines)
        names.insert(m.id, m.name);
    co_return names;
}

QCoro::Task<> exportEvents(ApiClient *api, Query query, std::function<bool(QByteArrayView)> sink)
{
    // A null client fails at once, before any request or sink call.
    if (!api)
        throw UserError(exportFailure);
    RequestOptions options;
    // The sink goes with the request options so apiFetch can hand it each chunk as it arrives.
    options.sink = std::move(sink);
    QCoro::Task<ApiResponse> request = api->apiFetch(
        QStringLiteral("/api/audit-events/export") + query.queryString(), std::move(options));
    const ApiResponse response = co_await std::move(request);
    // Only after the stream ends is the status checked, so a refused export still throws after any
    // chunks already given to the sink.
    requireSuccess(response, exportFailure);
}

QCoro::Task<qint64> exportToFile(ApiClient *api, Query query, QString path)
{
    // Shared with the sink, which may outlive this frame only as long as the request does.
    auto file = std::make_shared<QSaveFile>(path);
    // An unopenable path fails before any request is made.
    if (!file->open(QIODevice::WriteOnly))
        throw UserError(saveFailure(path, file->errorString()));
    auto written = std::make_shared<qint64>(0);
    auto sink = [file, written](QByteArrayView chunk) {
        const qint64 wrote = file->write(chunk.data(), chunk.size());
        // A short write answers false, which per exportEvents' contract ends the transfer with an
        // error.
        if (wrote != chunk.size())
            return false;
        *written += wrote;
        return true;
    };
    try {
        QCoro::Task<> exporting = exportEvents(api, std::move(query), std::move(sink));
        co_await std::move(exporting);
    } catch (const UserError &error) {
        // Not committed: the temporary file goes with the QSaveFile, the target stays as it was.
        file->cancelWriting();
        // A sink refusal stands for a failed disk write, so the user sees the file's own error
        // instead of the generic message.
        if (error.message() == ApiClient::sinkFailure)
            throw UserError(saveFailure(path, file->errorString()));
        // Any other failure passes through unchanged, after the temporary file has been discarded.
        throw;
    }
    // Commit is what moves the temporary file onto `path`; if it fails, the whole export is
    // reported as a save failure.
    if (!file->commit())
        throw UserError(saveFailure(path, file->errorString()));
    co_return *written;
}

} // namespace audit

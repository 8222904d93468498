/*
 * Reads the workstations of /api/vms page by page through callService and turns the items into
 * Machine records. page() builds one request with page and pageSize in the query. firstPage asks
 * for page 1 only, while all hands page() to readAllPages, which asks for pages of 200, and
 * converts the combined items once.
 */
#include "core/workstation_list.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_query.h"
#include "core/paged_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace workstation_list {

namespace {

constexpr int allPageSize = 200;

// The client comes in as a QPointer, so api.data() is null once that client has been deleted.
QCoro::Task<PageAnswer> page(QPointer<ApiClient> api, int page, int size, QString fallback)
{
    const QString path =
        QStringLiteral("/api/vms") +
        buildQuery({{QStringLiteral("page"), page}, {QStringLiteral("pageSize"), size}});
    // Named rather than a temporary of the co_await expression: g++ 12 destroys such
    // temporaries twice.
    QCoro::Task<ApiResponse> request = callService(api.data(), path, {}, fallback);
    const ApiResponse response = co_await std::move(request);
    co_return PageAnswer::fromJson(jsonObject(response, fallback));
}

} // namespace

QList<Machine> readMachines(const QJsonArray &items)
{
    QList<Machine> machines;
    machines.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        Machine m;
        m.id = jsonId(item.value(QLatin1String("id")));
        // Entries with a missing or empty id are skipped, so the result can be shorter than the
        // reserved count.
        if (m.id.isEmpty())
            continue;
        m.name = jsonString(item, QLatin1String("name"));
        m.employeeName = jsonString(item, QLatin1String("employeeName"));
        m.vmCode = jsonString(item, QLatin1String("vmCode"));
        m.organizationId = jsonId(item.value(QLatin1String("organizationId")));
        machines.append(std::move(m));
    }
    return machines;
}

QCoro::Task<QList<Machine>> firstPage(ApiClient *api, int pageSize, QString fallback)
{
    QCoro::Task<PageAnswer> request = page(api, 1, pageSize, fallback);
    const PageAnswer answer = co_await std::move(request);
    co_return readMachines(answer.items);
}

QCoro::Task<QList<Machine>> all(ApiClient *api, QString fallback)
{
    // The fetcher owns its own copy of fallback and holds the client as a QPointer, since
    // readAllPages may call it again after several awaits.
    PageFetcher fetch = [api = QPointer<ApiClient>(api), fallback](int number, int size) {
        return page(api, number, size, fallback);
    };
    QCoro::Task<QJsonArray> reading = readAllPages(std::move(fetch), allPageSize);
    const QJsonArray items = co_await std::move(reading);
    co_return readMachines(items);
}

} // namespace workstation_list

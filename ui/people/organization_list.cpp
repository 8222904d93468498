/*
 * Reads, lists and places the organisations (tenants) for the people pages. fetch sends a GET to
 * the service and hands the JSON array to readOrganizations, which turns it into Organization
 * values. choices and nameOf only read a list that is already loaded. placementBody builds the
 * request body for any placement, and placeAdministrator sends it with a PUT. The functions keep
 * no state between calls.
 */
#include "people/organization_list.h"

#include "core/api_call.h"
#include "core/api_client.h"

#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

namespace organization_list {

QList<Organization> readOrganizations(const QJsonArray &items)
{
    QList<Organization> organizations;
    // The size is only an upper bound: entries without an identifier are skipped below, so the
    // list can end up shorter than items.
    organizations.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        Organization o;
        o.id = jsonId(item.value(QLatin1String("id")));
        // An entry with an empty identifier could not be picked or matched by nameOf later, so it
        // is dropped here and never reaches the list.
        if (o.id.isEmpty())
            continue;
        o.name = jsonString(item, QLatin1String("name"));
        // toInt gives 0 when the field is missing or not a number, and qMax also turns negative
        // counts into 0, so -3 becomes 0.
        o.administratorCount = qMax(0, item.value(QLatin1String("administratorCount")).toInt());
        o.virtualMachineCount = qMax(0, item.value(QLatin1String("virtualMachineCount")).toInt());
        // toBool gives false when the field is absent, so an organisation without the field counts
        // as MFA optional.
        o.requireMfa = item.value(QLatin1String("requireMfa")).toBool();
        organizations.append(std::move(o));
    }
    return organizations;
}

QCoro::Task<QList<Organization>> fetch(ApiClient *api, QString fallback)
{
    QPointer<ApiClient> client(api);
    // Named rather than a temporary of the co_await expression: g++ 12 destroys such
    // temporaries twice.
    QCoro::Task<ApiResponse> request =
        callService(client.data(), QStringLiteral("/api/organizations"), {}, fallback);
    // A UserError thrown by callService is not caught here. It passes through to the caller of
    // fetch.
    const ApiResponse response = co_await std::move(request);
    co_return readOrganizations(jsonArray(response, fallback));
}

QJsonObject placementBody(const QString &organizationId)
{
    // An empty identifier means no organisation: "" gives {"organizationId": null}, while "42"
    // gives {"organizationId": "42"}.
    return {{QStringLiteral("organizationId"),
             organizationId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(organizationId)}};
}

QCoro::Task<> placeAdministrator(ApiClient *api, QString administratorId, QString organizationId,
                                 QString fallback)
{
    QPointer<ApiClient> client(api);
    QCoro::Task<ApiResponse> request = callService(
        client.data(),
        QStringLiteral("/api/organizations/administrators/") + pathSegment(administratorId),
        RequestOptions::json("PUT", placementBody(organizationId)), fallback);
    // The response is awaited only so that failures are thrown; its body is not used.
    co_await std::move(request);
}

QVariantList choices(const QList<Organization> &organizations)
{
    QVariantList entries;
    entries.reserve(organizations.size());
    // Entries keep the list's order, and each id becomes the picker's value.
    for (const Organization &o : organizations)
        entries.append(
            QVariantMap{{QStringLiteral("value"), o.id}, {QStringLiteral("text"), o.name}});
    return entries;
}

QString nameOf(const QList<Organization> &organizations, const QString &id)
{
    // This is a linear scan that returns the first match, so if identifiers repeat, the earlier
    // entry's name wins.
    for (const Organization &o : organizations)
        if (o.id == id)
            return o.name;
    return {};
}

} // namespace organization_list

/*
 * Coroutine wrappers over `callService` for the service's `/api/vms` endpoints and audit events,
 * plus readers that turn JSON answers into value structs. Each call builds its path, its request
 * options and a fallback error message, then awaits the request; answers are unpacked with
 * `jsonObject` or `jsonValue`. Times go through `service_times::parseUtc`, and unreadable
 * certificates or empty tokens are raised as `UserError`.
 */
#include "machines/machines_api.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/service_times.h"

#include <QJsonArray>

namespace machines {

namespace {

// `vmId` is inserted as given: `vmPath("42", "/disconnect")` gives "/api/vms/42/disconnect".
QString vmPath(const QString &vmId, QLatin1StringView rest = {})
{
    return QStringLiteral("/api/vms/") + vmId + rest;
}

} // namespace

// Each call is named before it is awaited: g++ 12 destroys the temporaries of a co_await
// expression twice (the arguments of a call made in it among them).

QJsonObject Registration::toJson() const
{
    // `displays` is always sent as an empty array.
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("employeeName"), employeeName},
        {QStringLiteral("department"), department},
        {QStringLiteral("operatingSystem"), operatingSystem},
        {QStringLiteral("tailscaleAddress"), tailscaleAddress},
        {QStringLiteral("agentVersion"), agentVersion},
        {QStringLiteral("displays"), QJsonArray()},
    };
}

QDateTime parseUtc(const QJsonValue &value)
{
    return service_times::parseUtc(value);
}

EnrollmentToken readEnrollmentToken(const QJsonObject &object)
{
    return {object.value(QLatin1String("token")).toString(),
            parseUtc(object.value(QLatin1String("expiresUtc")))};
}

QList<DeviceCertificate> readCertificates(const QJsonValue &answer)
{
    // The list itself, or a page of it.
    const QJsonArray items = answer.isArray()
                                 ? answer.toArray()
                                 : answer.toObject().value(QLatin1String("items")).toArray();
    QList<DeviceCertificate> certificates;
    certificates.reserve(items.size());
    for (const QJsonValue &item : items) {
        const QJsonObject object = item.toObject();
        // `toVariant().toString()` accepts a numeric id as well as a string one, so 7 becomes "7".
        // Items that are not objects yield entries with empty fields.
        certificates.append({object.value(QLatin1String("id")).toVariant().toString(),
                             object.value(QLatin1String("thumbprint")).toString(),
                             object.value(QLatin1String("status")).toString(),
                             parseUtc(object.value(QLatin1String("issuedUtc"))),
                             parseUtc(object.value(QLatin1String("expiresUtc")))});
    }
    return certificates;
}

IssuedCertificate readIssuedCertificate(const QJsonObject &object)
{
    // Decoding aborts on any invalid base64 character. An undecodable value or an empty result,
    // such as a missing field, both throw the same message.
    const QByteArray text = object.value(QLatin1String("pfxBase64")).toString().toLatin1();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw UserError(QStringLiteral("The service sent a certificate that cannot be read."));
    return {decoded.decoded, object.value(QLatin1String("exportPassword")).toString()};
}

QList<AuditEvent> readAuditEvents(const QJsonObject &page)
{
    // Only the page's `items` array is read; a missing one yields an empty list.
    const QJsonArray items = page.value(QLatin1String("items")).toArray();
    QList<AuditEvent> events;
    events.reserve(items.size());
    for (const QJsonValue &item : items) {
        const QJsonObject object = item.toObject();
        events.append({object.value(QLatin1String("id")).toVariant().toString(),
                       object.value(QLatin1String("eventType")).toString(),
                       object.value(QLatin1String("result")).toString(),
                       object.value(QLatin1String("sourceAddress")).toString(),
                       parseUtc(object.value(QLatin1String("utcTimestamp")))});
    }
    return events;
}

QCoro::Task<> registerMachine(ApiClient *api, Registration registration)
{
    // Registers with a POST of the JSON body; the response is awaited only for its error handling
    // and then discarded.
    QCoro::Task<ApiResponse> request = callService(
        api, QStringLiteral("/api/vms"), RequestOptions::json("POST", registration.toJson()),
        QStringLiteral("Failed to register virtual machine."));
    co_await std::move(request);
}

QCoro::Task<> deleteMachine(ApiClient *api, QString vmId)
{
    RequestOptions options;
    // DELETE with no body; success carries no result.
    options.method = QByteArrayLiteral("DELETE");
    QCoro::Task<ApiResponse> request = callService(api, vmPath(vmId), std::move(options),
                                                   QStringLiteral("Failed to delete the machine."));
    co_await std::move(request);
}

QCoro::Task<> disconnectMachine(ApiClient *api, QString vmId)
{
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    QCoro::Task<ApiResponse> request =
        callService(api, vmPath(vmId, QLatin1StringView("/disconnect")), std::move(options),
                    QStringLiteral("Failed to disconnect the machine."));
    co_await std::move(request);
}

QCoro::Task<std::optional<QString>> readUninstallPassword(ApiClient *api, QString vmId)
{
    const QString fallback = QStringLiteral("Failed to load the uninstall password.");
    QCoro::Task<ApiResponse> request =
        callService(api, vmPath(vmId, QLatin1StringView("/uninstall-password")), {}, fallback);
    const ApiResponse response = co_await std::move(request);
    const QJsonValue value =
        jsonObject(response, fallback).value(QLatin1String("uninstallPassword"));
    // A missing field, or one that is JSON null or not a string, gives `std::nullopt`.
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> setUninstallPassword(ApiClient *api, QString vmId, std::optional<QString> password)
{
    // `std::nullopt` is sent as JSON null, and a value as the password string.
    const QJsonObject body{{QStringLiteral("password"),
                            password ? QJsonValue(*password) : QJsonValue(QJsonValue::Null)}};
    QCoro::Task<ApiResponse> request =
        callService(api, vmPath(vmId, QLatin1StringView("/uninstall-password")),
                    RequestOptions::json("PUT", body),
                    QStringLiteral("Failed to update the uninstall password."));
    co_await std::move(request);
}

QCoro::Task<EnrollmentToken> generateEnrollmentToken(ApiClient *api, QString vmId)
{
    const QString fallback = QStringLiteral("Failed to generate enrollment token.");
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    QCoro::Task<ApiResponse> request = callService(
        api, vmPath(vmId, QLatin1StringView("/enrollment-tokens")), std::move(options), fallback);
    const ApiResponse response = co_await std::move(request);
    const EnrollmentToken token = readEnrollmentToken(jsonObject(response, fallback));
    // An answer without a token is treated as a failure and raises the fallback message.
    if (token.token.isEmpty())
        throw UserError(fallback);
    co_return token;
}

QCoro::Task<QList<DeviceCertificate>> listCertificates(ApiClient *api, QString vmId)
{
    const QString fallback = QStringLiteral("Failed to load certificates.");
    QCoro::Task<ApiResponse> request =
        callService(api, vmPath(vmId, QLatin1StringView("/certificates")), {}, fallback);
    const ApiResponse response = co_await std::move(request);
    // `jsonValue` rather than `jsonObject`, because `readCertificates` accepts either a bare array
    // or a page object.
    co_return readCertificates(jsonValue(response, fallback));
}

QCoro::Task<IssuedCertificate> issueCertificate(ApiClient *api, QString vmId)
{
    const QString fallback = QStringLiteral("Failed to issue certificate.");
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    QCoro::Task<ApiResponse> request = callService(
        api, vmPath(vmId, QLatin1StringView("/certificates")), std::move(options), fallback);
    const ApiResponse response = co_await std::move(request);
    co_return readIssuedCertificate(jsonObject(response, fallback));
}

QCoro::Task<> revokeCertificate(ApiClient *api, QString certificateId)
{
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    QCoro::Task<ApiResponse> request = callService(
        api, QStringLiteral("/api/vms/certificates/") + certificateId + QStringLiteral("/revoke"),
        std::move(options), QStringLiteral("Failed to revoke certificate."));
    co_await std::move(request);
}

QCoro::Task<QList<AuditEvent>> recentActivity(ApiClient *api, QString vmId)
{
    const QString fallback = QStringLiteral("Failed to load audit events.");
    // Asks for the VM's events with `pageSize` 10, and reads only that first page.
    const QString path = QStringLiteral("/api/audit-events") +
                         buildQuery({{QStringLiteral("virtualMachineId"), vmId},
                                     {QStringLiteral("pageSize"), QVariant(10)}});
    QCoro::Task<ApiResponse> request = callService(api, path, {}, fallback);
    const ApiResponse response = co_await std::move(request);
    co_return readAuditEvents(jsonObject(response, fallback));
}

} // namespace machines

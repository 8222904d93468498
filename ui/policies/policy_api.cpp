/*
 * Wraps the service's monitoring-policy endpoints as awaitable calls that each yield a parsed
 * MonitoringPolicy. Every public call goes through call(), which sends the request through
 * callService with a path, options and failure sentence, awaits the answer, reads it as a JSON
 * object and hands that to readPolicy. The fleet-wide policy is loaded and stored on one path. A
 * workstation is read from its effective path and written to its own path, with a version in the
 * body. Nothing here catches exceptions, so an error thrown while awaiting or reading reaches the
 * caller's co_await.
 */
#include "policies/policy_api.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/api_response.h"
#include "core/service_times.h"

#include <QPointer>

#include <cmath>

namespace policy_api {

const QString loadGlobalFailure = QStringLiteral("Failed to load monitoring policy.");
const QString storeGlobalFailure = QStringLiteral("Failed to update monitoring policy.");
const QString loadWorkstationFailure = QStringLiteral("Failed to load this VM's policy.");
const QString storeWorkstationFailure = QStringLiteral("Failed to update this VM's policy.");

namespace {

const QString globalPath = QStringLiteral("/api/monitoring-policies/global");

QString effectivePath(const QString &vmId)
{
    return QStringLiteral("/api/monitoring-policies/vm/") + pathSegment(vmId) +
           QStringLiteral("/effective");
}

QString workstationPath(const QString &vmId)
{
    return QStringLiteral("/api/monitoring-policies/vm/") + pathSegment(vmId);
}

// Keeps only a positive whole number and gives 0 for anything else: 3 reads as 3, while 2.5, 0,
// -4, the string "3", NaN or 2^53 all read as 0.
qint64 readVersion(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Whole numbers only, within what a double holds exactly.
    if (!std::isfinite(number) || number < 1 || number > 9007199254740991.0 ||
        number != std::floor(number))
        return 0;
    return qint64(number);
}

// The path, options and fallback are taken by value, so they live in the coroutine frame after the
// caller's arguments are gone.
QCoro::Task<MonitoringPolicy> call(QPointer<ApiClient> api, QString path, RequestOptions options,
                                   QString fallback)
{
    // Named rather than a temporary of the co_await expression: g++ 12 destroys such
    // temporaries twice.
    QCoro::Task<ApiResponse> request =
        callService(api.data(), std::move(path), std::move(options), fallback);
    const ApiResponse response = co_await std::move(request);
    co_return readPolicy(jsonObject(response, fallback));
}

} // namespace

MonitoringPolicy readPolicy(const QJsonObject &object)
{
    MonitoringPolicy policy;
    policy.toggles = object.value(QLatin1String("toggles")).toObject();
    policy.version = readVersion(object.value(QLatin1String("version")));
    policy.updatedUtc = service_times::parseUtc(object.value(QLatin1String("updatedUtc")));
    policy.virtualMachineId = jsonId(object.value(QLatin1String("virtualMachineId")));
    return policy;
}

// If the toggles already hold a "version" entry, insert replaces it, so the body carries the given
// version once: {audio: true, version: 2} with 5 gives {audio: true, version: 5}.
QJsonObject workstationBody(const QJsonObject &toggles, qint64 version)
{
    QJsonObject body = toggles;
    body.insert(QStringLiteral("version"), version);
    return body;
}

QCoro::Task<MonitoringPolicy> loadGlobal(ApiClient *api)
{
    return call(api, globalPath, {}, loadGlobalFailure);
}

// Unlike storeForWorkstation, the fleet-wide store sends no version.
QCoro::Task<MonitoringPolicy> storeGlobal(ApiClient *api, QJsonObject toggles)
{
    return call(api, globalPath, RequestOptions::json("PUT", toggles), storeGlobalFailure);
}

QCoro::Task<MonitoringPolicy> loadEffective(ApiClient *api, QString vmId)
{
    return call(api, effectivePath(vmId), {}, loadWorkstationFailure);
}

QCoro::Task<MonitoringPolicy> storeForWorkstation(ApiClient *api, QString vmId, QJsonObject toggles,
                                                  qint64 version)
{
    return call(api, workstationPath(vmId),
                RequestOptions::json("PUT", workstationBody(toggles, version)),
                storeWorkstationFailure);
}

} // namespace policy_api

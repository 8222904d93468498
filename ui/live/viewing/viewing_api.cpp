#include "viewing_api.h"

#include "api_client.h"
#include "api_response.h"
#include "errors.h"

#include <QJsonValue>

Q_LOGGING_CATEGORY(lcViewing, "veltrateam.viewing")

namespace viewing {

namespace {

const QString ticketFailure = QStringLiteral("Not authorized to view this VM.");
const QString stopFailure = QStringLiteral("Failed to stop viewing session.");
const QString eventFailure = QStringLiteral("Failed to log viewing session event");
const QString qualityFailure = QStringLiteral("Failed to change stream quality.");

QString sessionPath(const QString &sessionId, const QString &action)
{
    return QStringLiteral("/api/viewing-sessions/") + sessionId + QLatin1Char('/') + action;
}

// Throws the service's text (its `message`, else its `error`) unless the answer is a success;
// an answer without a usable text gives the fallback.
void requireOk(const ApiResponse &response, const QString &fallback)
{
    if (response.ok())
        return;
    const QString text = readErrorText(response, fallback);
    throw UserError(text.trimmed().isEmpty() ? fallback : text);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QCoro::Task<StreamTicket> requestTicket(ApiClient &api, QString vmId,
                                        std::optional<QString> displayId,
                                        std::optional<QString> qualityMode)
{
    const QJsonObject body{{QStringLiteral("displayId"), textOrNull(displayId)},
                           {QStringLiteral("qualityMode"), textOrNull(qualityMode)}};
    QCoro::Task<ApiResponse> request =
        api.apiFetch(QStringLiteral("/api/vms/") + vmId + QStringLiteral("/stream-ticket"),
                     RequestOptions::json(QByteArrayLiteral("POST"), body));
    const ApiResponse response = co_await std::move(request);
    requireOk(response, ticketFailure);
    co_return StreamTicket::fromJson(jsonObject(response, ticketFailure), ticketFailure);
}

QCoro::Task<> stopSession(ApiClient &api, QString sessionId, QString reason)
{
    const QJsonObject body{
        {QStringLiteral("reason"), reason.isNull() ? QJsonValue(QJsonValue::Null) : reason}};
    QCoro::Task<ApiResponse> request =
        api.apiFetch(sessionPath(sessionId, QStringLiteral("stop")),
                     RequestOptions::json(QByteArrayLiteral("POST"), body));
    ApiResponse response;
    try {
        response = co_await std::move(request);
    } catch (const UserError &) {
        throw UserError(stopFailure);
    }
    if (!response.ok())
        throw UserError(stopFailure);
}

QCoro::Task<> recordSessionEvent(ApiClient &api, QString sessionId, QString eventType,
                                 std::optional<QJsonObject> metadata)
{
    const QJsonObject body{{QStringLiteral("eventType"), eventType},
                           {QStringLiteral("metadata"),
                            metadata ? QJsonValue(*metadata) : QJsonValue(QJsonValue::Null)}};
    QString failure;
    try {
        QCoro::Task<ApiResponse> request =
            api.apiFetch(sessionPath(sessionId, QStringLiteral("events")),
                         RequestOptions::json(QByteArrayLiteral("POST"), body));
        const ApiResponse response = co_await std::move(request);
        if (!response.ok())
            failure = readErrorText(response, QStringLiteral("HTTP %1").arg(response.status));
    } catch (const UserError &error) {
        failure = error.message();
    }
    if (!failure.isNull())
        qCWarning(lcViewing).noquote() << eventFailure << eventType << failure;
}

QCoro::Task<AppliedQuality> changeSessionQuality(ApiClient &api, QString sessionId,
                                                 QString qualityMode)
{
    const QJsonObject body{{QStringLiteral("qualityMode"), qualityMode}};
    QCoro::Task<ApiResponse> request =
        api.apiFetch(sessionPath(sessionId, QStringLiteral("quality")),
                     RequestOptions::json(QByteArrayLiteral("POST"), body));
    const ApiResponse response = co_await std::move(request);
    requireOk(response, qualityFailure);
    const std::optional<AppliedQuality> applied =
        AppliedQuality::fromJson(jsonValue(response, qualityFailure));
    if (!applied)
        throw UserError(qualityFailure);
    co_return *applied;
}

} // namespace viewing

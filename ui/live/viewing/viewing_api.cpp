/*
 * Implements the viewing service calls, each a POST with a JSON body through ApiClient: requesting
 * a stream ticket, stopping a session, recording a session event and changing a session's quality.
 * Ticket requests and stops hold an OpenSessions::Work for their whole run, so sign-out and quit
 * can wait for them. Ticket and quality calls turn a failed or unreadable answer into a UserError
 * with the service's text or a fixed fallback. Stops and events catch UserError and only log it,
 * at debug or warning level.
 */
#include "live/viewing/viewing_api.h"

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "live/viewing/open_sessions.h"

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
    // For example, session "s1" and action "stop" give "/api/viewing-sessions/s1/stop".
    return QStringLiteral("/api/viewing-sessions/") + sessionId + QLatin1Char('/') + action;
}

// Throws the service's text (its `message`, else its `error`) unless the answer is a success;
// an answer without a usable text gives the fallback.
void requireOk(const ApiResponse &response, const QString &fallback)
{
    if (response.ok())
        return;
    const QString text = readErrorText(response, fallback);
    // A whitespace-only service text also gives the fallback.
    throw UserError(text.trimmed().isEmpty() ? fallback : text);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    // An absent value is sent as JSON null rather than being left out of the body.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QCoro::Task<StreamTicket> requestTicket(ApiClient &api, QString vmId,
                                        std::optional<QString> displayId,
                                        std::optional<QString> qualityMode)
{
    // A ticket opens a session on the service: sign-out and quit wait for it, so that its
    // owner can stop it.
    const OpenSessions::Work underWay;
    const QJsonObject body{{QStringLiteral("displayId"), textOrNull(displayId)},
                           {QStringLiteral("qualityMode"), textOrNull(qualityMode)}};
    QCoro::Task<ApiResponse> request =
        api.apiFetch(QStringLiteral("/api/vms/") + vmId + QStringLiteral("/stream-ticket"),
                     RequestOptions::json(QByteArrayLiteral("POST"), body));
    const ApiResponse response = co_await std::move(request);
    // The status is checked before parsing; a success body that cannot be read also throws with
    // the ticket fallback.
    requireOk(response, ticketFailure);
    co_return StreamTicket::fromJson(jsonObject(response, ticketFailure), ticketFailure);
}

QCoro::Task<> stopSession(QPointer<ApiClient> api, QString sessionId, QString reason,
                          StopDelivery delivery)
{
    // Taken before the early return, so even a stop that sends nothing counts briefly.
    const OpenSessions::Work underWay;
    if (!api || sessionId.isEmpty())
        co_return;
    const QJsonObject body{
        {QStringLiteral("reason"), reason.isNull() ? QJsonValue(QJsonValue::Null) : reason}};
    RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), body);
    const QString path = sessionPath(sessionId, QStringLiteral("stop"));
    bool ok = false;
    try {
        // A detached stop goes through send() with these traits (no client header, no cookies,
        // administrator bearer) instead of apiFetch.
        const RequestTraits detached{
            .clientHeader = false, .cookies = false, .bearer = BearerToken::Administrator};
        QCoro::Task<ApiResponse> request = delivery == StopDelivery::Detached
                                               ? api->send(path, std::move(options), detached)
                                               : api->apiFetch(path, std::move(options));
        const ApiResponse response = co_await std::move(request);
        // A non-success status counts as a failure, but it is only logged.
        ok = response.ok();
    } catch (const UserError &) {
        ok = false;
    }
    if (!ok)
        qCDebug(lcViewing).noquote() << stopFailure << sessionId;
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
    // failure stays a null string on success, so only an error path logs.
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
    // A success answer whose body cannot be read as an AppliedQuality still fails with the fixed
    // text.
    if (!applied)
        throw UserError(qualityFailure);
    co_return *applied;
}

} // namespace viewing

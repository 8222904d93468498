#pragma once

#include "live/viewing/viewing_types.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

Q_DECLARE_LOGGING_CATEGORY(lcViewing)

// The service calls of a viewing session. Every failure is thrown as UserError with the text
// to show.
namespace viewing {

// POST /api/vms/{vmId}/stream-ticket with `displayId` and `qualityMode` (null when not given).
// Fails with the service's `message` or `error`, else "Not authorized to view this VM."; a
// ticket without a session id or join token fails with the latter.
[[nodiscard]] QCoro::Task<StreamTicket> requestTicket(ApiClient &api, QString vmId,
                                                      std::optional<QString> displayId,
                                                      std::optional<QString> qualityMode);

// How a stop is sent.
enum class StopDelivery {
    // An administrator request (client header, cookies, renewal on 401).
    Request,
    // The form that outlives the view that sends it (a window closing): the bearer token when
    // one is held and the JSON body only; no client header, no cookies, no renewal.
    Detached,
};

// POST /api/viewing-sessions/{id}/stop with `reason` (a null text sends null). Every stop of
// the console goes through here: it is counted in OpenSessions until it has finished, and its
// failure ("Failed to stop viewing session.") is only logged at debug level, since the service
// ends abandoned sessions itself. The task may be dropped: the request goes on without its
// caller as long as the client lives.
[[nodiscard]] QCoro::Task<> stopSession(QPointer<ApiClient> api, QString sessionId, QString reason,
                                        StopDelivery delivery = StopDelivery::Request);

// POST /api/viewing-sessions/{id}/events. Never throws: a failure is the warning
// "Failed to log viewing session event" with the type and the service's text (category
// veltrateam.viewing).
[[nodiscard]] QCoro::Task<> recordSessionEvent(ApiClient &api, QString sessionId, QString eventType,
                                               std::optional<QJsonObject> metadata);

// POST /api/viewing-sessions/{id}/quality with `qualityMode`; answers the applied quality.
// Fails with the service's text, else "Failed to change stream quality.".
[[nodiscard]] QCoro::Task<AppliedQuality> changeSessionQuality(ApiClient &api, QString sessionId,
                                                               QString qualityMode);

} // namespace viewing

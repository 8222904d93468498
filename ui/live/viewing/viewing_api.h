#pragma once

#include "viewing_types.h"

#include <QJsonObject>
#include <QLoggingCategory>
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
QCoro::Task<StreamTicket> requestTicket(ApiClient &api, QString vmId,
                                        std::optional<QString> displayId,
                                        std::optional<QString> qualityMode);

// POST /api/viewing-sessions/{id}/stop with `reason`. Fails with "Failed to stop viewing
// session." (callers ignore it).
QCoro::Task<> stopSession(ApiClient &api, QString sessionId, QString reason);

// POST /api/viewing-sessions/{id}/events. Never throws: a failure is the warning
// "Failed to log viewing session event" with the type and the service's text (category
// veltrateam.viewing).
QCoro::Task<> recordSessionEvent(ApiClient &api, QString sessionId, QString eventType,
                                 std::optional<QJsonObject> metadata);

// POST /api/viewing-sessions/{id}/quality with `qualityMode`; answers the applied quality.
// Fails with the service's text, else "Failed to change stream quality.".
QCoro::Task<AppliedQuality> changeSessionQuality(ApiClient &api, QString sessionId,
                                                 QString qualityMode);

} // namespace viewing

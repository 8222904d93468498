#pragma once

#include "core/api_response.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// The small steps every area's service calls share.

// Sends one call and throws the service's text, else the fallback, unless it succeeded; an
// ApiError carrying the status when `withStatus`. A client that is gone fails with the fallback.
[[nodiscard]] QCoro::Task<ApiResponse> callService(ApiClient *api, QString path,
                                                   RequestOptions options, QString fallback,
                                                   bool withStatus = false);

// An identifier as one percent-encoded segment of a path: a slash, "?" or "#" in it stays
// inside the segment.
QString pathSegment(const QString &id);

// A text field of an answer; empty when absent or not text.
QString jsonString(const QJsonObject &object, QLatin1StringView key);

// An identifier the service may send as text or as a number.
QString jsonId(const QJsonValue &value);

/*
 * Declares the response builders shared by handlers and the router. Status aliases the responder's
 * status codes, so callers write http::Status::Ok.
 */
#pragma once

#include "core/http/api_failure.h"

#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace sim::http {

using Status = QHttpServerResponder::StatusCode;

QHttpServerResponse json(const QJsonObject &body, Status status = Status::Ok);
QHttpServerResponse json(const QJsonArray &body, Status status = Status::Ok);
QHttpServerResponse noContent();
QHttpServerResponse error(Status status, const QString &message, const QString &code = {});
// Keeps the ApiFailure's status, message, code and headers.
QHttpServerResponse failure(const ApiFailure &failure);
QHttpServerResponse redirect(const QUrl &location);
QHttpServerResponse html(const QString &page, Status status = Status::Ok);

} // namespace sim::http

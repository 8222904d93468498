/*
 * Small builders for the service's HTTP responses. error and failure produce the JSON error body
 * with "message" and an optional "code", which is what clients see for every refusal.
 */
#include "core/http/responses.h"

namespace sim::http {

QHttpServerResponse json(const QJsonObject &body, Status status)
{
    return QHttpServerResponse(body, status);
}

QHttpServerResponse json(const QJsonArray &body, Status status)
{
    return QHttpServerResponse(body, status);
}

QHttpServerResponse noContent()
{
    return QHttpServerResponse(Status::NoContent);
}

QHttpServerResponse error(Status status, const QString &message, const QString &code)
{
    QJsonObject body{{QStringLiteral("message"), message}};
    // An empty code is left out of the body rather than sent as "".
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    return QHttpServerResponse(body, status);
}

QHttpServerResponse failure(const ApiFailure &f)
{
    QHttpServerResponse response = error(f.status(), f.message(), f.code());
    // Headers attached with withHeader are copied onto the response after the error body is built.
    for (const auto &[name, value] : f.headers())
        response.addHeader(name, value);
    return response;
}

QHttpServerResponse redirect(const QUrl &location)
{
    QHttpServerResponse response(Status::Found);
    response.addHeader("Location", location.toEncoded());
    return response;
}

QHttpServerResponse html(const QString &page, Status status)
{
    return QHttpServerResponse("text/html; charset=utf-8", page.toUtf8(), status);
}

} // namespace sim::http

#pragma once

#include "core/api_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class RequestAbort;

using HttpHeader = std::pair<QByteArray, QByteArray>;
using HttpHeaders = QList<HttpHeader>;

// The value of a header (names compare without regard to case), or nothing when absent.
std::optional<QByteArray> findHeader(const HttpHeaders &headers, QByteArrayView name);

// What the caller asks for. A body that is present but empty still counts as a body.
struct RequestOptions
{
    QByteArray method = QByteArrayLiteral("GET");
    HttpHeaders headers;
    std::optional<QByteArray> body;
    // The body is multipart form data: it never gets the JSON content type.
    bool multipart = false;
    // The longest answer body accepted, in bytes; a longer one fails the call. Unset: the
    // client's limit for JSON answers. Downloads of files set their own (the file's size).
    std::optional<qint64> answerLimit;
    // Ends the request when thrown (see RequestAbort); none: the request runs to its end.
    std::shared_ptr<RequestAbort> abort;
    // Takes a successful (2xx) answer's body chunk by chunk as it arrives, instead of the
    // answer holding it: ApiResponse::body stays empty and answerLimit does not apply. A sink
    // that answers false ends the request (ApiClient::sinkFailure). Any other answer (an
    // error's message, a 401 before the renewal) is read whole as usual and never reaches the
    // sink. A transfer that ends early throws, whatever the sink already took.
    std::function<bool(QByteArrayView chunk)> sink;

    // A request whose body is the compact JSON text of the value.
    static RequestOptions json(QByteArray method, const QJsonObject &body);
    static RequestOptions json(QByteArray method, const QJsonArray &body);

    RequestOptions &setHeader(QByteArray name, QByteArray value);
};

// One field of a multipart/form-data body. A part with a file name is sent as a file.
struct FormPart
{
    QString name;
    QByteArray data;
    std::optional<QString> fileName;
    QByteArray contentType; // for files; application/octet-stream when empty
};

// A request carrying the parts as multipart/form-data, with the boundary in its Content-Type.
RequestOptions multipartRequest(QByteArray method, const QList<FormPart> &parts);

// The service's answer, whatever its status.
struct ApiResponse
{
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    bool ok() const { return status >= 200 && status <= 299; }
    std::optional<QByteArray> header(QByteArrayView name) const
    {
        return findHeader(headers, name);
    }
};

// The text to show for a failed answer: the service's `message` (whatever its type), else its
// `error`, else the fallback. A body that is not a JSON object gives the fallback.
QString readErrorText(const ApiResponse &response, const QString &fallback);

// The error for a failed answer: the service's `message` when it is text (else the fallback),
// the status, and the service's `code` when it is text.
ApiError toApiError(const ApiResponse &response, const QString &fallback);

// Throw the plain error (readErrorText) unless the answer is a success.
void requireSuccess(const ApiResponse &response, const QString &fallback);
// Throw the ApiError (toApiError) unless the answer is a success.
void requireSuccessOrApiError(const ApiResponse &response, const QString &fallback);

// The decoded JSON of a success body; a body that is not the JSON expected throws a
// UserError with the fallback.
QJsonValue jsonValue(const ApiResponse &response, const QString &fallback);
QJsonObject jsonObject(const ApiResponse &response, const QString &fallback);
QJsonArray jsonArray(const ApiResponse &response, const QString &fallback);

// A JSON number as decimal text, as a browser would print it (3, 2.5, -0.125).
QString jsonNumberText(double value);

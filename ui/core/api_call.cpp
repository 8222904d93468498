/*
 * Shared helpers for the service calls. callService sends a path through the client's apiFetch and
 * turns an unsuccessful answer into a thrown error. The other helpers percent-encode identifiers
 * for use in paths and read text or identifier fields from JSON answers.
 */
#include "core/api_call.h"

#include "core/api_client.h"
#include "core/errors.h"

#include <QUrl>

// Each call is named before it is awaited: g++ 12 destroys the temporaries of a co_await
// expression twice.
QCoro::Task<ApiResponse> callService(ApiClient *api, QString path, RequestOptions options,
                                     QString fallback, bool withStatus)
{
    // A null client throws before anything is sent, with the fallback text as the message.
    if (!api)
        throw UserError(fallback);
    QCoro::Task<ApiResponse> request = api->apiFetch(std::move(path), std::move(options));
    const ApiResponse response = co_await std::move(request);
    if (withStatus)
        requireSuccessOrApiError(response, fallback);
    else
        requireSuccess(response, fallback);
    co_return response;
}

QString pathSegment(const QString &id)
{
    // Every character except the unreserved ones is encoded, so "a/b" becomes "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString jsonString(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString jsonId(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return jsonNumberText(value.toDouble());
    return {};
}

/*
 * Builds request bodies (compact JSON, multipart form data) and turns the service's answers into
 * values or errors. Every answer body goes through parseJson, which accepts exactly one JSON value
 * of any type. readErrorText and toApiError pick the message out of an error body, and
 * requireSuccess and requireSuccessOrApiError throw them. jsonValue, jsonObject and jsonArray
 * throw the caller's fallback text when a body is not the JSON expected.
 */
#include "core/api_response.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

const QString messageKey = QStringLiteral("message");
const QString errorKey = QStringLiteral("error");
const QString codeKey = QStringLiteral("code");

// Any JSON text, scalars included; nothing when the bytes are not exactly one JSON value.
std::optional<QJsonValue> parseJson(const QByteArray &bytes)
{
    QJsonParseError error;
    // QJsonDocument only takes an object or array at top level, so the brackets let a scalar such
    // as 42 parse. The size check rejects "1,2", which parses as two elements, and an empty body,
    // which parses as none.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray('[' + bytes + ']'), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    const std::optional<QJsonValue> value = parseJson(bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

// How a browser turns a JSON value into text for an error message.
QString valueText(const QJsonValue &value)
{
    // Strings come back without quotes and objects and arrays as compact JSON; null and undefined
    // give the empty text.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return jsonNumberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Names in a multipart header, escaped the way browsers escape form field names.
QByteArray quotedFormName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    // Replacing CR, LF and the double quote keeps a name from ending the header line or its quoted
    // value; a"b becomes "a%22b".
    bytes.replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return '"' + bytes + '"';
}

} // namespace

std::optional<QByteArray> findHeader(const HttpHeaders &headers, QByteArrayView name)
{
    // A linear scan; when a name repeats, the first value wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

RequestOptions RequestOptions::json(QByteArray method, const QJsonObject &body)
{
    RequestOptions options;
    options.method = std::move(method);
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return options;
}

RequestOptions RequestOptions::json(QByteArray method, const QJsonArray &body)
{
    RequestOptions options;
    options.method = std::move(method);
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return options;
}

RequestOptions &RequestOptions::setHeader(QByteArray name, QByteArray value)
{
    // Every case-insensitive match is removed first, so setting "content-type" after
    // "Content-Type" leaves one header instead of two.
    headers.removeIf(
        [&name](const HttpHeader &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({std::move(name), std::move(value)});
    return *this;
}

RequestOptions multipartRequest(QByteArray method, const QList<FormPart> &parts)
{
    // A boundary that none of the parts contains.
    QByteArray boundary;
    const auto appearsInParts = [&parts](const QByteArray &candidate) {
        return std::any_of(parts.begin(), parts.end(),
                           [&candidate](const FormPart &p) { return p.data.contains(candidate); });
    };
    // A candidate found inside any part's data is drawn again, so the boundary can never be
    // mistaken for part of a file.
    do {
        QByteArray random(16, Qt::Uninitialized);
        // Fills 16 / 4 = 4 words, which covers the whole 16-byte buffer before it becomes 32 hex
        // characters.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()),
                                              random.size() / int(sizeof(quint32)));
        boundary = "----VeltraTeamFormBoundary" + random.toHex();
    } while (appearsInParts(boundary));

    QByteArray body;
    for (const FormPart &part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedFormName(part.name);
        if (part.fileName) {
            body += "; filename=" + quotedFormName(*part.fileName) + "\r\n";
            body += "Content-Type: " +
                    (part.contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream")
                                                : part.contentType) +
                    "\r\n";
        } else {
            body += "\r\n";
        }
        // The CRLF before the data ends the part's headers with a blank line; the one after it
        // comes before the next boundary line.
        body += "\r\n" + part.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";

    RequestOptions options;
    options.method = std::move(method);
    options.body = std::move(body);
    // The flag keeps the client from giving the body a JSON content type, and the header carries
    // the boundary the receiver needs to split the body.
    options.multipart = true;
    options.setHeader(QByteArrayLiteral("Content-Type"),
                      "multipart/form-data; boundary=" + boundary);
    return options;
}

QString readErrorText(const ApiResponse &response, const QString &fallback)
{
    const std::optional<QJsonObject> body = parseObject(response.body);
    if (!body)
        return fallback;
    // message wins over error, and a null counts as absent: {"message":null,"error":"x"} gives
    // "x", while a message of 0 gives "0".
    for (const QString &key : {messageKey, errorKey}) {
        const QJsonValue value = body->value(key);
        if (!value.isUndefined() && !value.isNull())
            return valueText(value);
    }
    return fallback;
}

ApiError toApiError(const ApiResponse &response, const QString &fallback)
{
    // Unlike readErrorText, a message that is not text keeps the fallback, and the code is read
    // instead of error. The whole parsed body, of any JSON type, goes along as the cause.
    const std::optional<QJsonValue> parsed = parseJson(response.body);
    QString message = fallback;
    std::optional<QString> code;
    if (parsed && parsed->isObject()) {
        const QJsonObject body = parsed->toObject();
        if (body.value(messageKey).isString())
            message = body.value(messageKey).toString();
        if (body.value(codeKey).isString())
            code = body.value(codeKey).toString();
    }
    return ApiError(std::move(message), response.status, std::move(code),
                    parsed.value_or(QJsonValue()));
}

void requireSuccess(const ApiResponse &response, const QString &fallback)
{
    if (!response.ok())
        throw UserError(readErrorText(response, fallback),
                        parseJson(response.body).value_or(QJsonValue()));
}

void requireSuccessOrApiError(const ApiResponse &response, const QString &fallback)
{
    if (!response.ok())
        throw toApiError(response, fallback);
}

QJsonValue jsonValue(const ApiResponse &response, const QString &fallback)
{
    std::optional<QJsonValue> value = parseJson(response.body);
    // An empty or malformed body throws with the fallback alone and no cause.
    if (!value)
        throw UserError(fallback);
    return *value;
}

QJsonObject jsonObject(const ApiResponse &response, const QString &fallback)
{
    const QJsonValue value = jsonValue(response, fallback);
    // The decoded value goes along as the cause, so a caller can still see, for instance, the
    // array that came where an object was expected.
    if (!value.isObject())
        throw UserError(fallback, value);
    return value.toObject();
}

QJsonArray jsonArray(const ApiResponse &response, const QString &fallback)
{
    const QJsonValue value = jsonValue(response, fallback);
    if (!value.isArray())
        throw UserError(fallback, value);
    return value.toArray();
}

QString jsonNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero, negative zero included, prints as "0".
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::abs(value);
    // Outside [1e-6, 1e21) the shortest exponent form is used. Inside it, fixed notation with the
    // fewest digits that round-trip is used, so 3 gives "3" and -0.125 gives "-0.125".
    if (magnitude >= 1e21 || magnitude < 1e-6)
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

/*
 * Decodes the payload segment of a dot-separated access token into a JSON object and reads the
 * role and administrator-id claims from it, trying each short claim name before the long-form one.
 * Every failure along the way gives nullopt instead of throwing: a missing segment, bad base64,
 * bad UTF-8, JSON that is not an object, or a claim that is not text.
 */
#include "core/token_claims.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace {

const QString longRoleClaim =
    QStringLiteral("http://schemas.microsoft.com/ws/2008/06/identity/claims/role");
const QString longNameIdClaim =
    QStringLiteral("http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier");

// The first of `keys` that the claims hold.
QJsonValue firstPresent(const QJsonObject &claims, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        const QJsonValue v = claims.value(key);
        // Null counts as absent: for {"role": null} plus a long-form role of "Administrator", the
        // long form is taken.
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue::Undefined;
}

std::optional<QString> text(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

} // namespace

namespace TokenClaims {

std::optional<QJsonObject> decode(const QString &token)
{
    const QStringList parts = token.split(u'.');
    // Only the second segment is read: "a" fails, while "a.b" and "a.b.c" both reach decoding.
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    // The URL-safe alphabet is mapped to standard base64 before decoding.
    payload.replace('-', '+').replace('_', '/');
    // A length of 4n+1 cannot be base64 and is rejected. Padding fills the rest: 6 characters get
    // "==" and 7 get "=".
    if (payload.size() % 4 == 1)
        return std::nullopt;
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless strict decoding: invalid bytes set hasError instead of quietly becoming
    // replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString json = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QString> role(const QString &token)
{
    const std::optional<QJsonObject> claims = decode(token);
    if (!claims)
        return std::nullopt;
    QJsonValue v = firstPresent(*claims, {QStringLiteral("role"), longRoleClaim});
    if (v.isArray()) {
        const QJsonArray list = v.toArray();
        // ["Administrator","X"] gives "Administrator"; an empty list gives no role.
        v = list.isEmpty() ? QJsonValue(QJsonValue::Undefined) : list.at(0);
    }
    return text(v);
}

std::optional<QString> administratorId(const QString &token)
{
    const std::optional<QJsonObject> claims = decode(token);
    if (!claims)
        return std::nullopt;
    return text(
        firstPresent(*claims, {QStringLiteral("sub"), QStringLiteral("nameid"), longNameIdClaim}));
}

QString roleLabel(const QString &role)
{
    if (role == QLatin1String("SuperAdministrator"))
        return QStringLiteral("Super Administrator");
    if (role == QLatin1String("Administrator"))
        return QStringLiteral("Administrator");
    if (role == QLatin1String("ReadOnlyMonitor"))
        return QStringLiteral("Read-Only Monitor");
    return role;
}

} // namespace TokenClaims

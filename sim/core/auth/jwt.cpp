/*
 * Signs and checks HS256 tokens with the secret held by JwtCodec. sign joins the base64url
 * compact-JSON header and claims with a dot and appends the base64url HMAC-SHA256 of that text.
 * verify splits a token, decodes its parts through decodePart, recomputes the HMAC over the first
 * two parts, and only then looks at expiry.
 */
#include "core/auth/jwt.h"

#include "core/auth/crypto.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace sim {

namespace {

std::optional<QJsonObject> decodePart(const QByteArray &part)
{
    const auto bytes = crypto::fromBase64Url(part);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

JwtCodec::JwtCodec(QByteArray secret)
    : m_secret(std::move(secret))
{}

QByteArray JwtCodec::signature(const QByteArray &signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_secret, QCryptographicHash::Sha256);
}

QString JwtCodec::sign(const QJsonObject &claims) const
{
    // Built once and reused by every call, since the header never changes.
    static const QByteArray header = crypto::base64Url(
        QJsonDocument(QJsonObject{{QStringLiteral("alg"), QStringLiteral("HS256")},
                                  {QStringLiteral("typ"), QStringLiteral("JWT")}})
            .toJson(QJsonDocument::Compact));
    const QByteArray input =
        header + '.' + crypto::base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(input + '.' + crypto::base64Url(signature(input)));
}

JwtCodec::Verified JwtCodec::verify(const QString &token, qint64 nowSeconds) const
{
    const QByteArray raw = token.toLatin1();
    const QList<QByteArray> parts = raw.split('.');
    // Anything other than exactly two dots gives an empty result.
    if (parts.size() != 3)
        return {};
    const auto header = decodePart(parts[0]);
    const auto claims = decodePart(parts[1]);
    const auto sig = crypto::fromBase64Url(parts[2]);
    // A header naming any algorithm other than HS256 is refused before the signature is checked.
    if (!header || !claims || !sig ||
        header->value(QStringLiteral("alg")).toString() != QStringLiteral("HS256"))
        return {};
    // The HMAC covers the parts exactly as received, so changing any byte of either part makes the
    // comparison fail.
    if (!crypto::constantTimeEquals(signature(parts[0] + '.' + parts[1]), *sig))
        return {Check::BadSignature, {}};
    const QJsonValue exp = claims->value(QStringLiteral("exp"));
    // A missing or non-numeric exp claim gives an empty result.
    if (!exp.isDouble())
        return {};
    // An exp equal to now already counts as expired: with exp 1000 and now 1000, the result is
    // Expired.
    if (static_cast<qint64>(exp.toDouble()) <= nowSeconds)
        return {Check::Expired, {}};
    return {Check::Valid, *claims};
}

} // namespace sim

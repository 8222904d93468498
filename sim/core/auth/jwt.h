#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace sim {

// Access tokens: JWT signed with HMAC-SHA256. Only HS256 is accepted on the way in.
class JwtCodec
{
public:
    enum class Check {
        Valid,
        Malformed,    // not three base64url parts of JSON, or another algorithm
        BadSignature, // not signed with this service's key
        Expired,      // `exp` is not in the future
    };

    struct Verified
    {
        Check check = Check::Malformed;
        QJsonObject claims; // set only when valid
    };

    explicit JwtCodec(QByteArray secret);

    QString sign(const QJsonObject &claims) const;
    Verified verify(const QString &token, qint64 nowSeconds) const;

private:
    QByteArray signature(const QByteArray &signingInput) const;

    QByteArray m_secret;
};

} // namespace sim

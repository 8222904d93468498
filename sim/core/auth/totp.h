#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Time-based one-time passwords (RFC 6238 over RFC 4226): HMAC-SHA1, 30-second steps.
namespace sim::totp {

constexpr int stepSeconds = 30;
constexpr int codeDigits = 6;

qint64 stepAt(qint64 unixSeconds);
QString code(const QByteArray &key, qint64 step, int digits = codeDigits);

// The step whose code equals `code`, searching `window` steps either side of now.
std::optional<qint64> matchStep(const QByteArray &key, const QString &code, qint64 unixSeconds,
                                int window = 1);

// RFC 4648 base32 (upper case, no padding), the form authenticator apps take keys in.
QString base32Encode(const QByteArray &data);
// Accepts lower case, spaces and padding; nothing for any other character.
std::optional<QByteArray> base32Decode(const QString &text);

// The provisioning address an authenticator app reads ("otpauth://totp/...").
QString otpauthUri(const QString &issuer, const QString &account, const QString &base32Secret);

} // namespace sim::totp

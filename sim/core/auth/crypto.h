#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sim::crypto {

QByteArray randomBytes(int count);
// Random bytes as unpadded base64url text: refresh tokens, reset tokens, ids of flows.
QString randomToken(int bytes = 32);

QByteArray base64Url(const QByteArray &data);
std::optional<QByteArray> fromBase64Url(const QByteArray &text);

// SHA-256 as lower-case hexadecimal; how tokens and recovery codes are stored.
QString sha256Hex(const QString &text);

// Compares without leaking where the first difference is.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace sim::crypto

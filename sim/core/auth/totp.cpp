/*
 * Computes and checks time-based one-time codes, and converts key bytes to and from base32 for
 * authenticator apps. Time is split into 30-second steps. code() runs an HMAC over the step number
 * with the key and reduces it to a fixed count of decimal digits, and matchStep() tries the steps
 * around now. otpauthUri() packages a base32 key with the same algorithm, digit count and period,
 * so an app set up from it produces codes matchStep() accepts.
 */
#include "core/auth/totp.h"

#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

namespace sim::totp {

namespace {

const char base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

} // namespace

qint64 stepAt(qint64 unixSeconds)
{
    // Integer division: 59 seconds gives step 1 and 60 gives step 2.
    return unixSeconds / stepSeconds;
}

QString code(const QByteArray &key, qint64 step, int digits)
{
    QByteArray counter(8, Qt::Uninitialized);
    // The step becomes an 8-byte big-endian counter, which is the HMAC input.
    qToBigEndian(static_cast<quint64>(step), counter.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    // The low 4 bits of the last of the 20 MAC bytes pick an offset from 0 to 15, so offset+3
    // stays within the MAC.
    const int offset = mac[mac.size() - 1] & 0x0f;
    // The top bit is masked off to give a non-negative 31-bit value; the other bytes go through
    // quint8 so a negative char cannot spill set bits into higher positions.
    const quint32 binary = (static_cast<quint32>(mac[offset] & 0x7f) << 24) |
                           (static_cast<quint32>(static_cast<quint8>(mac[offset + 1])) << 16) |
                           (static_cast<quint32>(static_cast<quint8>(mac[offset + 2])) << 8) |
                           static_cast<quint32>(static_cast<quint8>(mac[offset + 3]));
    quint32 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    // Left-padded with zeros, so 4821 with 6 digits becomes "004821".
    return QStringLiteral("%1").arg(binary % modulus, digits, 10, QLatin1Char('0'));
}

std::optional<qint64> matchStep(const QByteArray &key, const QString &candidate, qint64 unixSeconds,
                                int window)
{
    // A candidate of the wrong length is refused before any HMAC is computed.
    if (candidate.size() != codeDigits)
        return std::nullopt;
    const qint64 now = stepAt(unixSeconds);
    // With window 1, three steps are tried: the previous one, the current one and the next one.
    for (qint64 step = now - window; step <= now + window; ++step) {
        if (code(key, step) == candidate)
            return step;
    }
    return std::nullopt;
}

QString base32Encode(const QByteArray &data)
{
    QString out;
    // Bits collect in buffer and leave in groups of 5; older bits shifted past the top are dropped
    // harmlessly by the mask. One input byte gives two characters: the top 5 bits, then the last 3
    // padded with zeros.
    quint32 buffer = 0;
    int bits = 0;
    for (char c : data) {
        buffer = (buffer << 8) | static_cast<quint8>(c);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(base32Alphabet[(buffer >> (bits - 5)) & 0x1f]));
            bits -= 5;
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(base32Alphabet[(buffer << (5 - bits)) & 0x1f]));
    return out;
}

std::optional<QByteArray> base32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar ch : text) {
        // Spaces and '=' are skipped anywhere in the text, not only at the end.
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('='))
            continue;
        // toUpper makes lower case valid; a character outside Latin-1 becomes 0 and is refused
        // below.
        const char c = ch.toUpper().toLatin1();
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<quint32>(value);
        bits += 5;
        // Fewer than 8 bits left at the end are dropped, so decoding the output of base32Encode
        // gives back the original bytes.
        if (bits >= 8) {
            out.append(static_cast<char>((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

QString otpauthUri(const QString &issuer, const QString &account, const QString &base32Secret)
{
    QUrl url;
    url.setScheme(QStringLiteral("otpauth"));
    url.setHost(QStringLiteral("totp"));
    // The label has the form issuer:account; FullyEncoded output percent-encodes characters such
    // as spaces in it.
    url.setPath(QLatin1Char('/') + issuer + QLatin1Char(':') + account);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("secret"), base32Secret);
    query.addQueryItem(QStringLiteral("issuer"), issuer);
    query.addQueryItem(QStringLiteral("algorithm"), QStringLiteral("SHA1"));
    query.addQueryItem(QStringLiteral("digits"), QString::number(codeDigits));
    query.addQueryItem(QStringLiteral("period"), QString::number(stepSeconds));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace sim::totp

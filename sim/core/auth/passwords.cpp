/*
 * Hashes and checks passwords with salted PBKDF2-SHA256, judges new passwords against per-role
 * rules, and makes random temporary passwords. hash() draws a fresh salt, derives a key and packs
 * scheme, rounds, salt and key into one '$'-separated string. verify() splits that string, derives
 * again with the stored rounds and salt, and compares the two keys. The round count travels inside
 * the stored value, so changing what callers pass to hash() leaves older hashes checkable.
 */
#include "core/auth/passwords.h"

#include "core/auth/crypto.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace sim::passwords {

namespace {

constexpr int saltBytes = 16;
constexpr int keyBytes = 32;
const QLatin1String scheme("pbkdf2-sha256");

// The password is turned into UTF-8 bytes before derivation, so the same text always gives the
// same key; the output is keyBytes (32) bytes long.
QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              rounds, keyBytes);
}

} // namespace

QString hash(const QString &password, int rounds)
{
    // A new 16-byte salt on every call makes two hashes of one password differ.
    const QByteArray salt = crypto::randomBytes(saltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(scheme)
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, rounds).toBase64()));
}

bool verify(const QString &password, const QString &stored)
{
    // Base64 never contains '$', so a well-formed value splits into exactly four parts, for
    // example "pbkdf2-sha256$600000$<salt>$<key>".
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != scheme)
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // A key of the wrong length is refused before any derivation runs, so a truncated stored key
    // can never compare equal.
    if (!salt || !key || key.decoded.size() != keyBytes)
        return false;
    return crypto::constantTimeEquals(derive(password, salt.decoded, rounds), key.decoded);
}

} // namespace sim::passwords

namespace sim::passwords {

std::optional<QString> administratorPolicyProblem(const QString &password)
{
    if (password.size() < 8)
        return QStringLiteral("The new password must be at least 8 characters.");
    bool upper = false;
    bool digitOrSymbol = false;
    for (QChar c : password) {
        upper = upper || c.isUpper();
        // Any character that is neither a letter nor a space, such as '!' or '_', counts as a
        // symbol.
        digitOrSymbol = digitOrSymbol || c.isDigit() || (!c.isLetter() && !c.isSpace());
    }
    if (!upper)
        return QStringLiteral("The new password needs at least one uppercase letter.");
    if (!digitOrSymbol)
        return QStringLiteral("The new password needs at least one number or symbol.");
    return std::nullopt;
}

std::optional<QString> employeePolicyProblem(const QString &password)
{
    if (password.size() < 12)
        return QStringLiteral("Your new password must be at least 12 characters.");
    return std::nullopt;
}

QString temporary(int length)
{
    QString password;
    password.reserve(length);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        password.append(QLatin1Char(temporaryAlphabet.at(
            qsizetype(generator->bounded(quint32(temporaryAlphabet.size()))))));
    return password;
}

} // namespace sim::passwords

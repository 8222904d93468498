#pragma once

#include <QString>

namespace sim::passwords {

// A salted PBKDF2-SHA256 hash, stored as "pbkdf2-sha256$<rounds>$<salt>$<key>" (base64), so
// hashes made with other round counts stay verifiable.
QString hash(const QString &password, int rounds);
// False for a wrong password and for a stored value this program cannot read.
bool verify(const QString &password, const QString &stored);

// The letters a temporary password is made of: no 0, O, o, 1, l or I, which read alike when
// the password is handed over on paper or by voice.
inline constexpr QLatin1String temporaryAlphabet{
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789"};
// A temporary password of `length` letters of that alphabet from the system's secure source.
QString temporary(int length = 20);

} // namespace sim::passwords

#include <optional>

namespace sim::passwords {

// What is wrong with a new administrator password: at least 8 characters, an upper-case
// letter, and a digit or symbol.
std::optional<QString> administratorPolicyProblem(const QString &password);
// What is wrong with a new employee password: at least 12 characters.
std::optional<QString> employeePolicyProblem(const QString &password);

} // namespace sim::passwords

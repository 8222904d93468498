#pragma once

#include <QString>

namespace sim::passwords {

// A salted PBKDF2-SHA256 hash, stored as "pbkdf2-sha256$<rounds>$<salt>$<key>" (base64), so
// hashes made with other round counts stay verifiable.
QString hash(const QString &password, int rounds);
// False for a wrong password and for a stored value this program cannot read.
bool verify(const QString &password, const QString &stored);

} // namespace sim::passwords

#include <optional>

namespace sim::passwords {

// What is wrong with a new administrator password: at least 8 characters, an upper-case
// letter, and a digit or symbol.
std::optional<QString> administratorPolicyProblem(const QString &password);
// What is wrong with a new employee password: at least 12 characters.
std::optional<QString> employeePolicyProblem(const QString &password);

} // namespace sim::passwords

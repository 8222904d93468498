#pragma once

#include <QColor>
#include <QString>

#include <array>

// How an avatar without a picture looks: initials on one of eight two-colour gradients.
namespace AvatarRules {

inline constexpr int gradientCount = 8;

struct Gradient
{
    QColor from; // top left
    QColor to;   // bottom right
};

// The first letters of the first two words of the name, upper-cased; "?" when the name has
// no word.
QString initials(const QString &name);
// The first letters of the first and the last word (one word: its first letter), upper-cased;
// "?" when the name has no word.
QString firstLastInitials(const QString &name);

// The gradient's number for some initials: a 31-multiplier hash over the UTF-16 units,
// kept as an unsigned 32-bit number, modulo the number of gradients.
quint32 hash(const QString &initials);
int gradientIndex(const QString &initials);

const std::array<Gradient, gradientCount> &gradients();

} // namespace AvatarRules

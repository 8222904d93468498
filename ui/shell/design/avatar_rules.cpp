#include "shell/design/avatar_rules.h"

#include <QStringList>

namespace AvatarRules {

namespace {

// The first character, whole even when it takes two UTF-16 units.
QString firstCharacter(const QString &word)
{
    const qsizetype length = word.size() > 1 && word.at(0).isHighSurrogate() ? 2 : 1;
    return word.left(length);
}

} // namespace

QString initials(const QString &name)
{
    QString result;
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        result += firstCharacter(words.at(i));
    if (result.isEmpty())
        return QStringLiteral("?");
    return result.toUpper();
}

QString firstLastInitials(const QString &name)
{
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString result = firstCharacter(words.first());
    if (words.size() > 1)
        result += firstCharacter(words.last());
    return result.toUpper();
}

quint32 hash(const QString &initials)
{
    quint32 h = 0;
    for (const QChar c : initials)
        h = h * 31u + c.unicode();
    return h;
}

int gradientIndex(const QString &initials)
{
    return static_cast<int>(hash(initials) % gradientCount);
}

const std::array<Gradient, gradientCount> &gradients()
{
    // White initials stay readable on each of these.
    static const std::array<Gradient, gradientCount> table{{
        {QColor(0x6366f1), QColor(0x8b5cf6)}, // indigo, violet
        {QColor(0x2563eb), QColor(0x0891b2)}, // blue, cyan
        {QColor(0x059669), QColor(0x0d9488)}, // emerald, teal
        {QColor(0xd97706), QColor(0xea580c)}, // amber, orange
        {QColor(0xe11d48), QColor(0xdb2777)}, // rose, pink
        {QColor(0x0284c7), QColor(0x4f46e5)}, // sky, indigo
        {QColor(0xc026d3), QColor(0x7c3aed)}, // fuchsia, purple
        {QColor(0x475569), QColor(0x64748b)}, // slate
    }};
    return table;
}

} // namespace AvatarRules

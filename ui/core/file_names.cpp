#include "core/file_names.h"

#include "names/windows_names.h"

#include <QStringList>

namespace file_names {

namespace {

constexpr qsizetype maxNameLength = 80;
constexpr qsizetype maxNameBytes = 120;

bool isRefused(QChar c)
{
    switch (c.unicode()) {
    case '<':
    case '>':
    case ':':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
    case '"':
        return true;
    default:
        // C0 controls, and DEL with the C1 controls, which the archive store refuses too.
        return c.unicode() <= 0x1F || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    }
}

void dropTrailingDotsAndSpaces(QString &name)
{
    qsizetype end = name.size();
    while (end > 0 &&
           (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1) == QLatin1Char(' ')))
        --end;
    name.truncate(end);
}

// Cuts to at most `units` UTF-16 units without splitting a surrogate pair.
void cutTo(QString &name, qsizetype units)
{
    if (name.size() <= units)
        return;
    if (name.at(units - 1).isHighSurrogate())
        --units;
    name.truncate(units);
}

} // namespace

QString safeFileName(const QString &text, const QString &fallback)
{
    QString name = text;
    for (QChar &c : name) {
        if (isRefused(c))
            c = QLatin1Char('_');
    }
    dropTrailingDotsAndSpaces(name);
    name = name.trimmed();
    if (name.isEmpty())
        name = fallback;
    cutTo(name, maxNameLength);
    // The archive store takes at most 120 UTF-8 bytes a segment and no segment ending in a
    // full stop or a space; a cut name must still be one it accepts, or the file could never
    // be saved.
    while (name.toUtf8().size() > maxNameBytes)
        cutTo(name, name.size() - 1);
    dropTrailingDotsAndSpaces(name);
    name = name.trimmed();
    if (name.isEmpty())
        name = fallback;
    return name;
}

QString stemFrom(const QStringList &candidates, const QString &fallback)
{
    for (const QString &candidate : candidates) {
        const QString name = safeFileName(candidate, QString());
        if (!name.isEmpty() && !windows_names::isReservedDeviceName(name))
            return name;
    }
    return fallback;
}

} // namespace file_names

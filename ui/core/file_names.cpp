#include "core/file_names.h"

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

bool isReservedDeviceName(const QString &name)
{
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList names = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (names.contains(stem))
        return true;
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar d = stem.at(3);
        return (d >= u'1' && d <= u'9') || d == u'\u00b9' || d == u'\u00b2' || d == u'\u00b3';
    }
    return false;
}

QString stemFrom(const QStringList &candidates, const QString &fallback)
{
    for (const QString &candidate : candidates) {
        const QString name = safeFileName(candidate, QString());
        if (!name.isEmpty() && !isReservedDeviceName(name))
            return name;
    }
    return fallback;
}

} // namespace file_names

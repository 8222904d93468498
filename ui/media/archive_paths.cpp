#include "media/archive_paths.h"

namespace archive_paths {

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

QString safeArchiveName(const QString &text, const QString &fallback)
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

QString shortKey(const PendingMediaItem &item)
{
    QString source = item.key;
    if (item.kind == media_kind::screenshot) {
        const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            source = source.mid(slash + 1);
    }
    QString key;
    for (const QChar c : std::as_const(source)) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            key.append(c);
            if (key.size() == 8)
                break;
        }
    }
    return key;
}

QString archivePathFor(const PendingMediaItem &item, const QTimeZone &zone)
{
    const bool recording = item.kind == media_kind::recording;
    const QString employeeFolder = safeArchiveName(item.employeeName + QStringLiteral(" (") +
                                                   item.vmName + QStringLiteral(")"));
    const QDateTime local = item.capturedUtc.toTimeZone(zone);
    const QString day = local.toString(QStringLiteral("yyyy-MM-dd"));
    const QString kindFolder =
        recording ? QStringLiteral("Recordings") : QStringLiteral("Screenshots");
    QString extension = item.fileExtension;
    if (extension.isEmpty())
        extension = recording ? QStringLiteral("mp4") : QStringLiteral("jpg");
    extension = safeArchiveName(extension, QStringLiteral("bin"));
    const QString fileName = local.toString(QStringLiteral("HH-mm-ss")) + QLatin1Char('_') +
                             shortKey(item) + QLatin1Char('.') + extension;
    return employeeFolder + QLatin1Char('/') + day + QLatin1Char('/') + kindFolder +
           QLatin1Char('/') + fileName;
}

} // namespace archive_paths

#include "media/archive_paths.h"

#include "core/file_names.h"

namespace archive_paths {

QString safeArchiveName(const QString &text, const QString &fallback)
{
    return file_names::safeFileName(text, fallback);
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

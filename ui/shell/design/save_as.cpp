/*
 * Writes bytes to a file the user chose and tells the save dialog where to open. writeFile builds
 * its error sentences from the file's name and the QSaveFile error, and returns an empty string
 * once the file is committed.
 */
#include "shell/design/save_as.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace save_as {

QString localPath(const QUrl &file)
{
    return file.isLocalFile() ? file.toLocalFile() : QString();
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    const QString name = QFileInfo(path).fileName();
    const auto failed = [&](const QString &reason) {
        return QStringLiteral("Could not save \u201c%1\u201d: %2").arg(name, reason);
    };
    if (path.isEmpty())
        return QStringLiteral("Could not save the file: no file was chosen.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // The reason is read before cancelWriting, which abandons the temporary file so the target
    // keeps its old content.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace save_as

QUrl SaveAs::startFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QUrl SaveAs::suggestedFile(const QString &fileName)
{
    return QUrl::fromLocalFile(QDir(startFolder().toLocalFile()).filePath(fileName));
}

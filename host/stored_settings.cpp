/*
 * Keeps the last chosen archive folder in a small JSON file. resolvePath builds the file's path
 * and creates its folder, load reads the file back and checks it, and save writes the text that
 * serialize produces.
 */
#include "host/stored_settings.h"

#include "host/app_config.h"
#include "host/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

StoredSettings::StoredSettings(QString appDataDir)
    : m_appDataDir(std::move(appDataDir))
{}

QString StoredSettings::resolvePath() const
{
    const QString dir = QDir(m_appDataDir).filePath(AppConfig::identifier);
    // The result of mkpath is ignored; if the folder cannot be made, load then returns none and
    // save throws when the file fails to open.
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("archive.json"));
}

std::optional<QString> StoredSettings::load() const
{
    QFile file(resolvePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue folder = doc.object().value(QLatin1String("folder"));
    if (!folder.isString())
        return std::nullopt;
    const QString path = folder.toString();
    // A stored folder that has since been deleted, or replaced by a file, reads as none, so
    // callers only get a path that is a directory at the time of the call.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

QByteArray StoredSettings::serialize(const std::optional<QString> &folder)
{
    // With no folder the file holds {"folder": null}.
    QByteArray value = "null";
    if (folder) {
        // Let QJsonDocument escape the string, then take it out of its array.
        const QByteArray array = QJsonDocument(QJsonArray{*folder}).toJson(QJsonDocument::Compact);
        // Dropping the first and last byte of the compact array leaves the quoted, escaped string,
        // e.g. ["C:\\a"] becomes "C:\\a".
        value = array.mid(1, array.size() - 2);
    }
    return "{\n  \"folder\": " + value + "\n}";
}

void StoredSettings::save(const std::optional<QString> &folder) const
{
    QFile file(resolvePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::SystemError(file.errorString());
    const QByteArray content = serialize(folder);
    // A short write or a failed flush is reported with the same exception as a failed open.
    if (file.write(content) != content.size() || !file.flush())
        throw platform::SystemError(file.errorString());
}

#pragma once

#include <QString>

#include <optional>

// archive.json in the application's roaming data folder: the archive folder chosen last.
class StoredSettings
{
public:
    // `appDataDir` is the roaming application-data folder (platform::roamingAppDataDir()).
    explicit StoredSettings(QString appDataDir);

    // The settings file's path; creates its folder (and missing parents) on the way.
    QString resolvePath() const;

    // The stored folder when it names an existing directory now; every failure reads as none.
    std::optional<QString> load() const;

    // Overwrites the file in place with {"folder": …}; throws platform::SystemError.
    void save(const std::optional<QString> &folder) const;

    // The file's content for `folder`: a two-space indented JSON object.
    static QByteArray serialize(const std::optional<QString> &folder);

private:
    QString m_appDataDir;
};

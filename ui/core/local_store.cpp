/*
 * Keeps string preferences in one INI file through QSettings and writes each change to disk at
 * once. Every call first checks the settings status, so a file that cannot be read or written
 * gives empty reads and silently dropped writes.
 */
#include "core/local_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

LocalStore &LocalStore::instance()
{
    static LocalStore store(
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("localstore.ini")));
    return store;
}

LocalStore::LocalStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    // Creates the folder so that later sync() calls can write the file.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

LocalStore::~LocalStore() = default;

bool LocalStore::usable() const
{
    return m_settings->status() == QSettings::NoError;
}

std::optional<QString> LocalStore::value(const QString &key) const
{
    if (!usable())
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    // A key never set reads as nullopt, not as an empty text.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void LocalStore::setValue(const QString &key, const QString &value)
{
    if (!usable())
        return;
    m_settings->setValue(key, value);
    m_settings->sync();
}

void LocalStore::remove(const QString &key)
{
    if (!usable())
        return;
    m_settings->remove(key);
    m_settings->sync();
}

#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The console's few preferences (session flag, remembered e-mail, theme, open tabs…): one INI
// file in the application's configuration folder, under the same keys a browser's local
// storage would hold. A store that cannot be read reads as empty and ignores writes.
class LocalStore
{
public:
    // The process's store, in the application's configuration folder.
    static LocalStore &instance();

    // A store kept in `filePath` (tests).
    explicit LocalStore(const QString &filePath);
    ~LocalStore();

    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    bool usable() const;

    std::unique_ptr<QSettings> m_settings;
};

#pragma once

#include "areas/policies/settings_catalogue.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QString>

#include <optional>

namespace sim {

class Database;

// The values of the catalogue's settings: one fleet-wide value each (the service's settings
// table; the catalogue's default while none is stored) and, for the settings that allow it, a
// workstation's own value.
class SettingsStore
{
public:
    explicit SettingsStore(Database &db)
        : m_db(db)
    {}

    // The fleet-wide value. Media.RetentionHours has none of its own: it reads the recordings'
    // retention period of the organisation ("" for none).
    QString fleetValue(const SettingSpec &spec, const QString &organizationId = {});
    std::optional<QString> vmValue(const QString &vmId, const QString &key);
    // The value in effect on a workstation: its own, else the fleet's.
    QString effectiveValue(const QString &vmId, const QString &key);

    // The lists the console reads: fleet-wide entries {key, value, group, overrideOnly}, and a
    // workstation's {key, value, group, overridable, source, globalValue}.
    QJsonArray fleetList(const QString &organizationId);
    QJsonArray vmList(const QString &vmId, const QString &organizationId);

    // The caller has checked the values (see the settings routes).
    void setFleetValue(const QString &key, const QString &value);
    void setVmValue(const QString &vmId, const QString &key, const QString &value,
                    const QDateTime &at);
    // False when the workstation had no value of its own.
    bool clearVmValue(const QString &vmId, const QString &key);

private:
    Database &m_db;
};

} // namespace sim

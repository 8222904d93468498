/*
 * Resolves the catalogue's settings to the values in effect. Fleet-wide values come from the
 * service settings store, or from the recordings' retention period for Media.RetentionHours. A
 * workstation's own values are rows of vm_setting_overrides keyed by machine and setting.
 * effectiveValue and vmList apply an override only when the catalogue marks the entry overridable,
 * so a row for any other key is ignored. The writers store the text exactly as given, without
 * checking it against the catalogue.
 */
#include "areas/policies/settings_store.h"

#include "areas/media/media_retention.h"
#include "areas/shell/service_settings.h"
#include "core/db/database.h"
#include "core/json_values.h"

#include <QJsonObject>

namespace sim {

namespace {
// Compared with spec.key in fleetValue to route this one setting to the retention period.
const QString mediaRetentionHours = QStringLiteral("Media.RetentionHours");
// Values of the "source" member in vmList: whether the shown value is the machine's own or the
// fleet's.
const QString sourceVm = QStringLiteral("Vm");
const QString sourceGlobal = QStringLiteral("Global");
} // namespace

QString SettingsStore::fleetValue(const SettingSpec &spec, const QString &organizationId)
{
    // For this key, a value written with setFleetValue is never read back here.
    if (spec.key == mediaRetentionHours) {
        // The recordings' retention period in effect for the organisation: its own, else the
        // service's default.
        return QString::number(
            retention::effective(m_db, organizationId, QStringLiteral("Recording")).hours);
    }
    // Only a null text counts as nothing stored; a stored empty text is returned as it is.
    const QString stored = ServiceSettingsStore(m_db).value(spec.key);
    return stored.isNull() ? spec.defaultValue : stored;
}

std::optional<QString> SettingsStore::vmValue(const QString &vmId, const QString &key)
{
    // The primary key (virtual_machine_id, key) allows at most one row, so one() sees the only
    // candidate.
    const auto row = m_db.one(QStringLiteral("SELECT value FROM vm_setting_overrides WHERE "
                                             "virtual_machine_id = ? AND key = ?"),
                              {vmId, key});
    if (!row)
        return std::nullopt;
    return columnText(*row, "value");
}

QString SettingsStore::effectiveValue(const QString &vmId, const QString &key)
{
    const SettingSpec *spec = settings_catalogue::find(key);
    // An unknown key yields an empty text rather than any fleet value.
    if (!spec)
        return {};
    if (spec->overridable) {
        if (auto own = vmValue(vmId, key))
            return *own;
    }
    // COALESCE maps a machine with no organisation to '', and an unknown machine id also ends with
    // '' because no row comes back.
    const auto org = m_db.one(QStringLiteral("SELECT COALESCE(organization_id, '') FROM "
                                             "virtual_machines WHERE id = ?"),
                              {vmId});
    return fleetValue(*spec, org ? org->value(0).toString() : QStringLiteral(""));
}

QJsonArray SettingsStore::fleetList(const QString &organizationId)
{
    QJsonArray list;
    for (const SettingSpec &s : settings_catalogue::all()) {
        list.append(QJsonObject{{QStringLiteral("key"), s.key},
                                {QStringLiteral("value"), fleetValue(s, organizationId)},
                                {QStringLiteral("group"), s.group},
                                {QStringLiteral("overrideOnly"), s.overrideOnly}});
    }
    return list;
}

QJsonArray SettingsStore::vmList(const QString &vmId, const QString &organizationId)
{
    // Reads all of the machine's overrides in one query, instead of calling vmValue once per
    // entry.
    QHash<QString, QString> own;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT key, value FROM vm_setting_overrides WHERE "
                                 "virtual_machine_id = ?"),
                  {vmId}))
        own.insert(columnText(row, "key"), columnText(row, "value"));
    QJsonArray list;
    for (const SettingSpec &s : settings_catalogue::all()) {
        const QString global = fleetValue(s, organizationId);
        // A row for a key that is not overridable is shown as the fleet value with source
        // "Global".
        const bool overridden = s.overridable && own.contains(s.key);
        list.append(QJsonObject{{QStringLiteral("key"), s.key},
                                {QStringLiteral("value"), overridden ? own.value(s.key) : global},
                                {QStringLiteral("group"), s.group},
                                {QStringLiteral("overridable"), s.overridable},
                                {QStringLiteral("source"), overridden ? sourceVm : sourceGlobal},
                                {QStringLiteral("globalValue"), global}});
    }
    return list;
}

void SettingsStore::setFleetValue(const QString &key, const QString &value)
{
    // Writes through to the service settings without any check; for Media.RetentionHours,
    // fleetValue never reads this value back.
    ServiceSettingsStore(m_db).setValue(key, value);
}

void SettingsStore::setVmValue(const QString &vmId, const QString &key, const QString &value,
                               const QDateTime &at)
{
    // An upsert: a second call for the same machine and key replaces both the value and the time
    // instead of failing on the primary key.
    m_db.exec(QStringLiteral("INSERT INTO vm_setting_overrides (virtual_machine_id, key, value, "
                             "updated_utc) VALUES (?, ?, ?, ?) ON CONFLICT (virtual_machine_id, "
                             "key) DO UPDATE SET value = excluded.value, updated_utc = "
                             "excluded.updated_utc"),
              {vmId, key, value, isoUtc(at)});
}

bool SettingsStore::clearVmValue(const QString &vmId, const QString &key)
{
    // True only if a row was deleted; the primary key means at most one row can match.
    return m_db.change(QStringLiteral("DELETE FROM vm_setting_overrides WHERE virtual_machine_id "
                                      "= ? AND key = ?"),
                       {vmId, key}) > 0;
}

} // namespace sim

/*
 * Keeps service-wide text settings and security control rows in the database, one row per key in
 * each table. Flags are stored as the texts "true" and "false" on top of the same value and
 * setValue pair, so flags and plain values share one key space. Both writers upsert on the key, so
 * writing a key again replaces its row instead of adding one.
 */
#include "areas/shell/service_settings.h"

#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

QString ServiceSettingsStore::value(const QString &key)
{
    const auto row =
        m_db.one(QStringLiteral("SELECT value FROM service_settings WHERE key = ?"), {key});
    return row ? columnText(*row, "value") : QString();
}

void ServiceSettingsStore::setValue(const QString &key, const QString &value)
{
    // The ON CONFLICT clause turns a second write of an existing key into an overwrite instead of
    // a primary-key failure.
    m_db.exec(QStringLiteral("INSERT INTO service_settings (key, value) VALUES (?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
              {key, value});
}

bool ServiceSettingsStore::flag(const QString &key, bool fallback)
{
    // Only the exact lowercase texts match: a stored "TRUE", "1" or an absent key all give the
    // fallback.
    const QString text = value(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

void ServiceSettingsStore::setFlag(const QString &key, bool on)
{
    setValue(key, on ? QStringLiteral("true") : QStringLiteral("false"));
}

void SecurityControlStore::upsert(const QString &key, const QString &label, bool enforced)
{
    // Upserting an existing key replaces its label as well as its enforced state, which is bound
    // as 1 or 0.
    m_db.exec(
        QStringLiteral("INSERT INTO security_controls (key, label, enforced) VALUES (?, ?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET label = excluded.label, "
                       "enforced = excluded.enforced"),
        {key, label, enforced ? 1 : 0});
}

SecurityPosture SecurityControlStore::posture()
{
    // SUM over an empty table is NULL, so COALESCE makes an empty table read as 0 enforced of 0.
    const auto row = m_db.one(QStringLiteral("SELECT COUNT(*) AS total, "
                                             "COALESCE(SUM(enforced <> 0), 0) AS enforced "
                                             "FROM security_controls"));
    SecurityPosture posture;
    if (row) {
        posture.totalCount = row->value(QStringLiteral("total")).toInt();
        posture.enforcedCount = row->value(QStringLiteral("enforced")).toInt();
    }
    return posture;
}

} // namespace sim

#pragma once

#include <QString>

namespace sim {

class Database;

namespace settings {
// Whether the DNS-filtering module is switched on for the service.
inline const QString veltraDnsEnabled = QStringLiteral("VeltraDns.Enabled");
// Seconds of heartbeat silence after which a workstation is marked Reconnecting, and Offline.
inline const QString heartbeatDegradedSeconds = QStringLiteral("Heartbeat.DegradedSeconds");
inline const QString heartbeatOfflineSeconds = QStringLiteral("Heartbeat.OfflineSeconds");
// The quality a live view opens at when the console names none (a quality mode).
inline const QString streamingDefaultQuality = QStringLiteral("Streaming.DefaultQuality");
// Whether the deployment recorded the legal sign-off without which no microphone call may
// open the employee's microphone, whatever the policy and the consents say.
inline const QString microphoneLegalSignOff = QStringLiteral("Microphone.LegalSignOffRecorded");
} // namespace settings

// Service-wide settings, one text value per "Area.Name" key.
class ServiceSettingsStore
{
public:
    explicit ServiceSettingsStore(Database &db)
        : m_db(db)
    {}

    // Null when the key has no value.
    QString value(const QString &key);
    void setValue(const QString &key, const QString &value);

    // "true" and "false"; an absent or other value reads as `fallback`.
    bool flag(const QString &key, bool fallback = false);
    void setFlag(const QString &key, bool on);

private:
    Database &m_db;
};

// The organisation's security controls, of which the console shows how many are enforced.
struct SecurityPosture
{
    int enforcedCount = 0;
    int totalCount = 0;
};

class SecurityControlStore
{
public:
    explicit SecurityControlStore(Database &db)
        : m_db(db)
    {}

    void upsert(const QString &key, const QString &label, bool enforced);
    SecurityPosture posture();

private:
    Database &m_db;
};

} // namespace sim

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class Database;

// The capabilities a monitoring policy switches, in the order the console shows them.
namespace policy_keys {
inline const QString screenStreaming = QStringLiteral("screenStreaming");
inline const QString screenRecording = QStringLiteral("screenRecording");
inline const QString nightRecording = QStringLiteral("nightRecording");
inline const QString activityLogging = QStringLiteral("activityLogging");
inline const QString periodicScreenshots = QStringLiteral("periodicScreenshots");
inline const QString urlFiltering = QStringLiteral("urlFiltering");
inline const QString gitHubAccountRestriction = QStringLiteral("gitHubAccountRestriction");
inline const QString deviceLockdown = QStringLiteral("deviceLockdown");
inline const QString blockedApplicationReporting = QStringLiteral("blockedApplicationReporting");
inline const QString audio = QStringLiteral("audio");
inline const QString remoteControl = QStringLiteral("remoteControl");
inline const QString twoWayChat = QStringLiteral("twoWayChat");
inline const QString microphone = QStringLiteral("microphone");
inline const QString antiTamper = QStringLiteral("antiTamper");
inline const QString violationLockout = QStringLiteral("violationLockout");
inline const QString maintenanceMode = QStringLiteral("maintenanceMode");
inline const QString aiDailyReport = QStringLiteral("aiDailyReport");

// The 17 keys in order.
const QList<QString> &all();
} // namespace policy_keys

// What every workstation does while nothing is stored: monitoring, filtering and protection
// on; night recording, the sensitive capabilities (lockdown, audio, remote control,
// microphone), chat, the GitHub restriction, the lockout and maintenance mode off.
QJsonObject builtInToggles();

// A monitoring policy as the service answers it.
struct MonitoringPolicy
{
    // One boolean per key of policy_keys, plus any other entries a client stored.
    QJsonObject toggles;
    int version = 0; // 0: nothing stored, the built-in defaults
    QDateTime updatedUtc;
    QString virtualMachineId; // set on a workstation's own policy

    bool on(const QString &key) const { return toggles.value(key).toBool(); }
    QJsonObject toJson() const;
};

// The global policies and the workstations' own policies, each of which replaces the whole set
// for its machine. The service-wide global policy (organisation "", what administrators tied to
// no organisation edit) applies to every organisation until that organisation stores its own.
class MonitoringPolicyStore
{
public:
    explicit MonitoringPolicyStore(Database &db)
        : m_db(db)
    {}

    // The organisation's global policy, else the service-wide one, else the built-in defaults
    // with version 0. "" names the service-wide one.
    MonitoringPolicy global(const QString &organizationId);
    std::optional<MonitoringPolicy> own(const QString &vmId);
    // The workstation's own policy, else the global one its organisation follows.
    MonitoringPolicy effective(const QString &vmId);

    // Stores the toggles (complete: callers merge a partial body first) with the next version.
    MonitoringPolicy storeGlobal(const QString &organizationId, const QJsonObject &toggles,
                                 const QDateTime &at, const QString &actorId);
    MonitoringPolicy storeOwn(const QString &vmId, const QJsonObject &toggles, const QDateTime &at,
                              const QString &actorId);

private:
    Database &m_db;
};

// The organisation key of a workstation's global policy: its organisation, "" when none.
QString policyOrganizationOf(Database &db, const QString &vmId);

} // namespace sim

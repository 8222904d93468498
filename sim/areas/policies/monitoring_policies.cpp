/*
 * Reads and writes monitoring policies in two tables: monitoring_policies keyed by organisation id
 * ("" for the service-wide row) and vm_monitoring_policies keyed by workstation, each row holding
 * compact JSON toggles, a maintenance flag, a version and when and by whom it was stored. Reading
 * lays a row's toggles over builtInToggles, so any key missing from a row takes its default. A
 * workstation's effective policy is its own row, else its organisation's global row, else the
 * service-wide row, else the built-in defaults at version 0. Both stores upsert the whole set and
 * then re-read it.
 */
#include "areas/policies/monitoring_policies.h"

#include "core/db/database.h"
#include "core/json_values.h"

#include <QJsonDocument>

namespace sim {

// Built once on first call and shared afterwards; the order matches the declarations and is the
// order toggleChanges reports changes in.
const QList<QString> &policy_keys::all()
{
    static const QList<QString> keys = {
        screenStreaming,
        screenRecording,
        nightRecording,
        activityLogging,
        periodicScreenshots,
        urlFiltering,
        gitHubAccountRestriction,
        deviceLockdown,
        blockedApplicationReporting,
        audio,
        remoteControl,
        twoWayChat,
        microphone,
        antiTamper,
        violationLockout,
        maintenanceMode,
        aiDailyReport,
    };
    return keys;
}

// Builds a new object on each call, so callers may change the result freely.
QJsonObject builtInToggles()
{
    using namespace policy_keys;
    return {
        {screenStreaming, true},
        {screenRecording, true},
        {nightRecording, false},
        {activityLogging, true},
        {periodicScreenshots, true},
        {urlFiltering, true},
        {gitHubAccountRestriction, false},
        {deviceLockdown, false},
        {blockedApplicationReporting, true},
        {audio, false},
        {remoteControl, false},
        {twoWayChat, false},
        {microphone, false},
        {antiTamper, true},
        {violationLockout, false},
        {maintenanceMode, false},
        {aiDailyReport, true},
    };
}

QJsonObject MonitoringPolicy::toJson() const
{
    // updatedUtc is left out when invalid, as for the built-in defaults at version 0, and
    // virtualMachineId only appears on a workstation's own policy.
    QJsonObject json{{QStringLiteral("toggles"), toggles}, {QStringLiteral("version"), version}};
    if (updatedUtc.isValid())
        json.insert(QStringLiteral("updatedUtc"), isoUtc(updatedUtc));
    if (!virtualMachineId.isEmpty())
        json.insert(QStringLiteral("virtualMachineId"), virtualMachineId);
    return json;
}

namespace {

// A stored set over the built-in one, so a key added to the catalogue later reads its default.
QJsonObject storedToggles(const QSqlRecord &row)
{
    QJsonObject toggles = builtInToggles();
    // Text that does not parse as a JSON object yields an empty object from Qt, leaving the
    // built-in set unchanged.
    const QJsonObject stored =
        QJsonDocument::fromJson(columnText(row, "toggles").toUtf8()).object();
    // Stored entries win, including keys the catalogue does not know.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        toggles.insert(it.key(), it.value());
    return toggles;
}

MonitoringPolicy policyOf(const QSqlRecord &row)
{
    MonitoringPolicy p;
    p.toggles = storedToggles(row);
    p.version = row.value(QStringLiteral("version")).toInt();
    p.updatedUtc = columnTime(row, "updated_utc");
    return p;
}

QString togglesText(const QJsonObject &toggles)
{
    return QString::fromUtf8(QJsonDocument(toggles).toJson(QJsonDocument::Compact));
}

// Shared column list; callers append the table name and their WHERE clause.
const QString policyColumns = QStringLiteral("SELECT toggles, version, updated_utc FROM ");

} // namespace

QString policyOrganizationOf(Database &db, const QString &vmId)
{
    // COALESCE turns a NULL organisation into "", and an unknown workstation also yields "", so
    // both follow the service-wide policy.
    const auto row = db.one(
        QStringLiteral("SELECT COALESCE(organization_id, '') FROM virtual_machines WHERE id = ?"),
        {vmId});
    return row ? row->value(0).toString() : QString(QLatin1String(""));
}

// A null id is bound as "" so it names the service-wide row. Both the organisation's row and the
// "" row match the IN list; sorting descending puts a non-empty id before "", so LIMIT 1 picks the
// organisation's own when it exists. For "" both terms name the same row.
MonitoringPolicy MonitoringPolicyStore::global(const QString &organizationId)
{
    // The organisation's own global policy, else the service-wide one.
    const auto row = m_db.one(policyColumns + QStringLiteral("monitoring_policies WHERE "
                                                             "organization_id IN (?, '') "
                                                             "ORDER BY organization_id DESC "
                                                             "LIMIT 1"),
                              {organizationId.isNull() ? QStringLiteral("") : organizationId});
    // No row at all: the built-in defaults, version 0, no timestamp.
    if (!row)
        return MonitoringPolicy{builtInToggles(), 0, {}, {}};
    return policyOf(*row);
}

std::optional<MonitoringPolicy> MonitoringPolicyStore::own(const QString &vmId)
{
    const auto row = m_db.one(policyColumns + QStringLiteral("vm_monitoring_policies WHERE "
                                                             "virtual_machine_id = ?"),
                              {vmId});
    if (!row)
        return std::nullopt;
    MonitoringPolicy p = policyOf(*row);
    p.virtualMachineId = vmId;
    return p;
}

// Falls back by organisation, so a workstation with no override follows whatever global policy its
// organisation resolves to at read time; nothing is copied onto the workstation.
MonitoringPolicy MonitoringPolicyStore::effective(const QString &vmId)
{
    if (auto p = own(vmId))
        return *p;
    return global(policyOrganizationOf(m_db, vmId));
}

MonitoringPolicy MonitoringPolicyStore::storeGlobal(const QString &organizationId,
                                                    const QJsonObject &toggles, const QDateTime &at,
                                                    const QString &actorId)
{
    // Null and "" both address the service-wide row.
    const QString org = organizationId.isNull() ? QStringLiteral("") : organizationId;
    // The first policy of an organisation follows on from the service-wide one it replaces,
    // so the version its administrators see only ever grows.
    const int version = global(org).version + 1;
    // Example: service-wide row at version 4 and no row for organisation A, so A's first store
    // gets version 5; with no service-wide row either it gets 1. maintenance_mode repeats the
    // maintenanceMode toggle as 0 or 1.
    m_db.exec(
        QStringLiteral("INSERT INTO monitoring_policies (organization_id, toggles, "
                       "maintenance_mode, version, updated_utc, updated_by) VALUES "
                       "(?, ?, ?, ?, ?, ?) ON CONFLICT (organization_id) DO UPDATE SET "
                       "toggles = excluded.toggles, maintenance_mode = "
                       "excluded.maintenance_mode, version = excluded.version, "
                       "updated_utc = excluded.updated_utc, updated_by = excluded.updated_by"),
        {org, togglesText(toggles), int(toggles.value(policy_keys::maintenanceMode).toBool()),
         version, isoUtc(at), nullable(actorId)});
    // Re-read so the answer carries exactly what stored-over-built-in gives, including defaults
    // for keys the caller left out.
    return global(org);
}

MonitoringPolicy MonitoringPolicyStore::storeOwn(const QString &vmId, const QJsonObject &toggles,
                                                 const QDateTime &at, const QString &actorId)
{
    // A workstation's own versions count from 1 independently of the global one: the first store
    // is 1, each later one the previous plus one.
    const auto before = own(vmId);
    const int version = before ? before->version + 1 : 1;
    const bool maintenance = toggles.value(policy_keys::maintenanceMode).toBool();
    // While maintenance stays on across saves, the INSERT OR IGNORE below keeps the original
    // since_utc; switching it off deletes the record.
    m_db.exec(
        QStringLiteral("INSERT INTO vm_monitoring_policies (virtual_machine_id, toggles, "
                       "maintenance_mode, version, updated_utc, updated_by) VALUES "
                       "(?, ?, ?, ?, ?, ?) ON CONFLICT (virtual_machine_id) DO UPDATE SET "
                       "toggles = excluded.toggles, maintenance_mode = "
                       "excluded.maintenance_mode, version = excluded.version, "
                       "updated_utc = excluded.updated_utc, updated_by = excluded.updated_by"),
        {vmId, togglesText(toggles), int(maintenance), version, isoUtc(at), nullable(actorId)});
    // The maintenance record says since when; the policy says whether.
    if (maintenance)
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO vm_maintenance (virtual_machine_id, "
                                 "reason, since_utc) VALUES (?, NULL, ?)"),
                  {vmId, isoUtc(at)});
    else
        m_db.exec(QStringLiteral("DELETE FROM vm_maintenance WHERE virtual_machine_id = ?"),
                  {vmId});
    return *own(vmId);
}

} // namespace sim

#include "areas/policies/policies_area.h"

#include "areas/fleet/virtual_machines.h"
#include "areas/policies/monitoring_policies.h"
#include "areas/policies/settings_store.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// The service-wide global policy (chat, the GitHub restriction and the lockout on besides the
// defaults), the live-view switches of the named workstations (Jordan's and
// Morgan's allow everything, Sam's all but the microphone, Riley's everything, Taylor's
// control and chat), the machines the fleet put in maintenance, and a few setting overrides.
void seedDemoPolicies(Database &db, const QDateTime &now)
{
    MonitoringPolicyStore store(db);
    const QString avery = seedId(QStringLiteral("administrator:avery"));
    QJsonObject demoGlobal = builtInToggles();
    demoGlobal.insert(policy_keys::twoWayChat, true);
    demoGlobal.insert(policy_keys::gitHubAccountRestriction, true);
    demoGlobal.insert(policy_keys::violationLockout, true);
    // Edited twice: the service-wide policy at version 2, which both organisations follow.
    store.storeGlobal(QStringLiteral(""), builtInToggles(), now.addDays(-20), avery);
    store.storeGlobal(QStringLiteral(""), demoGlobal, now.addDays(-6), avery);

    struct LiveSeed
    {
        const char *code;
        bool audio;
        bool remoteControl;
        bool twoWayChat;
        bool microphone;
    };
    static const LiveSeed live[] = {
        {"VM-0041", true, true, true, true},   {"VM-0042", true, true, true, true},
        {"VM-0043", true, true, true, false},  {"VM-0044", true, true, true, true},
        {"VM-0045", false, true, true, false},
    };
    VirtualMachineStore machines(db);
    for (const LiveSeed &s : live) {
        const auto vm = machines.byCode(QLatin1String(s.code));
        if (!vm)
            continue;
        QJsonObject toggles = store.effective(vm->id).toggles;
        toggles.insert(policy_keys::audio, s.audio);
        toggles.insert(policy_keys::remoteControl, s.remoteControl);
        toggles.insert(policy_keys::twoWayChat, s.twoWayChat);
        toggles.insert(policy_keys::microphone, s.microphone);
        store.storeOwn(vm->id, toggles, now.addDays(-3), avery);
    }
    for (const QSqlRecord &row : db.all(QStringLiteral("SELECT virtual_machine_id, since_utc "
                                                       "FROM vm_maintenance"))) {
        const QString vmId = columnText(row, "virtual_machine_id");
        QJsonObject toggles = store.effective(vmId).toggles;
        toggles.insert(policy_keys::maintenanceMode, true);
        store.storeOwn(vmId, toggles, columnTime(row, "since_utc"), avery);
    }

    SettingsStore settings(db);
    const QList<std::tuple<const char *, const char *, const char *>> overrides = {
        {"VM-0041", "Notification.CornerPlacement", "TopRight"},
        {"VM-0042", "Update.Channel", "Pilot"},
        {"VM-0044", "Media.RetentionHours", "72"},
    };
    for (const auto &[code, key, value] : overrides) {
        if (const auto vm = machines.byCode(QLatin1String(code)))
            settings.setVmValue(vm->id, QLatin1String(key), QLatin1String(value), now.addDays(-2));
    }
}

} // namespace

void PoliciesArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoPolicies(seed.db, seed.now);
}

void PoliciesArea::installRoutes(Router &router, SimContext &ctx)
{
    installPoliciesApi(router, ctx);
}

} // namespace sim

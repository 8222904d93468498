// Monitoring policies and the service's settings. A global policy per organisation and a
// workstation's own policy, each stored whole with a version that the next save must name (a
// stale one is refused with 409); settings fleet-wide and per workstation, every value checked
// against the catalogue (all of a body or nothing). Workstations are reached through
// machineInScope first, so a refusal never tells whether another organisation's one exists.
// Every store is a ConfigurationChanged event in the audit trail.

#include "areas/policies/policies_area.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet_guards.h"
#include "areas/policies/monitoring_policies.h"
#include "areas/policies/settings_catalogue.h"
#include "areas/policies/settings_store.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <cmath>
#include <limits>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

// Event type of every audit record written here.
const QString configurationChanged = QStringLiteral("ConfigurationChanged");
// Body key naming the version the client loaded; mergedToggles skips it at top level.
const QString versionKey = QStringLiteral("version");
const QString togglesKey = QStringLiteral("toggles");

// Builds, but does not throw, the 400 validation_failed failure; callers write throw invalid(...).
ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// Administrators tied to no organisation get "", the key of the service-wide policy and settings,
// so their reads and writes address those rows.
QString organizationOf(const ApiRequest &r)
{
    const QString organization = r.requireAdmin().administrator.organizationId;
    return organization.isNull() ? QStringLiteral("") : organization;
}

// Same mapping for a workstation, used where its settings list must follow its own organisation
// rather than the requester's.
QString organizationOf(const FleetMachine &machine)
{
    return machine.organizationId.isNull() ? QStringLiteral("") : machine.organizationId;
}

// Written through ctx.db before the caller commits, so a store that throws earlier leaves no audit
// record behind.
void record(SimContext &ctx, const ApiRequest &r, const QString &vmId, const QString &metadata)
{
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = configurationChanged;
    event.actorId = r.requireAdmin().administrator.id;
    event.vmId = vmId;
    event.sourceAddress = r.sourceAddress();
    event.result = audit::success;
    event.metadata = metadata;
    AuditEventStore(ctx.db).insert(event);
}

// ---- Monitoring policies ----

void requirePolicyChangeRole(const ApiRequest &r)
{
    // Any other role gets 403 read_only_access; reading a policy needs no such role.
    const QString role = r.requireAdmin().administrator.role;
    if (role != roles::superAdministrator && role != roles::administrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators and Administrators can change "
                                        "monitoring policies."),
                         QStringLiteral("read_only_access"));
}

// The body's switches laid over the policy they replace: a key the body leaves out keeps its
// value, a key the service does not know is kept as sent. The switches come as the body itself
// (with `version` beside them) or inside a `toggles` member.
QJsonObject mergedToggles(const QJsonObject &current, const QJsonObject &body)
{
    // Wrapped only when "toggles" is an object; then every sibling key, version included, is
    // ignored. Otherwise every top-level key but version must be boolean, so {"version": 3,
    // "toggles": "x"} is refused with “toggles” must be true or false.
    const bool wrapped = body.value(togglesKey).isObject();
    const QJsonObject sent = wrapped ? body.value(togglesKey).toObject() : body;
    QJsonObject merged = current;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        // Inside a wrapped "toggles" a key named version is treated as a switch and must be
        // boolean.
        if (!wrapped && it.key() == versionKey)
            continue;
        // The first non-boolean throws, so nothing of the body is applied.
        if (!it.value().isBool())
            throw invalid(QStringLiteral("“%1” must be true or false.").arg(it.key()));
        merged.insert(it.key(), it.value());
    }
    return merged;
}

// "remoteControl on -> off, audio off -> on" in catalogue order, then the other keys.
QString toggleChanges(const QJsonObject &before, const QJsonObject &after)
{
    // Unknown keys come after the catalogue ones, sorted, so the text is stable whatever order the
    // JSON object held.
    QStringList keys = policy_keys::all();
    QStringList others;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!keys.contains(it.key()))
            others << it.key();
    }
    others.sort();
    keys << others;
    const auto word = [](const QJsonValue &v) {
        // A key with no value on that side, such as a newly sent unknown key, reads "unset": "foo
        // unset -> on".
        if (v.isUndefined())
            return QStringLiteral("unset");
        return v.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    };
    QStringList changes;
    for (const QString &key : std::as_const(keys)) {
        // QJsonValue comparison covers type and value, so true against true is no change and unset
        // against false is one.
        if (before.value(key) != after.value(key))
            changes << QStringLiteral("%1 %2 -> %3")
                           .arg(key, word(before.value(key)), word(after.value(key)));
    }
    // "no changes" still reaches the audit record, since both policy stores record every save.
    return changes.isEmpty() ? QStringLiteral("no changes") : changes.join(QStringLiteral(", "));
}

int requiredVersion(const QJsonObject &body)
{
    const QJsonValue value = body.value(versionKey);
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number != std::floor(number) ||
        number > std::numeric_limits<int>::max())
        throw invalid(QStringLiteral("Send the version of the policy you loaded, as a whole "
                                     "number."));
    return int(number);
}

// Any administrator may read; the result is their organisation's policy or whatever global() falls
// back to.
QHttpServerResponse readGlobalPolicy(SimContext &ctx, ApiRequest &r)
{
    return http::json(MonitoringPolicyStore(ctx.db).global(organizationOf(r)).toJson());
}

QHttpServerResponse storeGlobalPolicy(SimContext &ctx, ApiRequest &r)
{
    requirePolicyChangeRole(r);
    const QString organization = organizationOf(r);
    MonitoringPolicyStore store(ctx.db);
    Transaction transaction(ctx.db);
    // Read inside the transaction, so the merge, the next version and the change text all start
    // from the row being replaced. This handler takes no version from the body: mergedToggles
    // skips a top-level one and storeGlobal derives the next itself.
    const MonitoringPolicy before = store.global(organization);
    const QJsonObject toggles = mergedToggles(before.toggles, r.jsonBody());
    const MonitoringPolicy stored = store.storeGlobal(organization, toggles, ctx.clock.now(),
                                                      r.requireAdmin().administrator.id);
    // Empty vmId: the event concerns no single workstation.
    record(ctx, r, QString(),
           QStringLiteral("Monitoring policy (global), version %1: %2")
               .arg(stored.version)
               .arg(toggleChanges(before.toggles, stored.toggles)));
    transaction.commit();
    return http::json(stored.toJson());
}

QHttpServerResponse readEffectivePolicy(SimContext &ctx, ApiRequest &r)
{
    // The effective policy may be the global one of the workstation's organisation, in which case
    // virtualMachineId is absent from the answer.
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    return http::json(MonitoringPolicyStore(ctx.db).effective(machine.id).toJson());
}

QHttpServerResponse storeMachinePolicy(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    // The role is checked after the scope, so an administrator without change rights who asks for
    // an out-of-scope workstation gets the scope refusal, not this 403.
    requirePolicyChangeRole(r);
    const QJsonObject body = r.jsonBody();
    // A malformed version is refused before any database work.
    const int sentVersion = requiredVersion(body);
    MonitoringPolicyStore store(ctx.db);
    Transaction transaction(ctx.db);
    // The policy the client loaded: the machine's own, or the global one it followed.
    const MonitoringPolicy before = store.effective(machine.id);
    // Merging precedes the version check, so a non-boolean switch is a 400 even when the version
    // is also stale.
    const QJsonObject toggles = mergedToggles(before.toggles, body);
    // Example: the client loaded version 3 and someone saved 4 since, so 409 naming 4. A machine
    // following its global policy at version 5 must send 5; storeOwn then writes the first
    // override as version 1, which the next save must send.
    if (sentVersion != before.version)
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("This machine's policy was changed by someone else (now "
                                        "version %1). Reload it and apply your changes again.")
                             .arg(before.version),
                         QStringLiteral("policy_version_conflict"));
    const MonitoringPolicy stored =
        store.storeOwn(machine.id, toggles, ctx.clock.now(), r.requireAdmin().administrator.id);
    // " (new override)" marks a save whose before came from the global policy, i.e. had no
    // virtualMachineId.
    record(ctx, r, machine.id,
           QStringLiteral("Monitoring policy of %1%2, version %3: %4")
               .arg(machine.vmCode, before.virtualMachineId.isEmpty()
                                        ? QStringLiteral(" (new override)")
                                        : QString())
               .arg(stored.version)
               .arg(toggleChanges(before.toggles, stored.toggles)));
    transaction.commit();
    return http::json(stored.toJson());
}

// ---- Settings ----

void requireSuperAdministrator(const ApiRequest &r)
{
    // Settings writes are Super Administrator only; reads need only the administrator access of
    // the route.
    if (r.requireAdmin().administrator.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators can change these settings."),
                         QStringLiteral("super_administrator_required"));
}

// An unknown key is a 400 naming it; the result refers to the catalogue's entry.
const SettingSpec &knownSetting(const QString &key)
{
    const SettingSpec *spec = settings_catalogue::find(key);
    if (!spec)
        throw invalid(QStringLiteral("There is no setting called “%1”.").arg(key));
    return *spec;
}

// The body's key → value pairs, each checked; the first refusal throws and nothing is stored.
QList<QPair<const SettingSpec *, QString>> checkedValues(const QJsonObject &body, bool forMachine)
{
    // Each value must be a JSON string, is trimmed, then checked by the catalogue: {"X": 30} is
    // refused as not text while {"X": " 30 "} is checked as "30". An empty body yields no values
    // and stores nothing.
    QList<QPair<const SettingSpec *, QString>> values;
    for (auto it = body.begin(); it != body.end(); ++it) {
        const SettingSpec &spec = knownSetting(it.key());
        // A per-machine body may hold only overridable keys, and a fleet body no override-only
        // keys.
        if (forMachine && !spec.overridable)
            throw invalid(QStringLiteral("%1 is organization-wide only: it cannot be set for one "
                                         "machine.")
                              .arg(spec.label));
        if (!forMachine && spec.overrideOnly)
            throw invalid(QStringLiteral("%1 is set per machine only; the fleet-wide period is the "
                                         "storage and retention policy.")
                              .arg(spec.label));
        if (!it.value().isString())
            throw invalid(QStringLiteral("%1 must be sent as text.").arg(spec.label));
        const QString value = it.value().toString().trimmed();
        if (const auto problem = settings_catalogue::problem(spec, value))
            throw invalid(*problem);
        values.append({&spec, value});
    }
    return values;
}

QString changeText(const QString &key, const QString &before, const QString &after)
{
    return QStringLiteral("%1: %2 -> %3").arg(key, before, after);
}

QHttpServerResponse readFleetSettings(SimContext &ctx, ApiRequest &r)
{
    return http::json(SettingsStore(ctx.db).fleetList(organizationOf(r)));
}

QHttpServerResponse storeFleetSettings(SimContext &ctx, ApiRequest &r)
{
    requireSuperAdministrator(r);
    const auto values = checkedValues(r.jsonBody(), false);
    SettingsStore store(ctx.db);
    const QString organization = organizationOf(r);

    // The thresholds as they will stand once the whole body applies.
    const SettingSpec &degraded = *settings_catalogue::find(QStringLiteral("Heartbeat."
                                                                           "DegradedSeconds"));
    const SettingSpec &offline = *settings_catalogue::find(QStringLiteral("Heartbeat."
                                                                          "OfflineSeconds"));
    // Start from the stored thresholds and overlay the body, so the pair is checked as it will
    // stand: with degraded 60 and offline 300 stored, a body setting only degraded to 400 is
    // checked as (400, 300).
    int degradedAfter = settings_catalogue::integerOr(degraded, store.fleetValue(degraded));
    int offlineAfter = settings_catalogue::integerOr(offline, store.fleetValue(offline));
    for (const auto &[spec, value] : values) {
        if (spec == &degraded)
            degradedAfter = value.toInt();
        else if (spec == &offline)
            offlineAfter = value.toInt();
    }
    // Refused before the transaction opens, so nothing is written.
    if (const auto problem = settings_catalogue::heartbeatProblem(degradedAfter, offlineAfter))
        throw invalid(*problem);

    Transaction transaction(ctx.db);
    QStringList changes;
    for (const auto &[spec, value] : values) {
        // Unchanged values are neither written nor audited; when none changed there is no audit
        // record, but the list is still returned.
        const QString before = store.fleetValue(*spec, organization);
        if (before == value)
            continue;
        store.setFleetValue(spec->key, value);
        changes << changeText(spec->key, before, value);
    }
    if (!changes.isEmpty())
        record(ctx, r, QString(), changes.join(QStringLiteral("; ")));
    transaction.commit();
    return http::json(store.fleetList(organization));
}

QHttpServerResponse readMachineSettings(SimContext &ctx, ApiRequest &r)
{
    // Listed under the workstation's organisation, not the requester's.
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    return http::json(SettingsStore(ctx.db).vmList(machine.id, organizationOf(machine)));
}

QHttpServerResponse storeMachineSettings(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    requireSuperAdministrator(r);
    const auto values = checkedValues(r.jsonBody(), true);
    SettingsStore store(ctx.db);
    Transaction transaction(ctx.db);
    QStringList changes;
    for (const auto &[spec, value] : values) {
        // Both reads come before the write, so before is the value the workstation followed until
        // now.
        const QString before = store.effectiveValue(machine.id, spec->key);
        const bool had = store.vmValue(machine.id, spec->key).has_value();
        // Every value is written, even an unchanged one, but audited only when it differs or is a
        // new override: effective 30 from the fleet and a body of 30 with no override records
        // "key: 30 -> 30".
        store.setVmValue(machine.id, spec->key, value, ctx.clock.now());
        if (!had || before != value)
            changes << changeText(spec->key, before, value);
    }
    if (!changes.isEmpty())
        record(ctx, r, machine.id,
               QStringLiteral("Override on %1: %2")
                   .arg(machine.vmCode, changes.join(QStringLiteral("; "))));
    transaction.commit();
    return http::json(store.vmList(machine.id, organizationOf(machine)));
}

QHttpServerResponse clearMachineSetting(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    requireSuperAdministrator(r);
    // The key comes from the path and must be in the catalogue.
    const SettingSpec &spec = knownSetting(r.param(QStringLiteral("key")));
    SettingsStore store(ctx.db);
    Transaction transaction(ctx.db);
    // Only an existing override that the store reports removed is audited, as the override value
    // -> the fleet value the workstation now follows; clearing a key with no override answers the
    // list with no record.
    const auto own = store.vmValue(machine.id, spec.key);
    if (own && store.clearVmValue(machine.id, spec.key))
        record(
            ctx, r, machine.id,
            QStringLiteral("Override on %1 cleared: %2")
                .arg(machine.vmCode,
                     changeText(spec.key, *own, store.fleetValue(spec, organizationOf(machine)))));
    transaction.commit();
    return http::json(store.vmList(machine.id, organizationOf(machine)));
}

} // namespace

// Every route admits any administrator; the handlers then apply scope and role. The lambdas keep
// ctx by reference, so it must outlive the router.
void installPoliciesApi(Router &router, SimContext &ctx)
{
    router.add(Method::Get, QStringLiteral("/api/monitoring-policies/global"),
               Access::Administrator, [&ctx](ApiRequest &r) { return readGlobalPolicy(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/monitoring-policies/global"),
               Access::Administrator, [&ctx](ApiRequest &r) { return storeGlobalPolicy(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/monitoring-policies/vm/{vmId}/effective"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return readEffectivePolicy(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/monitoring-policies/vm/{vmId}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return storeMachinePolicy(ctx, r); });

    router.add(Method::Get, QStringLiteral("/api/settings"), Access::Administrator,
               [&ctx](ApiRequest &r) { return readFleetSettings(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/settings"), Access::Administrator,
               [&ctx](ApiRequest &r) { return storeFleetSettings(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/settings/vm/{vmId}"), Access::Administrator,
               [&ctx](ApiRequest &r) { return readMachineSettings(ctx, r); });
    router.add(Method::Put, QStringLiteral("/api/settings/vm/{vmId}"), Access::Administrator,
               [&ctx](ApiRequest &r) { return storeMachineSettings(ctx, r); });
    router.add(Method::Delete, QStringLiteral("/api/settings/vm/{vmId}/{key}"),
               Access::Administrator,
               [&ctx](ApiRequest &r) { return clearMachineSetting(ctx, r); });
}

} // namespace sim

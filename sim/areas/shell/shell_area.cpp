/*
 * Seeds the shell's security controls and service settings for either a demo or a fresh service,
 * installs the shell's console routes, and adds a test hook that switches DNS filtering. Seeding
 * writes through SecurityControlStore and ServiceSettingsStore, whose upserts let a seed run over
 * existing rows without duplicating keys. The test hook writes the same setting key that the
 * status route reads, so a change shows on the next status read.
 */
#include "areas/shell/shell_area.h"

#include "areas/shell/service_settings.h"
#include "core/db/database.h"
#include "core/http/api_failure.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_context.h"

namespace sim {

namespace {

// Nine controls; the demo organisation enforces seven, a fresh service six.
void seedSecurityControls(Database &db, SeedKind kind)
{
    // Each control carries its enforced state for both seed kinds, so one table serves both;
    // SingleSignOn, for example, is enforced only in the demo.
    struct Control
    {
        const char *key;
        const char *label;
        bool demo;
        bool fresh;
    };
    static const Control controls[] = {
        {"PasswordPolicy", "Strong password policy", true, true},
        {"AdministratorMfa", "Two-factor authentication for every administrator", false, false},
        {"SessionTimeout", "Idle sessions end automatically", true, true},
        {"SignInRateLimit", "Repeated failed sign-ins are slowed down", true, true},
        {"EncryptedStorage", "Recordings and screenshots encrypted at rest", true, true},
        {"AuditTrail", "Audit trail kept for every administrator action", true, true},
        {"DataRetention", "Automatic deletion of old recordings and screenshots", false, false},
        {"SingleSignOn", "Single sign-on for administrators", true, false},
        {"AgentTamperProtection", "Agents protected against being stopped", true, true},
    };
    SecurityControlStore store(db);
    // The seed kind picks the column for each control. Because upsert replaces on the key, seeding
    // again switches enforcement instead of adding rows.
    for (const Control &c : controls)
        store.upsert(QLatin1String(c.key), QLatin1String(c.label),
                     kind == SeedKind::Demo ? c.demo : c.fresh);
}

} // namespace

void ShellArea::seed(SeedContext &seed)
{
    seedSecurityControls(seed.db, seed.kind());
    const bool demo = seed.kind() == SeedKind::Demo;
    ServiceSettingsStore settingsStore(seed.db);
    // DNS filtering starts on only in the demo; a fresh service reads off.
    settingsStore.setFlag(settings::veltraDnsEnabled, demo);
    // The settings table holds only text, so the second counts are stored as decimal texts, 30
    // before 90.
    settingsStore.setValue(settings::heartbeatDegradedSeconds, QStringLiteral("30"));
    settingsStore.setValue(settings::heartbeatOfflineSeconds, QStringLiteral("90"));
    settingsStore.setValue(settings::streamingDefaultQuality, QStringLiteral("Balanced"));
    // The demo deployment has recorded its legal sign-off for microphone calls.
    settingsStore.setFlag(settings::microphoneLegalSignOff, demo);
}

void ShellArea::installRoutes(Router &router, SimContext &ctx)
{
    installShellApi(router, ctx);
}

void ShellArea::installTestHooks(Router &router, SimContext &ctx)
{
    // Switches the DNS-filtering module on or off: {"enabled": true|false}.
    router.add(Router::Method::Post, testHookPath(QStringLiteral("veltradns-status")),
               Router::Access::Administrator, [&ctx](ApiRequest &r) {
                   // A missing field gives an undefined value, and a string or number is not a
                   // bool, so {"enabled": "true"} is refused before anything is written.
                   const QJsonValue enabled = r.jsonBody().value(QStringLiteral("enabled"));
                   if (!enabled.isBool())
                       throw ApiFailure(ApiFailure::Status::BadRequest,
                                        QStringLiteral("Give enabled: true or false."),
                                        QStringLiteral("invalid_request"));
                   ServiceSettingsStore(ctx.db).setFlag(settings::veltraDnsEnabled,
                                                        enabled.toBool());
                   return http::json(QJsonObject{{QStringLiteral("enabled"), enabled.toBool()}});
               });
}

} // namespace sim

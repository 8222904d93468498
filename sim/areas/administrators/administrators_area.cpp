/*
 * Seeds this area's organisations, administrator accounts, access rights, workstation grants and
 * single sign-on connections for each seed kind, reports the sign-in accounts, and installs the
 * area's routes. seed() writes organisations before the administrators that point at them, then
 * the accounts, then their access, so every row it references already exists. Every kind gets the
 * one Super Administrator with all capabilities; only the demo adds the other accounts, the grants
 * and the connections. Ids come from seedId over stable texts such as "administrator:" plus a seed
 * key, so the inserts and later references like adminId agree without reading anything back.
 * describe() reports the same accounts and passwords that seed() inserts for the kind.
 */
#include "areas/administrators/administrators_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/administrators/administrators.h"
#include "areas/administrators/workstation_grants.h"
#include "core/auth/crypto.h"
#include "core/auth/passwords.h"
#include "core/auth/totp.h"
#include "core/db/database.h"
#include "core/json_values.h"

#include <iterator>

namespace sim {

namespace {

// Demo data, not secrets: these accounts exist only in the stand-in service and are printed at
// every start so that anyone can sign in with them.
const QString demoTotpSecret = QStringLiteral("T6V8NEK2PN1ZO2417NSD7YB0XAA95HIW");
// Every seed with mfa set gets these eight recovery codes, and describe reports the same list.
const QStringList demoRecoveryCodes = {
    QStringLiteral("FURDJ-SHMR3"), QStringLiteral("H7WZB-WC7XS"), QStringLiteral("6J9QR-KQCUS"),
    QStringLiteral("D8M3D-XH42P"), QStringLiteral("9AD3R-X4VTM"), QStringLiteral("JVH24-YQUWS"),
    QStringLiteral("FBMXW-DA6W9"), QStringLiteral("KYXFN-EHERH"),
};

// One account to seed, brace-initialised by position: fields after kind keep their defaults unless
// a seed spells them out, as the two-factor seed does with false, true, so the field order must
// not change.
struct AdminSeed
{
    // Stable key from which the account's id is derived; seedAccess and seedGrants refer to
    // accounts by it through adminId.
    QString key;
    QString displayName;
    QString email;
    QString role;
    QString status;
    QString organization; // seed key or empty
    QString password;
    // Label describing the account in the start-up report; it is not stored with the account.
    QString kind;
    bool passwordChangeRequired = false;
    bool mfa = false;
    int memberForDays = 0; // how long before the seed the account was created
    bool canExportLogs = false;
};

// The one account every seed kind creates; with no organisation its organizationId stays null, so
// listAdministrators shows it every administrator.
const AdminSeed superAdministrator{QStringLiteral("avery"),
                                   QStringLiteral("Avery Stone"),
                                   QStringLiteral("avery.stone@northwind.example"),
                                   roles::superAdministrator,
                                   QStringLiteral("Active"),
                                   {},
                                   QStringLiteral("SuperDemo-1"),
                                   QStringLiteral("Super Administrator")};

// Ten accounts in a fixed order; demoAdministratorsWithHistory sets ages and the export grant by
// position, so inserting or reordering entries moves them onto other accounts.
QList<AdminSeed> demoAdministrators()
{
    return {
        superAdministrator,
        {QStringLiteral("blake"), QStringLiteral("Blake Rivera"),
         QStringLiteral("blake.rivera@northwind.example"), roles::administrator,
         QStringLiteral("Active"), QStringLiteral("northwind"), QStringLiteral("AdminDemo-1"),
         QStringLiteral("Administrator")},
        {QStringLiteral("casey"), QStringLiteral("Casey Lin"),
         QStringLiteral("casey.lin@northwind.example"), roles::readOnlyMonitor,
         QStringLiteral("Active"), QStringLiteral("northwind"), QStringLiteral("MonitorDemo-1"),
         QStringLiteral("Read-Only Monitor")},
        {QStringLiteral("dana"), QStringLiteral("Dana Okafor"),
         QStringLiteral("dana.okafor@contoso.example"), roles::administrator,
         QStringLiteral("Active"), QStringLiteral("contoso"), QStringLiteral("MfaDemo-1"),
         QStringLiteral("Administrator with authenticator (TOTP) and recovery codes"), false, true},
        {QStringLiteral("eli"), QStringLiteral("Eli Novak"),
         QStringLiteral("eli.novak@northwind.example"), roles::administrator,
         QStringLiteral("Active"), QStringLiteral("northwind"), QStringLiteral("TempDemo-1"),
         QStringLiteral("Administrator who must change the password"), true},
        {QStringLiteral("frances"), QStringLiteral("Frances Hale"),
         QStringLiteral("frances.hale@northwind.example"), roles::readOnlyMonitor,
         QStringLiteral("Disabled"), QStringLiteral("northwind"), QStringLiteral("DisabledDemo-1"),
         QStringLiteral("Read-Only Monitor, disabled")},
        {QStringLiteral("gray"), QStringLiteral("Gray Moss"),
         QStringLiteral("gray.moss@contoso.example"), roles::administrator,
         QStringLiteral("Locked"), QStringLiteral("contoso"), QStringLiteral("LockedDemo-1"),
         QStringLiteral("Administrator, locked")},
        {QStringLiteral("rowan"),
         QStringLiteral("Rowan Ellis"),
         QStringLiteral("rowan.ellis@northwind.example"),
         roles::superAdministrator,
         QStringLiteral("Active"),
         {},
         QStringLiteral("SuperDemo-2"),
         QStringLiteral("Second Super Administrator")},
        {QStringLiteral("jules"),
         QStringLiteral("Jules Moreno"),
         QStringLiteral("jules.moreno@northwind.example"),
         roles::administrator,
         QStringLiteral("Active"),
         {},
         QStringLiteral("UnassignedDemo-1"),
         QStringLiteral("Administrator of no organisation (sees only unassigned workstations)")},
        {QStringLiteral("harper"), QStringLiteral("Harper Quinn"),
         QStringLiteral("harper.quinn@woodgrove.example"), roles::administrator,
         QStringLiteral("Active"), QStringLiteral("woodgrove"), QStringLiteral("GateDemo-1"),
         QStringLiteral("Administrator whose organisation requires two-factor authentication, "
                        "none set up yet")},
    };
}

// Accounts of the demo were made weeks before the seed, so that their history fits.
QList<AdminSeed> demoAdministratorsWithHistory()
{
    QList<AdminSeed> list = demoAdministrators();
    // One age per account by position: the first account was created 120 days before the seed, the
    // fifth (the one that must change its password) only 3. The loop stops at the shorter of the
    // two lists, so an eleventh account would keep 0 days and be created at the seed time.
    const int days[] = {120, 90, 75, 60, 3, 45, 30, 100, 20, 10};
    for (qsizetype i = 0; i < list.size() && i < qsizetype(std::size(days)); ++i)
        list[i].memberForDays = days[i];
    // The demo's Read-Only Monitor may export the audit trail.
    list[2].canExportLogs = true;
    return list;
}

void insertAdministrator(Database &db, const AdminSeed &seed, const SimConfig &config,
                         const QDateTime &now)
{
    Administrator a;
    a.id = seedId(QStringLiteral("administrator:") + seed.key);
    a.email = seed.email;
    a.displayName = seed.displayName;
    a.role = seed.role;
    a.status = seed.status;
    // An empty organisation key leaves organizationId null, giving an account of no organisation.
    if (!seed.organization.isEmpty())
        a.organizationId = seedId(QStringLiteral("organization:") + seed.organization);
    // The hash cost comes from the configuration, so the number of iterations follows the running
    // setup rather than being fixed here.
    a.passwordHash = passwords::hash(seed.password, config.passwordIterations);
    a.passwordChangeRequired = seed.passwordChangeRequired;
    // Only seeds with mfa get the shared demo secret and an enabled authenticator; the others
    // leave the TOTP fields unset.
    if (seed.mfa) {
        a.totpSecret = demoTotpSecret;
        a.totpEnabled = true;
    }
    // With memberForDays at 0, as in the Fleet and Empty seeds, createdUtc is the seed time
    // itself.
    a.createdUtc = now.addDays(-seed.memberForDays);
    a.canExportLogs = seed.canExportLogs;
    AdministratorStore store(db);
    store.insert(a);
    // Recovery codes are written after the insert because their rows reference the administrator's
    // id.
    if (seed.mfa)
        store.replaceRecoveryCodes(a.id, demoRecoveryCodes);
}

// Gives the same id that insertAdministrator assigns to the account with this key.
QString adminId(const QString &key)
{
    return seedId(QStringLiteral("administrator:") + key);
}

// The Super Administrator may do everything; the others hold what their work needs.
void seedAccess(Database &db, SeedKind kind)
{
    AdminAccessStore access(db);
    // The first Super Administrator gets every capability key in every seed kind, before the demo
    // check returns.
    access.setCapabilities(adminId(superAdministrator.key), access::capabilityKeys());
    if (kind != SeedKind::Demo)
        return;

    // Only three demo accounts get capability lists here: the Administrator, the Read-Only Monitor
    // and the two-factor Administrator; the locked, disabled and password-change accounts get
    // none.
    access.setCapabilities(adminId(QStringLiteral("blake")),
                           {QStringLiteral("DeleteScreenshots"), QStringLiteral("VeltraDnsView"),
                            QStringLiteral("VeltraDnsViewLogs")});
    access.setCapabilities(adminId(QStringLiteral("casey")), {QStringLiteral("VeltraDnsViewLogs")});
    access.setCapabilities(adminId(QStringLiteral("dana")),
                           {QStringLiteral("DeleteRecordings"), QStringLiteral("DeleteScreenshots"),
                            QStringLiteral("ManageGitHubGuard"), QStringLiteral("VeltraDnsView"),
                            QStringLiteral("VeltraDnsManagePolicy"),
                            QStringLiteral("VeltraDnsViewLogs")});

    // Tab levels are stored as these three texts; a tab not named for an account gets no level
    // from this function.
    const QString none = QStringLiteral("None");
    const QString read = QStringLiteral("ReadOnly");
    const QString write = QStringLiteral("ReadWrite");
    const QString blake = adminId(QStringLiteral("blake"));
    access.setTabLevel(blake, QStringLiteral("LiveMonitoring"), write);
    access.setTabLevel(blake, QStringLiteral("Employees"), write);
    access.setTabLevel(blake, QStringLiteral("Analytics"), read);
    access.setTabLevel(blake, QStringLiteral("Logs"), read);
    access.setTabLevel(blake, QStringLiteral("Policies"), write);
    access.setTabLevel(blake, QStringLiteral("Recordings"), none);
    const QString casey = adminId(QStringLiteral("casey"));
    access.setTabLevel(casey, QStringLiteral("Employees"), read);
    access.setTabLevel(casey, QStringLiteral("Analytics"), none);
    access.setTabLevel(casey, QStringLiteral("Logs"), read);
    const QString dana = adminId(QStringLiteral("dana"));
    access.setTabLevel(dana, QStringLiteral("LiveMonitoring"), write);
    access.setTabLevel(dana, QStringLiteral("Recordings"), write);
    access.setTabLevel(dana, QStringLiteral("Logs"), read);
    // The Read-Only Monitor does not see recordings.
    access.setTabLevel(casey, QStringLiteral("Recordings"), none);
    // The second Super Administrator gets the full capability list as well.
    access.setCapabilities(adminId(QStringLiteral("rowan")), access::capabilityKeys());
}

// The demo Administrator may watch the Engineering department and one more workstation; an
// older grant was revoked. None carries the audit export, which the demo keeps for the
// Read-Only Monitor.
void seedGrants(Database &db, const QDateTime &now)
{
    // All three grants belong to the demo Administrator.
    const QString blake = adminId(QStringLiteral("blake"));
    WorkstationGrantStore grants(db);
    const auto grant = [&](const QString &key, const QString &vm, const QString &department,
                           bool exportLogs, int daysAgo) {
        WorkstationGrant g;
        g.id = seedId(QStringLiteral("grant:") + key);
        g.administratorId = blake;
        // An empty workstation code or department becomes a null column, so each grant sets
        // exactly one of the two, as the table's CHECK requires. The workstation id is derived
        // from its code the same way the fleet seed derives it, so the grant points at a row added
        // later.
        g.virtualMachineId = vm.isEmpty() ? QString() : seedId(QStringLiteral("vm:") + vm);
        g.department = department.isEmpty() ? QString() : department;
        g.canView = true;
        g.canExportLogs = exportLogs;
        g.createdUtc = now.addDays(-daysAgo);
        grants.insert(g);
    };
    // The QA grant was made 40 days ago and revoked 20 days ago, so it stays stored with its end
    // time but is no longer in force; the department grant dates from 14 days ago and the single
    // workstation from 7.
    grant(QStringLiteral("blake-qa"), {}, QStringLiteral("QA"), false, 40);
    // Revokes by the id derived from the same key the grant was inserted with.
    grants.revoke(seedId(QStringLiteral("grant:blake-qa")), now.addDays(-20));
    grant(QStringLiteral("blake-engineering"), {}, QStringLiteral("Engineering"), false, 14);
    grant(QStringLiteral("blake-finance-vm"), QStringLiteral("VM-0044"), {}, false, 7);
}

// One single sign-on connection to seed, keyed by the organisation's seed key.
struct SsoSeed
{
    QString organization;
    QString displayName;
    QString allowedEmailDomains;
    bool jit;
    QString defaultRole;
    bool enabled;
};

// One connection per organisation, all through the test identity provider of this service
// (its sign-on always runs there, whatever the authority). Only one is enabled, so the
// sign-in screen shows one button.
void insertSsoConnections(Database &db, const QDateTime &now)
{
    // Only the first connection has just-in-time provisioning and enabled set; the third has no
    // domain list.
    const QList<SsoSeed> connections = {
        {QStringLiteral("northwind"), QStringLiteral("Northwind Test IdP"),
         QStringLiteral("northwind.example"), true, roles::readOnlyMonitor, true},
        {QStringLiteral("contoso"), QStringLiteral("Contoso Entra ID"),
         QStringLiteral("contoso.example"), false, roles::administrator, false},
        {QStringLiteral("woodgrove"), QStringLiteral("Woodgrove Sign-In"), QString(), false,
         roles::readOnlyMonitor, false},
    };
    for (const SsoSeed &c : connections) {
        // Every connection gets the same test authority, a client id made of a fixed prefix plus
        // the organisation key, and a new random client secret on each seed. A null domain list is
        // written as an empty text rather than NULL, and the booleans as 1 or 0.
        db.exec(QStringLiteral(
                    "INSERT INTO sso_connections (id, organization_id, display_name, authority, "
                    "client_id, client_secret, allowed_email_domains, jit_provisioning_enabled, "
                    "default_role, enabled, created_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {seedId(QStringLiteral("sso:") + c.organization),
                 seedId(QStringLiteral("organization:") + c.organization), c.displayName,
                 QStringLiteral("http://127.0.0.1:5080/sso/test-idp"),
                 QStringLiteral("veltrateam-console-") + c.organization, crypto::randomToken(),
                 c.allowedEmailDomains.isNull() ? QStringLiteral("") : c.allowedEmailDomains,
                 c.jit ? 1 : 0, c.defaultRole, c.enabled ? 1 : 0, isoUtc(now)});
    }
}

} // namespace

// require_mfa is always written as 0 here; the demo raises it afterwards for the one organisation
// that needs it.
void insertOrganization(Database &db, const QString &key, const QString &name, const QDateTime &now)
{
    db.exec(QStringLiteral("INSERT INTO organizations (id, name, require_mfa, created_utc) "
                           "VALUES (?, ?, 0, ?)"),
            {seedId(QStringLiteral("organization:") + key), name, isoUtc(now)});
}

void AdministratorsArea::seed(SeedContext &seed)
{
    Database &db = seed.db;
    const QDateTime now = seed.now;
    switch (seed.kind()) {
    case SeedKind::Demo:
        insertOrganization(db, QStringLiteral("northwind"), QStringLiteral("Northwind Operations"),
                           now);
        insertOrganization(db, QStringLiteral("contoso"), QStringLiteral("Contoso Labs"), now);
        insertOrganization(db, QStringLiteral("woodgrove"), QStringLiteral("Woodgrove Clinic"),
                           now);
        // Only the third organisation requires two-factor authentication; its seeded administrator
        // has no authenticator, which is the case the demo shows.
        db.exec(QStringLiteral("UPDATE organizations SET require_mfa = 1 WHERE id = ?"),
                {seedId(QStringLiteral("organization:woodgrove"))});
        // Administrators come after the organisations their organization_id points at.
        for (const AdminSeed &a : demoAdministratorsWithHistory())
            insertAdministrator(db, a, seed.config, now);
        // Grants name workstations by their seed ids; the fleet's seed adds them next.
        seedGrants(db, now);
        insertSsoConnections(db, now);
        break;
    case SeedKind::Fleet:
        // Fleet adds a benchmark organisation that none of the seeded accounts belongs to.
        insertAdministrator(db, superAdministrator, seed.config, now);
        insertOrganization(db, QStringLiteral("fleet"), QStringLiteral("Fleet Benchmark"), now);
        break;
    case SeedKind::Empty:
        insertAdministrator(db, superAdministrator, seed.config, now);
        break;
    }
    // Runs for every kind once the accounts exist, so each kind's Super Administrator gets its
    // capabilities.
    seedAccess(db, seed.kind());
}

void AdministratorsArea::describe(SeedKind kind, SeedReport &report) const
{
    // Demo reports all ten accounts and every other kind only the Super Administrator, matching
    // what seed inserts; the ages set by demoAdministratorsWithHistory play no part in the report.
    const QList<AdminSeed> admins =
        kind == SeedKind::Demo ? demoAdministrators() : QList<AdminSeed>{superAdministrator};
    for (const AdminSeed &a : admins)
        report.accounts.append({a.kind, a.displayName, a.email, a.password});
    if (kind != SeedKind::Demo)
        return;
    // This must be the email of the account whose seed has mfa set, since the secret and codes
    // reported next are the ones that account receives.
    report.mfaEmail = QStringLiteral("dana.okafor@contoso.example");
    report.totpSecret = demoTotpSecret;
    // The authenticator address is built from the same secret under this issuer label, so scanning
    // it yields codes for that account.
    report.totpUri =
        totp::otpauthUri(QStringLiteral("VeltraTeam Sim"), report.mfaEmail, demoTotpSecret);
    report.recoveryCodes = demoRecoveryCodes;
    // This text is not derived from insertSsoConnections, so a change to which connections are
    // enabled or provisioned must be made in both places.
    report.ssoConnections = {
        QStringLiteral("Northwind Test IdP (new northwind.example addresses get a Read-Only "
                       "Monitor account; Contoso Entra ID and Woodgrove Sign-In are disabled)")};
}

void AdministratorsArea::installRoutes(Router &router, SimContext &ctx)
{
    installAdminAuthApi(router, ctx);
    installAdminManagementApi(router, ctx);
    installAdministratorsApi(router, ctx);
    installSsoApi(router, ctx);
    installSsoConnectionsApi(router, ctx);
    installMfaApi(router, ctx);
}

void AdministratorsArea::installTestHooks(Router &router, SimContext &ctx)
{
    // The export-grant hook is installed at the path testHookPath gives for its name.
    installAdministratorsTestHooks(router, ctx, testHookPath(QStringLiteral("export-grant")));
}

} // namespace sim

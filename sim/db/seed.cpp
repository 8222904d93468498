/*
 * Fills a new database with one of three starting states and describes what it holds. seedDatabase
 * first looks for a seed name in the meta table. If one is there it writes nothing and only
 * rebuilds the report. Otherwise it writes the chosen seed's records in one transaction and
 * records the seed name. Ids come from a name-based UUID, so a record named the same gets the same
 * id in every run. The report lists the accounts with their plain passwords for describeSeed to
 * turn into text.
 */
#include "seed.h"

#include "auth/crypto.h"
#include "auth/passwords.h"
#include "auth/totp.h"
#include "database.h"
#include "fleet_simulation.h"
#include "model/activity.h"
#include "model/admin_access.h"
#include "model/administrators.h"
#include "model/audit_events.h"
#include "model/employees.h"
#include "model/fleet.h"
#include "model/json_values.h"
#include "model/media_items.h"
#include "model/service_settings.h"
#include "model/viewing_sessions.h"
#include "model/virtual_machines.h"
#include "sim_clock.h"

#include <QUuid>

#include <iterator>

namespace sim {

namespace {

// Demo data, not secrets: these accounts exist only in the stand-in service and are printed at
// every start so that anyone can sign in with them.
const QString demoTotpSecret = QStringLiteral("T6V8NEK2PN1ZO2417NSD7YB0XAA95HIW");
// Eight codes. The same list goes to the store for the authenticator account and into the report,
// so the printed codes match the stored ones.
const QStringList demoRecoveryCodes = {
    QStringLiteral("FURDJ-SHMR3"), QStringLiteral("H7WZB-WC7XS"), QStringLiteral("6J9QR-KQCUS"),
    QStringLiteral("D8M3D-XH42P"), QStringLiteral("9AD3R-X4VTM"), QStringLiteral("JVH24-YQUWS"),
    QStringLiteral("FBMXW-DA6W9"), QStringLiteral("KYXFN-EHERH"),
};

// Stable ids, so that tests and bookmarks can name seeded records across runs.
QString seedId(const QString &name)
{
    // A version-5 UUID is derived by hashing the fixed namespace with the name, so
    // seedId("vm:VM-0041") yields the same text in every run. Prefixes such as "vm:" and
    // "administrator:" keep names of different kinds from sharing an id.
    static const QUuid space(QStringLiteral("6f1b8c1e-3f7a-4b8e-9a4e-2d7c5e0b9a11"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

// One administrator of a seed; key is the name fed to seedId, and the trailing fields default to
// an ordinary account created at seed time.
struct AdminSeed
{
    QString key;
    QString displayName;
    QString email;
    QString role;
    QString status;
    QString organization; // seed key or empty
    // Plain text. It is hashed on insert and also copied into the report.
    QString password;
    // Description printed beside the account in the report.
    QString kind;
    bool passwordChangeRequired = false;
    bool mfa = false;
    int memberForDays = 0; // how long before the seed the account was created
};

// One employee of the demo; like AdminSeed, key feeds seedId and the password is hashed on insert
// and shown in the report.
struct EmployeeSeed
{
    QString key;
    QString displayName;
    QString email;
    QString jobTitle;
    QString status;
    QString workstation; // vm code
    QString password;
    // Description printed beside the account in the report.
    QString kind;
    bool mustChangePassword = false;
};

// One demo workstation; code is both the unique vm_code and the name fed to seedId, and
// organization is a seed key turned into an id on insert.
struct WorkstationSeed
{
    QString code;
    QString name;
    QString employeeName;
    QString department;
    QString organization;
};

// Present in every seed kind, and the only account of the empty and fleet seeds. It has no
// organisation, and the fields after kind keep their defaults: no forced password change, no MFA,
// created at seed time.
const AdminSeed superAdministrator{QStringLiteral("avery"),
                                   QStringLiteral("Avery Stone"),
                                   QStringLiteral("avery.stone@northwind.example"),
                                   roles::superAdministrator,
                                   QStringLiteral("Active"),
                                   {},
                                   QStringLiteral("SuperDemo-1"),
                                   QStringLiteral("Super Administrator")};

// Seven accounts covering the three roles plus MFA, forced password change, disabled and locked
// states. In the initialisers the trailing booleans are passwordChangeRequired and then mfa, so
// "false, true" marks the authenticator account.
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
    };
}

// Accounts of the demo were made weeks before the seed, so that their history fits.
QList<AdminSeed> demoAdministratorsWithHistory()
{
    QList<AdminSeed> list = demoAdministrators();
    // Ages in days, matched by position to the seven accounts: the Super Administrator is 120 days
    // old, and the account that must change its password is 3. The loop stops at the shorter list,
    // so an account added later keeps 0.
    const int days[] = {120, 90, 75, 60, 3, 45, 30};
    for (qsizetype i = 0; i < list.size() && i < qsizetype(std::size(days)); ++i)
        list[i].memberForDays = days[i];
    return list;
}

// Five workstations. Only the first three are assigned to demo employees, and the report lists the
// last two as free.
QList<WorkstationSeed> demoWorkstations()
{
    return {
        {QStringLiteral("VM-0041"), QStringLiteral("NW-ENG-01"), QStringLiteral("Jordan Rivera"),
         QStringLiteral("Engineering"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0042"), QStringLiteral("NW-DES-02"), QStringLiteral("Morgan Lee"),
         QStringLiteral("Design"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0043"), QStringLiteral("NW-QA-03"), QStringLiteral("Sam Patel"),
         QStringLiteral("QA"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0044"), QStringLiteral("NW-FIN-04"), QStringLiteral("Riley Chen"),
         QStringLiteral("Finance"), QStringLiteral("northwind")},
        {QStringLiteral("VM-0045"), QStringLiteral("CL-OPS-01"), QStringLiteral("Taylor Brooks"),
         QStringLiteral("Operations"), QStringLiteral("contoso")},
    };
}

// Three employees: one active, one who must replace a temporary password, and one pending approval
// with an empty job title.
QList<EmployeeSeed> demoEmployees()
{
    return {
        {QStringLiteral("jordan"), QStringLiteral("Jordan Rivera"),
         QStringLiteral("jordan.rivera@northwind.example"), QStringLiteral("Frontend Engineer"),
         employee_status::active, QStringLiteral("VM-0041"), QStringLiteral("EmployeeDemo-1"),
         QStringLiteral("employee")},
        {QStringLiteral("morgan"), QStringLiteral("Morgan Lee"),
         QStringLiteral("morgan.lee@northwind.example"), QStringLiteral("Product Designer"),
         employee_status::active, QStringLiteral("VM-0042"), QStringLiteral("WelcomeTemp-1"),
         QStringLiteral("employee with a temporary password"), true},
        {QStringLiteral("sam"), QStringLiteral("Sam Patel"),
         QStringLiteral("sam.patel@northwind.example"), QString(), employee_status::pendingApproval,
         QStringLiteral("VM-0043"), QStringLiteral("PendingDemo-1"),
         QStringLiteral("employee awaiting approval")},
    };
}

// Organisations start with require_mfa off. The id is derived from the seed key, so administrators
// and workstations can refer to the organisation by that key.
void insertOrganization(Database &db, const QString &key, const QString &name, const QDateTime &now)
{
    db.exec(QStringLiteral("INSERT INTO organizations (id, name, require_mfa, created_utc) "
                           "VALUES (?, ?, 0, ?)"),
            {seedId(QStringLiteral("organization:") + key), name, isoUtc(now)});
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
    if (!seed.organization.isEmpty())
        a.organizationId = seedId(QStringLiteral("organization:") + seed.organization);
    // Hashed with the configured rounds, so a lower passwordIterations makes seeding faster.
    a.passwordHash = passwords::hash(seed.password, config.passwordIterations);
    a.passwordChangeRequired = seed.passwordChangeRequired;
    // MFA accounts share the one demo secret. Their recovery codes are written after the insert
    // because admin_recovery_codes references the administrator row.
    if (seed.mfa) {
        a.totpSecret = demoTotpSecret;
        a.totpEnabled = true;
    }
    // Moves the creation time back by memberForDays; 0 leaves it at the seed time.
    a.createdUtc = now.addDays(-seed.memberForDays);
    AdministratorStore store(db);
    store.insert(a);
    if (seed.mfa)
        store.replaceRecoveryCodes(a.id, demoRecoveryCodes);
}

// Built from the seed tables in this file, not read from the database, so a report for an earlier
// run shows the original passwords even if they have changed since.
SeedReport reportFor(SeedKind kind)
{
    SeedReport report;
    report.kind = kind;
    // The empty and fleet seeds list only the Super Administrator and return before the employee,
    // authenticator and SSO details that only the demo has.
    const QList<AdminSeed> admins =
        kind == SeedKind::Demo ? demoAdministrators() : QList<AdminSeed>{superAdministrator};
    for (const AdminSeed &a : admins)
        report.accounts.append({a.kind, a.displayName, a.email, a.password});
    if (kind != SeedKind::Demo)
        return report;
    for (const EmployeeSeed &e : demoEmployees())
        report.accounts.append({e.kind, e.displayName, e.email, e.password});
    report.mfaEmail = QStringLiteral("dana.okafor@contoso.example");
    report.totpSecret = demoTotpSecret;
    report.totpUri =
        totp::otpauthUri(QStringLiteral("VeltraTeam Sim"), report.mfaEmail, demoTotpSecret);
    report.recoveryCodes = demoRecoveryCodes;
    report.ssoConnections = {QStringLiteral("Northwind Test IdP")};
    // Matches the two workstations of demoWorkstations that no demo employee is assigned to.
    report.freeWorkstationCodes = {QStringLiteral("VM-0044"), QStringLiteral("VM-0045")};
    return report;
}

// Recordings (5-minute clips) and screenshots waiting to be saved, spread over the last 30
// hours so that they fall on both sides of midnight; the oldest are past the 24-hour mark.
void seedDemoMedia(Database &db, const QDateTime &now)
{
    MediaItemStore media(db);
    // n counts every item across workstations and both kinds. It feeds keys, times, sizes and
    // content seeds, so each item differs from the others and comes out the same in every run.
    quint64 n = 0;
    for (const WorkstationSeed &w : demoWorkstations()) {
        const QString vmId = seedId(QStringLiteral("vm:") + w.code);
        for (int i = 0; i < 12; ++i, ++n) {
            MediaItem m;
            m.kind = QStringLiteral("Recording");
            // The key is a name-based UUID with its dashes removed, leaving 32 hex digits.
            m.key = seedId(QStringLiteral("recording:%1").arg(n)).remove(QLatin1Char('-'));
            m.virtualMachineId = vmId;
            m.employeeName = w.employeeName;
            m.vmName = w.name;
            // Recording i starts 30 hours back, plus i × 150 minutes, plus 0 to 30 minutes taken
            // from n. For n = 0 and i = 0 that is exactly 30 hours ago; i = 11 lands 2.5 hours
            // back plus its offset.
            m.capturedUtc = now.addSecs(-qint64(30 * 3600) + i * 9000 + qint64(n % 7) * 300);
            // The sixth recording of each workstation is webm, and one recording of the third
            // workstation has no extension, so both cases appear in the list.
            m.fileExtension = i == 5 ? QStringLiteral("webm") : QStringLiteral("mp4");
            if (i == 7 && w.code == QLatin1String("VM-0043"))
                m.fileExtension = QString(); // an agent that sent no extension
            // Sizes run from 300 KiB to 2999 KiB: n × 7919 mod 2700 adds 0 to 2699 KiB. For
            // example, n = 1 adds 2519 KiB, giving 2819 KiB.
            m.sizeBytes = 300 * 1024 + qint64((n * 7919) % 2700) * 1024;
            // Content seeds start at 1, so none is 0.
            m.contentSeed = n + 1;
            media.insert(m);
        }
        for (int i = 0; i < 16; ++i, ++n) {
            MediaItem m;
            m.kind = QStringLiteral("Screenshot");
            // Screenshot i is taken 28 hours back, plus i × 105 minutes, plus 0 to 4 minutes. i =
            // 15 lands 1 hour 45 minutes back before its offset.
            const QDateTime at = now.addSecs(-qint64(28 * 3600) + i * 6300 + qint64(n % 5) * 60);
            // The key is a path built from the workstation code, the capture date taken from the
            // UTC time and a name-based UUID, ending in .png.
            m.key = QStringLiteral("screenshots/%1/%2/%3.png")
                        .arg(w.code, at.toString(QStringLiteral("yyyy/MM/dd")),
                             seedId(QStringLiteral("screenshot:%1").arg(n)));
            m.virtualMachineId = vmId;
            m.employeeName = w.employeeName;
            m.vmName = w.name;
            m.capturedUtc = at;
            m.fileExtension = QStringLiteral("png");
            // 20 KiB plus 0 to 129 KiB, from n × 104729 mod 130.
            m.sizeBytes = 20 * 1024 + qint64((n * 104729) % 130) * 1024;
            m.contentSeed = n + 1;
            media.insert(m);
        }
    }
}

// Declared ahead because seedDemo calls it before its definition below.
void seedAuditHistory(Database &db, const QDateTime &now);

// What live views of each demo workstation may do. The first two (Jordan's and Morgan's, both
// online) allow everything; Sam granted audio only; the rest vary, their users' consents as
// their agents report them.
void seedDemoLiveAccess(Database &db, const QDateTime &now)
{
    ViewingSessionStore store(db);
    // n is the position in FleetStore's list, which the cases key on. Positions past the five
    // named cases, such as rows seedDemoFleet adds, take the pattern in the default case.
    const QList<FleetMachine> all = FleetStore(db).all();
    const QDateTime granted = now.addDays(-12);
    // An invalid time marks a consent never given; the time lambda below stores it as NULL.
    const QDateTime never;
    for (int n = 0; n < all.size(); ++n) {
        const QString vmId = all.at(n).id;
        LivePolicy policy;
        LiveConsents consents;
        switch (n) {
        case 0:
        case 1:
            policy = {true, true, true, true};
            consents = {granted, granted, granted};
            break;
        case 2:
            policy = {true, true, true, false};
            consents = {granted, never, never};
            break;
        case 3:
            policy = {true, true, true, true};
            // Everything allowed by policy, but the consents keep LiveConsents' defaults.
            break;
        case 4:
            policy = {false, true, true, false};
            consents = {never, granted, never};
            break;
        default:
            // For example, n = 5 gives audio, two-way chat and microphone but not remote control
            // (5 % 3 is 2). Its consents are audio never, remote control granted and microphone
            // granted.
            policy = {n % 2 == 1, n % 3 == 0, n % 4 != 2, n % 6 == 5};
            consents = {n % 3 != 2 ? granted : never, n % 2 == 1 ? granted : never,
                        n % 5 == 0 ? granted : never};
        }
        store.setPolicy(vmId, policy);
        const auto time = [](const QDateTime &t) {
            return t.isValid() ? QVariant(isoUtc(t)) : QVariant();
        };
        // Consents are written to the employee accounts tied to the workstation, and accounts
        // receives the count db.change answers for the update.
        const int accounts = db.change(
            QStringLiteral("UPDATE employees SET audio_consent_utc = ?, "
                           "remote_control_consent_utc = ?, microphone_consent_utc = ? WHERE "
                           "virtual_machine_id = ?"),
            {time(consents.audioUtc), time(consents.remoteControlUtc), time(consents.microphoneUtc),
             vmId});
        // Only a workstation with no employee account stores its consents on the machine row, so
        // each workstation's consents are kept in exactly one place.
        if (accounts == 0)
            store.setMachineConsents(vmId, consents);
    }
}

void seedDemo(Database &db, const SimConfig &config, const QDateTime &now)
{
    // Order matters: organisations precede the administrators and workstations that reference
    // them, and workstations precede the employees whose virtual_machine_id points at them.
    insertOrganization(db, QStringLiteral("northwind"), QStringLiteral("Northwind Operations"),
                       now);
    insertOrganization(db, QStringLiteral("contoso"), QStringLiteral("Contoso Labs"), now);
    for (const AdminSeed &a : demoAdministratorsWithHistory())
        insertAdministrator(db, a, config, now);

    VirtualMachineStore machines(db);
    for (const WorkstationSeed &w : demoWorkstations()) {
        machines.insert({seedId(QStringLiteral("vm:") + w.code), w.code, w.name, w.employeeName,
                         w.department, seedId(QStringLiteral("organization:") + w.organization),
                         now});
    }

    EmployeeStore employees(db);
    for (const EmployeeSeed &s : demoEmployees()) {
        Employee e;
        e.id = seedId(QStringLiteral("employee:") + s.key);
        e.email = s.email;
        e.displayName = s.displayName;
        e.jobTitle = s.jobTitle;
        e.status = s.status;
        e.mustChangePassword = s.mustChangePassword;
        e.passwordHash = passwords::hash(s.password, config.passwordIterations);
        e.virtualMachineId = seedId(QStringLiteral("vm:") + s.workstation);
        e.createdUtc = now;
        employees.insert(e);
    }

    // The SSO connection gets a fresh random client secret each time it is seeded. It is limited
    // to one e-mail domain, has just-in-time provisioning off and gives new accounts the Read-Only
    // Monitor role.
    db.exec(QStringLiteral(
                "INSERT INTO sso_connections (id, organization_id, display_name, authority, "
                "client_id, client_secret, allowed_email_domains, jit_provisioning_enabled, "
                "default_role, enabled, created_utc) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 1, ?)"),
            {seedId(QStringLiteral("sso:northwind")),
             seedId(QStringLiteral("organization:northwind")), QStringLiteral("Northwind Test IdP"),
             QStringLiteral("https://idp.northwind.example/"), QStringLiteral("veltrateam-console"),
             crypto::randomToken(), QStringLiteral("northwind.example"), roles::readOnlyMonitor,
             isoUtc(now)});
    // Media and audit history come last because they name workstations and administrators inserted
    // above.
    seedDemoMedia(db, now);
    seedAuditHistory(db, now);
}

QString adminId(const QString &key)
{
    return seedId(QStringLiteral("administrator:") + key);
}

// The Super Administrator may do everything; the others hold what their work needs.
void seedAccess(Database &db, SeedKind kind)
{
    AdminAccessStore access(db);
    // The Super Administrator gets every capability key, and the empty and fleet seeds stop there.
    access.setCapabilities(adminId(superAdministrator.key), access::capabilityKeys());
    if (kind != SeedKind::Demo)
        return;

    access.setCapabilities(adminId(QStringLiteral("blake")),
                           {QStringLiteral("DeleteScreenshots"), QStringLiteral("VeltraDnsView"),
                            QStringLiteral("VeltraDnsViewLogs")});
    access.setCapabilities(adminId(QStringLiteral("casey")), {QStringLiteral("VeltraDnsViewLogs")});
    access.setCapabilities(adminId(QStringLiteral("dana")),
                           {QStringLiteral("DeleteRecordings"), QStringLiteral("DeleteScreenshots"),
                            QStringLiteral("ManageGitHubGuard"), QStringLiteral("VeltraDnsView"),
                            QStringLiteral("VeltraDnsManagePolicy"),
                            QStringLiteral("VeltraDnsViewLogs")});

    // The three level texts the tab permissions take; tabs not named here receive no row.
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
}

// Nine controls; the demo organisation enforces seven, a fresh service six.
void seedSecurityControls(Database &db, SeedKind kind)
{
    // demo and fresh are the enforced flags for the demo seed and for the other two. Single
    // sign-on is the only control that differs between them.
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
    // Each control is written with the flag of the current seed kind.
    for (const Control &c : controls)
        store.upsert(QLatin1String(c.key), QLatin1String(c.label),
                     kind == SeedKind::Demo ? c.demo : c.fresh);
}

// A few weeks of sign-ins, viewing sessions and changes, so that "My Activity" and the audit
// trail have something to show. Every event lies at least some hours in the past.
void seedAuditHistory(Database &db, const QDateTime &now)
{
    AuditEventStore store(db);
    AdministratorStore administrators(db);
    // n numbers every event, so ids stay the same across runs as long as the order of add calls
    // does.
    int n = 0;
    const auto add = [&](const QDateTime &at, const QString &type, const QString &actor,
                         const QString &result, const QString &vm = {},
                         const QString &metadata = {}, const QString &address = {}) {
        AuditEvent e;
        e.id = seedId(QStringLiteral("audit:%1").arg(n++));
        e.utcTimestamp = at;
        e.eventType = type;
        e.actorId = actor;
        e.vmId = vm;
        e.sourceAddress = address;
        e.result = result;
        e.metadata = metadata;
        store.insert(e);
    };
    const auto vm = [](const char *code) {
        return seedId(QStringLiteral("vm:") + QLatin1String(code));
    };
    // Events fall on a calendar day daysAgo before today at a fixed UTC clock time, not at an
    // offset from the current moment.
    const auto dayAt = [&now](int daysAgo, int hour, int minute) {
        return QDateTime(now.date().addDays(-daysAgo), QTime(hour, minute), Qt::UTC);
    };

    // Each field past daysAgo adds an optional part to one signed-in day; a session with only
    // daysAgo is a sign-in and a sign-out.
    struct Session
    {
        int daysAgo;
        const char *viewVm = nullptr; // a live view during the session
        const char *change = nullptr; // an event type done during the session
        const char *changeDetail = nullptr;
        const char *changeVm = nullptr;
        bool failedFirst = false; // a mistyped password before signing in
    };
    struct History
    {
        const char *key;
        const char *address;
        int hour;
        int minute;
        QList<Session> sessions;
        bool secondFactor = false;
        bool viewDenied = false; // the role may not view live
    };
    // Every session list runs from the oldest day down to day 1, which recordSignIn below relies
    // on.
    const QList<History> histories = {
        {"avery",
         "10.40.0.12",
         8,
         10,
         {{19},
          {15, nullptr, nullptr, nullptr, nullptr, true},
          {12, nullptr, "ConfigurationChanged", "Heartbeat.OfflineSeconds: 120 -> 90"},
          {9, nullptr, "AdministratorCapabilitiesChanged",
           "Blake Rivera: granted DeleteScreenshots, VeltraDnsView, VeltraDnsViewLogs"},
          {7, "VM-0041"},
          {4, nullptr, "ConfigurationChanged", "Recording.SegmentMinutes: 10 -> 5"},
          {2, "VM-0041"},
          {1}}},
        {"blake",
         "10.40.0.27",
         9,
         5,
         {{20},
          {17},
          {14, nullptr, "PasswordChanged"},
          {10, "VM-0042"},
          {8, nullptr, nullptr, nullptr, nullptr, true},
          {5, nullptr, "ScreenshotDeleted", "1 screenshot", "VM-0043"},
          {3, "VM-0042"},
          {1}}},
        {"casey", "10.40.1.8", 10, 15, {{16}, {11}, {6, "VM-0041"}, {2}}, false, true},
        {"dana",
         "172.16.4.21",
         7,
         45,
         {{13, nullptr, nullptr, nullptr, nullptr, true}, {4, "VM-0045"}, {1}},
         true},
    };

    for (const History &h : histories) {
        const QString actor = adminId(QLatin1String(h.key));
        const QString address = QLatin1String(h.address);
        QDateTime lastSignIn;
        for (const Session &s : h.sessions) {
            // The minute shifts by daysAgo mod 7 so sign-in times vary by day. A sign-in at 08:10
            // twelve days back becomes 08:15, and with these histories the minute stays below 60
            // (at most 45 + 6).
            const QDateTime start = dayAt(s.daysAgo, h.hour, h.minute + s.daysAgo % 7);
            // The failed attempt comes 40 seconds before the sign-in. Accounts with a second
            // factor fail on the code, the others on the password.
            if (s.failedFirst)
                add(start.addSecs(-40), audit::adminLoginFailed, actor, audit::failed, {},
                    h.secondFactor ? QStringLiteral("wrong second-factor code")
                                   : QStringLiteral("wrong password"),
                    address);
            add(start, audit::adminLoginSucceeded, actor, audit::success, {},
                h.secondFactor ? QStringLiteral("password and second factor")
                               : QStringLiteral("password"),
                address);
            lastSignIn = start;
            if (s.viewVm) {
                const QString machine = vm(s.viewVm);
                // A live view is requested 25 minutes after sign-in. It is then authorised after 1
                // second, started after 4 seconds and stopped 22 minutes later; a role that may
                // not view gets only the request and the denial.
                const QDateTime at = start.addSecs(25 * 60);
                add(at, QStringLiteral("StreamRequested"), actor, audit::success, machine, {},
                    address);
                if (h.viewDenied) {
                    add(at.addSecs(1), QStringLiteral("StreamDenied"), actor, audit::denied,
                        machine, QStringLiteral("role may not view live"), address);
                } else {
                    add(at.addSecs(1), QStringLiteral("StreamAuthorized"), actor, audit::success,
                        machine, {}, address);
                    add(at.addSecs(4), QStringLiteral("StreamStarted"), actor, audit::success,
                        machine, QStringLiteral("quality Balanced"), address);
                    add(at.addSecs(22 * 60), QStringLiteral("StreamStopped"), actor, audit::success,
                        machine, {}, address);
                }
            }
            if (s.change) {
                // The change falls 70 minutes after sign-in, and the sign-out at 1330 falls 7
                // hours 20 minutes after it.
                add(start.addSecs(70 * 60), QLatin1String(s.change), actor, audit::success,
                    s.changeVm ? vm(s.changeVm) : QString(),
                    s.changeDetail ? QString::fromUtf8(s.changeDetail) : QString(), address);
            }
            add(start.addSecs(7 * 3600 + 20 * 60), audit::adminLogout, actor, audit::success, {},
                {}, address);
        }
        // Every history has sessions, so lastSignIn is valid here and holds the newest start.
        administrators.recordSignIn(actor, lastSignIn);
    }

    // Accounts that may not sign in still leave a trace when they try.
    add(dayAt(3, 11, 2), audit::adminLoginFailed, adminId(QStringLiteral("frances")), audit::denied,
        {}, QStringLiteral("account disabled"), QStringLiteral("10.40.3.99"));
    add(dayAt(6, 22, 48), audit::adminLoginFailed, adminId(QStringLiteral("gray")), audit::denied,
        {}, QStringLiteral("account locked"), QStringLiteral("203.0.113.45"));
    // Fleet, live access and activity are seeded from here, and seedDemoLiveAccess runs after
    // seedDemoFleet, so it works on whatever workstations FleetStore then lists.
    seedDemoFleet(db, now);
    seedDemoLiveAccess(db, now);
    seedDemoActivity(db, now);
}

QString kindName(SeedKind kind)
{
    // These names are stored in meta and printed. seedDatabase reads them back, with the fleet
    // name carrying its size after a colon.
    switch (kind) {
    case SeedKind::Demo:
        return QStringLiteral("demo");
    case SeedKind::Empty:
        return QStringLiteral("empty");
    case SeedKind::Fleet:
        return QStringLiteral("fleet");
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace

SeedReport seedDatabase(Database &db, const SimConfig &config, const SimClock &clock)
{
    const auto stored = db.one(QStringLiteral("SELECT value FROM meta WHERE key = 'seed'"));
    // A stored seed means the file was seeded before. Nothing is written, and the configured seed
    // kind and fleet size are ignored for this file.
    if (stored) {
        const QString name = columnText(*stored, "value");
        // Any name other than empty or one starting with fleet: is read as the demo; for example,
        // fleet:500 gives the fleet report.
        const SeedKind kind = name == QLatin1String("empty") ? SeedKind::Empty
                              : name.startsWith(u"fleet:")   ? SeedKind::Fleet
                                                             : SeedKind::Demo;
        return reportFor(kind);
    }

    const QDateTime now = clock.now();
    // All seeding, including the meta row, happens in one transaction, so the seed name is
    // committed together with the records it describes.
    Transaction tx(db);
    QString storedName = kindName(config.seed);
    if (config.seed == SeedKind::Demo) {
        seedDemo(db, config, now);
    } else {
        // The empty and fleet seeds hold only the Super Administrator among accounts.
        insertAdministrator(db, superAdministrator, config, now);
    }
    if (config.seed == SeedKind::Fleet) {
        insertOrganization(db, QStringLiteral("fleet"), QStringLiteral("Fleet Benchmark"), now);
        seedSizedFleet(db, seedId(QStringLiteral("organization:fleet")), config.fleetSize, now);
        // A fleet of 500 workstations is stored as fleet:500.
        storedName += QStringLiteral(":%1").arg(config.fleetSize);
    }
    seedAccess(db, config.seed);
    seedSecurityControls(db, config.seed);
    ServiceSettingsStore settingsStore(db);
    // The DNS feature and the microphone sign-off are on only for the demo; the heartbeat
    // thresholds and the default streaming quality are the same for every kind.
    settingsStore.setFlag(settings::veltraDnsEnabled, config.seed == SeedKind::Demo);
    settingsStore.setValue(settings::heartbeatDegradedSeconds, QStringLiteral("30"));
    settingsStore.setValue(settings::heartbeatOfflineSeconds, QStringLiteral("90"));
    settingsStore.setValue(settings::streamingDefaultQuality, QStringLiteral("Balanced"));
    // The demo deployment has recorded its legal sign-off for microphone calls.
    settingsStore.setFlag(settings::microphoneLegalSignOff, config.seed == SeedKind::Demo);
    db.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES ('seed', ?)"), {storedName});
    tx.commit();

    // seededNow is set only on this path, which describeSeed uses to drop its warning about an
    // earlier run.
    SeedReport report = reportFor(config.seed);
    report.seededNow = true;
    return report;
}

QString describeSeed(const SeedReport &report)
{
    QStringList lines;
    lines << QStringLiteral("seed: %1%2")
                 .arg(kindName(report.kind),
                      report.seededNow
                          ? QString()
                          : QStringLiteral(" (from an earlier run; passwords changed or recovery "
                                           "codes used since then are not shown)"));
    lines << QStringLiteral("accounts (e-mail / password):");
    // One line per account with its e-mail and password. The authenticator, SSO and
    // free-workstation lines appear only when the report carries them, which reportFor does only
    // for the demo.
    for (const SeedAccount &a : report.accounts) {
        lines << QStringLiteral("  %1 / %2   %3 - %4")
                     .arg(a.email, a.password, a.displayName, a.kind);
    }
    if (!report.totpSecret.isEmpty()) {
        lines << QStringLiteral("authenticator of %1:").arg(report.mfaEmail);
        lines << QStringLiteral("  secret %1").arg(report.totpSecret);
        lines << QStringLiteral("  %1").arg(report.totpUri);
        // Codes are joined by spaces onto a single line.
        lines << QStringLiteral("  recovery codes (each works once): %1")
                     .arg(report.recoveryCodes.join(QStringLiteral(" ")));
    }
    if (!report.ssoConnections.isEmpty())
        lines << QStringLiteral("single sign-on: %1 (test identity provider page)")
                     .arg(report.ssoConnections.join(QStringLiteral(", ")));
    if (!report.freeWorkstationCodes.isEmpty())
        lines << QStringLiteral("workstation codes free for self-registration: %1")
                     .arg(report.freeWorkstationCodes.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

} // namespace sim

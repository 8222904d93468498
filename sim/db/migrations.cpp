/*
 * Holds the service's schema as an ordered list of versioned SQL steps and applies the ones a
 * database has not yet seen. The list is built once, on first use. migrate reads the database's
 * user_version and refuses a file newer than the last step. It then runs each later step's
 * statements together with that step's version bump inside one transaction. The tables reference
 * each other by text ids, and most links declare what a deletion does to the rows that point at
 * it.
 */
#include "migrations.h"

#include "database.h"

namespace sim {

namespace {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> buildMigrations()
{
    // Versions must rise in list order. migrate compares each step only with the starting version
    // and treats the last entry as the newest, so a step appended out of order would be skipped or
    // would trip the version check.
    QList<Migration> list;

    // Version 1 covers accounts of both kinds, their sessions, sign-on and mail. E-mail addresses
    // and workstation codes are unique without regard to case (COLLATE NOCASE), so two accounts
    // differing only in letter case collide. Administrators' recovery codes and sessions, and
    // employees' sessions and reset tokens, declare ON DELETE CASCADE. Deleting an organisation
    // only clears the link (SET NULL) from its administrators, SSO connections and workstations,
    // and deleting a workstation clears it from employees. refresh_hash is unique across all
    // administrator sessions. The outbox table holds the messages Outbox stores, with link
    // nullable.
    list.append({1,
                 QStringLiteral("accounts, sessions and sign-on"),
                 {
                     QStringLiteral(R"(CREATE TABLE meta (
                         key TEXT PRIMARY KEY,
                         value TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE organizations (
                         id TEXT PRIMARY KEY,
                         name TEXT NOT NULL,
                         require_mfa INTEGER NOT NULL DEFAULT 0,
                         created_utc TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE administrators (
                         id TEXT PRIMARY KEY,
                         email TEXT NOT NULL UNIQUE COLLATE NOCASE,
                         display_name TEXT NOT NULL,
                         role TEXT NOT NULL,
                         status TEXT NOT NULL DEFAULT 'Active',
                         organization_id TEXT REFERENCES organizations(id) ON DELETE SET NULL,
                         password_hash TEXT NOT NULL,
                         password_change_required INTEGER NOT NULL DEFAULT 0,
                         totp_secret TEXT,
                         totp_enabled INTEGER NOT NULL DEFAULT 0,
                         totp_last_step INTEGER,
                         avatar_url TEXT,
                         last_login_utc TEXT,
                         created_utc TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE admin_recovery_codes (
                         id INTEGER PRIMARY KEY,
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         code_hash TEXT NOT NULL,
                         used_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE admin_sessions (
                         id TEXT PRIMARY KEY,
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         refresh_hash TEXT NOT NULL UNIQUE,
                         source TEXT NOT NULL,
                         created_utc TEXT NOT NULL,
                         refreshed_utc TEXT,
                         expires_utc TEXT NOT NULL,
                         revoked_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE sso_connections (
                         id TEXT PRIMARY KEY,
                         organization_id TEXT REFERENCES organizations(id) ON DELETE SET NULL,
                         display_name TEXT NOT NULL,
                         authority TEXT NOT NULL,
                         client_id TEXT NOT NULL,
                         client_secret TEXT NOT NULL,
                         allowed_email_domains TEXT,
                         jit_provisioning_enabled INTEGER NOT NULL DEFAULT 0,
                         default_role TEXT NOT NULL DEFAULT 'ReadOnlyMonitor',
                         enabled INTEGER NOT NULL DEFAULT 1,
                         created_utc TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE sso_flows (
                         state TEXT PRIMARY KEY,
                         connection_id TEXT NOT NULL
                             REFERENCES sso_connections(id) ON DELETE CASCADE,
                         created_utc TEXT NOT NULL,
                         expires_utc TEXT NOT NULL,
                         used_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE virtual_machines (
                         id TEXT PRIMARY KEY,
                         vm_code TEXT NOT NULL UNIQUE COLLATE NOCASE,
                         name TEXT NOT NULL,
                         employee_name TEXT NOT NULL DEFAULT '',
                         department TEXT,
                         organization_id TEXT REFERENCES organizations(id) ON DELETE SET NULL,
                         created_utc TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE employees (
                         id TEXT PRIMARY KEY,
                         email TEXT NOT NULL UNIQUE COLLATE NOCASE,
                         display_name TEXT NOT NULL,
                         job_title TEXT,
                         phone TEXT,
                         avatar_url TEXT,
                         status TEXT NOT NULL,
                         must_change_password INTEGER NOT NULL DEFAULT 0,
                         password_hash TEXT NOT NULL,
                         virtual_machine_id TEXT REFERENCES virtual_machines(id) ON DELETE SET NULL,
                         audio_consent_utc TEXT,
                         remote_control_consent_utc TEXT,
                         microphone_consent_utc TEXT,
                         last_login_utc TEXT,
                         created_utc TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE employee_sessions (
                         id TEXT PRIMARY KEY,
                         employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
                         created_utc TEXT NOT NULL,
                         expires_utc TEXT NOT NULL,
                         revoked_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE employee_reset_tokens (
                         token_hash TEXT PRIMARY KEY,
                         employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
                         created_utc TEXT NOT NULL,
                         expires_utc TEXT NOT NULL,
                         used_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE outbox (
                         id INTEGER PRIMARY KEY,
                         recipient TEXT NOT NULL,
                         subject TEXT NOT NULL,
                         body TEXT NOT NULL,
                         link TEXT,
                         created_utc TEXT NOT NULL))"),
                 }});

    // Version 2 adds media_items. seq is AUTOINCREMENT, so SQLite never reuses a number even after
    // rows are deleted, which keeps it usable as a cursor that only moves forward. (kind,
    // media_key) is unique, so one item cannot be listed twice under the same kind. The pending
    // index leads with kind and saved_utc, so the unsaved items of one kind (saved_utc NULL) are
    // found already in seq order. The second index serves one workstation's items by capture time,
    // which works because the times are fixed-format text that sorts chronologically.
    list.append({2,
                 QStringLiteral("media waiting for the archive"),
                 {
                     // seq orders the pending list and is its cursor; saved_* are the receipt.
                     QStringLiteral(R"(CREATE TABLE media_items (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         kind TEXT NOT NULL,
                         media_key TEXT NOT NULL,
                         virtual_machine_id TEXT NOT NULL,
                         employee_name TEXT NOT NULL,
                         vm_name TEXT NOT NULL,
                         captured_utc TEXT NOT NULL,
                         file_extension TEXT,
                         size_bytes INTEGER NOT NULL,
                         size_listed INTEGER NOT NULL DEFAULT 1,
                         content_seed INTEGER NOT NULL,
                         saved_utc TEXT,
                         saved_device TEXT,
                         UNIQUE (kind, media_key)))"),
                     QStringLiteral("CREATE INDEX media_items_pending ON media_items "
                                    "(kind, saved_utc, seq)"),
                     QStringLiteral("CREATE INDEX media_items_vm ON media_items "
                                    "(virtual_machine_id, captured_utc)"),
                 }});

    // Version 3 adds access grants, settings and the audit trail. Capabilities and tab permissions
    // are keyed by administrator plus capability or tab, so an administrator holds a capability at
    // most once and exactly one level per tab, and both cascade when the administrator is deleted.
    // In audit_events, id is unique while seq is AUTOINCREMENT. Each of the three indexes ends in
    // the timestamp, so filtering by time, by actor or by workstation returns events already in
    // time order, and (utc_timestamp, seq) gives a total order even within one millisecond. result
    // is the only required field besides the id and time.
    list.append({3,
                 QStringLiteral("access grants, service settings and the audit trail"),
                 {
                     QStringLiteral(R"(CREATE TABLE administrator_capabilities (
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         capability TEXT NOT NULL,
                         PRIMARY KEY (administrator_id, capability)))"),
                     QStringLiteral(R"(CREATE TABLE administrator_tab_permissions (
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         tab TEXT NOT NULL,
                         level TEXT NOT NULL,
                         PRIMARY KEY (administrator_id, tab)))"),
                     // Service-wide settings, keyed "Area.Name" as the console names them.
                     QStringLiteral(R"(CREATE TABLE service_settings (
                         key TEXT PRIMARY KEY,
                         value TEXT NOT NULL))"),
                     QStringLiteral(R"(CREATE TABLE security_controls (
                         key TEXT PRIMARY KEY,
                         label TEXT NOT NULL,
                         enforced INTEGER NOT NULL DEFAULT 0))"),
                     // seq breaks ties between events of the same millisecond.
                     QStringLiteral(R"(CREATE TABLE audit_events (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         id TEXT NOT NULL UNIQUE,
                         utc_timestamp TEXT NOT NULL,
                         event_type TEXT,
                         actor_id TEXT,
                         vm_id TEXT,
                         source_address TEXT,
                         result TEXT NOT NULL,
                         metadata TEXT))"),
                     QStringLiteral("CREATE INDEX audit_events_time ON audit_events "
                                    "(utc_timestamp, seq)"),
                     QStringLiteral("CREATE INDEX audit_events_actor ON audit_events "
                                    "(actor_id, utc_timestamp)"),
                     QStringLiteral("CREATE INDEX audit_events_vm ON audit_events "
                                    "(vm_id, utc_timestamp)"),
                 }});

    // Version 4 adds the fleet's live state to existing workstation rows through ALTER TABLE ADD
    // COLUMN. SQLite accepts a NOT NULL column there only when it has a non-null default, which is
    // why status defaults to 'Offline', enrollment_state to 'Pending' and live_viewers to 0; rows
    // already present take those values. The other added columns are nullable. Breaks, violations
    // and maintenance cascade with their workstation. vm_maintenance uses the workstation as its
    // primary key, so a workstation has at most one maintenance row.
    list.append({4,
                 QStringLiteral("live state of the fleet: statuses, breaks, violations, "
                                "maintenance"),
                 {
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN status TEXT NOT "
                                    "NULL DEFAULT 'Offline'"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN capture_state TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN capture_detail TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN cpu_percent REAL"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN memory_percent REAL"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN last_seen_utc TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN tailscale_address "
                                    "TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN operating_system "
                                    "TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN agent_version TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN enrollment_state "
                                    "TEXT NOT NULL DEFAULT 'Pending'"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN source_resolution "
                                    "TEXT"),
                     // JSON list of display records.
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN displays TEXT"),
                     QStringLiteral("ALTER TABLE virtual_machines ADD COLUMN live_viewers "
                                    "INTEGER NOT NULL DEFAULT 0"),
                     QStringLiteral(R"(CREATE TABLE vm_breaks (
                         id INTEGER PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         started_utc TEXT NOT NULL,
                         planned_seconds INTEGER NOT NULL,
                         ended_utc TEXT))"),
                     QStringLiteral("CREATE INDEX vm_breaks_vm ON vm_breaks "
                                    "(virtual_machine_id, started_utc)"),
                     QStringLiteral(R"(CREATE TABLE security_violations (
                         id TEXT PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         kind TEXT NOT NULL,
                         detail TEXT,
                         detected_utc TEXT NOT NULL,
                         lockout_in_effect INTEGER NOT NULL DEFAULT 0,
                         cleared_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE vm_maintenance (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         reason TEXT,
                         since_utc TEXT NOT NULL))"),
                 }});

    // Version 5: the primary key makes each (workstation, hour) pair unique, so time for an hour
    // that already has a row must be added to it, since a second insert conflicts. The four
    // counters default to 0, so a row can be created with only the category that has time. The
    // hour index serves queries over a range of hours across all workstations.
    list.append({5,
                 QStringLiteral("tracked time of the agents"),
                 {
                     // Seconds per category in one hour of one workstation.
                     QStringLiteral(R"(CREATE TABLE activity_samples (
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         hour_utc TEXT NOT NULL,
                         productive_seconds INTEGER NOT NULL DEFAULT 0,
                         neutral_seconds INTEGER NOT NULL DEFAULT 0,
                         unproductive_seconds INTEGER NOT NULL DEFAULT 0,
                         unknown_seconds INTEGER NOT NULL DEFAULT 0,
                         PRIMARY KEY (virtual_machine_id, hour_utc)))"),
                     QStringLiteral("CREATE INDEX activity_samples_hour ON activity_samples "
                                    "(hour_utc)"),
                 }});

    // Version 6 adds live viewing. Policies and machine consents use the workstation as their
    // primary key, so each workstation has at most one of each, and every policy permission is off
    // by default. A viewing session stores the four permissions it was granted as required flags,
    // along with its token_hash and its quality. It cascades with its workstation, but
    // administrator_id has no foreign key, so the row stays when the administrator is deleted. The
    // index finds a workstation's sessions by ended_utc, which includes the open ones where it is
    // NULL.
    list.append({6,
                 QStringLiteral("live viewing: owner policy, machine consents, sessions"),
                 {
                     // What the owner's policy allows during a live view of the workstation.
                     QStringLiteral(R"(CREATE TABLE vm_live_policies (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         audio INTEGER NOT NULL DEFAULT 0,
                         remote_control INTEGER NOT NULL DEFAULT 0,
                         two_way_chat INTEGER NOT NULL DEFAULT 0,
                         microphone INTEGER NOT NULL DEFAULT 0))"),
                     // Consents the agent reported for a user without an employee account.
                     QStringLiteral(R"(CREATE TABLE vm_machine_consents (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         audio_consent_utc TEXT,
                         remote_control_consent_utc TEXT,
                         microphone_consent_utc TEXT))"),
                     QStringLiteral(R"(CREATE TABLE viewing_sessions (
                         id TEXT PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         administrator_id TEXT NOT NULL,
                         display_id TEXT,
                         quality TEXT NOT NULL,
                         audio INTEGER NOT NULL,
                         remote_control INTEGER NOT NULL,
                         two_way_chat INTEGER NOT NULL,
                         microphone INTEGER NOT NULL,
                         token_hash TEXT NOT NULL,
                         created_utc TEXT NOT NULL,
                         joined_utc TEXT,
                         ended_utc TEXT,
                         end_reason TEXT))"),
                     QStringLiteral("CREATE INDEX viewing_sessions_vm ON viewing_sessions "
                                    "(virtual_machine_id, ended_utc)"),
                 }});

    return list;
}

} // namespace

const QList<Migration> &migrations()
{
    // A function-local static is initialised once, even under concurrent first calls, and every
    // caller gets a reference to the same list.
    static const QList<Migration> list = buildMigrations();
    return list;
}

int migrate(Database &db)
{
    // A new SQLite file reports user_version 0, so every step runs on it.
    const int from = db.userVersion();
    // A file written by a program with a newer schema is rejected rather than used with tables
    // this code does not know; for example, a file at version 7 against a last step of 6 throws.
    // With an empty list the check is skipped.
    if (!migrations().isEmpty() && from > migrations().constLast().version)
        throw DbError(QStringLiteral("the data file has schema version %1, newer than this "
                                     "program knows (%2)")
                          .arg(from)
                          .arg(migrations().constLast().version));
    for (const Migration &step : migrations()) {
        // Steps at or below the starting version were applied earlier; starting from 3, only steps
        // 4, 5 and 6 run.
        if (step.version <= from)
            continue;
        // One transaction per step, with the version bump committed together with the statements.
        // A committed step is therefore never rerun, and a step that is not committed is not
        // recorded as applied.
        Transaction tx(db);
        // Statements run in list order, so an index or ALTER must come after the CREATE it depends
        // on.
        for (const QString &statement : step.statements)
            db.exec(statement);
        db.setUserVersion(step.version);
        tx.commit();
    }
    // Answers the version before migrating, not the one reached; 0 tells the caller the file was
    // new or unversioned.
    return from;
}

} // namespace sim

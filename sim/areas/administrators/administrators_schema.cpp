/*
 * Lists this area's schema migrations as numbered steps, each with a label and the SQL statements
 * it runs. Step 1 creates the base tables, among them ones other areas use; step 10 adds the
 * per-account audit export flag and step 14 the workstation grants. Foreign keys decide what goes
 * with a row: sessions, recovery codes and workstation grants are deleted with their administrator
 * and sign-on flows with their connection, while deleting an organisation only clears
 * organization_id on administrators, workstations and connections. Emails of administrators and
 * employees are unique regardless of case through COLLATE NOCASE.
 */
#include "areas/administrators/administrators_area.h"

namespace sim {

// Times are ISO-8601 UTC texts with milliseconds (see isoUtc), which sort as they compare.
QList<Migration> AdministratorsArea::migrations() const
{
    // Steps are appended in rising number, 1, 10 and 14. The ALTER of step 10 gives every existing
    // administrator can_export_logs 0 through its default. In step 14 the CHECK makes each grant
    // name exactly one of a workstation or a department, and virtual_machine_id has no foreign
    // key, so no delete ever clears it; revoked_utc and valid_to_utc stay null on a grant with no
    // end.
    QList<Migration> steps;
    // Shipped as the first step: besides the administrators' tables it creates the workstation
    // records, the employee accounts and the mail outbox that the areas after it build on.
    steps.append({1,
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
    // Who besides Super Administrators may export the audit trail.
    steps.append({10,
                  QStringLiteral("audit export grant"),
                  {
                      QStringLiteral("ALTER TABLE administrators ADD COLUMN can_export_logs "
                                     "INTEGER NOT NULL DEFAULT 0"),
                  }});
    // Access of an administrator to single workstations or whole departments; revoked grants
    // stay, with the time they ended. seq orders grants made within one millisecond.
    steps.append({14,
                  QStringLiteral("workstation grants"),
                  {
                      QStringLiteral(R"(CREATE TABLE administrator_workstation_grants (
                         seq INTEGER PRIMARY KEY,
                         id TEXT NOT NULL UNIQUE,
                         administrator_id TEXT NOT NULL
                             REFERENCES administrators(id) ON DELETE CASCADE,
                         virtual_machine_id TEXT, -- kept when the workstation leaves the fleet
                         department TEXT,
                         can_view INTEGER NOT NULL DEFAULT 1,
                         can_export_logs INTEGER NOT NULL DEFAULT 0,
                         valid_to_utc TEXT,
                         created_utc TEXT NOT NULL,
                         revoked_utc TEXT,
                         CHECK ((virtual_machine_id IS NULL) <> (department IS NULL))))"),
                      QStringLiteral("CREATE INDEX administrator_workstation_grants_by_admin ON "
                                     "administrator_workstation_grants (administrator_id)"),
                  }});
    // Step 1 must stay first, since step 10 alters the administrators table it creates and step 14
    // references that table.
    return steps;
}

} // namespace sim

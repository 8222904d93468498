#include "areas/machines/machines_area.h"

namespace sim {

QList<Migration> MachinesArea::migrations() const
{
    QList<Migration> steps;
    steps.append({7,
                  QStringLiteral("machine management: enrolment tokens, device certificates, "
                                 "uninstall passwords"),
                  {
                      // Only the SHA-256 of a token is kept; the token itself is shown once.
                      QStringLiteral(R"(CREATE TABLE vm_enrollment_tokens (
                         id TEXT PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         token_hash TEXT NOT NULL UNIQUE,
                         created_by TEXT,
                         created_utc TEXT NOT NULL,
                         expires_utc TEXT NOT NULL,
                         redeemed_utc TEXT))"),
                      // The certificate's file and export password are handed out once and
                      // never kept.
                      QStringLiteral(R"(CREATE TABLE vm_certificates (
                         id TEXT PRIMARY KEY,
                         virtual_machine_id TEXT NOT NULL
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         thumbprint TEXT NOT NULL,
                         serial_number TEXT NOT NULL,
                         subject TEXT NOT NULL,
                         status TEXT NOT NULL,
                         issued_utc TEXT NOT NULL,
                         expires_utc TEXT NOT NULL,
                         revoked_utc TEXT))"),
                      QStringLiteral("CREATE INDEX vm_certificates_vm ON vm_certificates "
                                     "(virtual_machine_id, issued_utc)"),
                      // The agent compares what is typed at uninstall with this; Super
                      // Administrators read it back to tell the employee.
                      QStringLiteral(R"(CREATE TABLE vm_uninstall_passwords (
                         virtual_machine_id TEXT PRIMARY KEY
                             REFERENCES virtual_machines(id) ON DELETE CASCADE,
                         password TEXT NOT NULL,
                         changed_utc TEXT NOT NULL))"),
                  }});
    return steps;
}

} // namespace sim

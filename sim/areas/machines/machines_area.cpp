/*
 * Seeds demo data for the machines area and installs its routes. On a demo seed it issues device
 * certificates for a fixed list of workstation codes, covering active, nearly expiring, expired
 * and revoked ones, and it stores uninstall passwords for three workstations. Workstations are
 * found by code in the virtual machine store, so they must already be seeded; a code that is not
 * found is skipped without an error.
 */
#include "areas/machines/machines_area.h"

#include "areas/fleet/virtual_machines.h"
#include "areas/machines/device_certificates.h"
#include "areas/machines/machine_records.h"
#include "core/db/database.h"

namespace sim {

namespace {

// Demo certificates in every state the console tells apart, and a few uninstall passwords.
void seedDemoMachines(Database &db, const QDateTime &now)
{
    // One row of the seed table, counted back from the seed's now: issued is now minus
    // issuedDaysAgo and expiry is issued plus validDays, so 400 and 365 give a certificate that
    // expired 35 days ago.
    struct CertificateSeed
    {
        const char *vmCode;
        int issuedDaysAgo;
        int validDays;
        bool revoked;
    };
    static const CertificateSeed certificates[] = {
        {"VM-0041", 400, 365, false}, // expired, replaced by the next
        {"VM-0041", 35, 365, false},  // active
        {"VM-0042", 355, 365, false}, // active, expires in ten days
        {"VM-0043", 420, 365, false}, // expired
        {"VM-0043", 60, 365, true},   // revoked
        {"VM-0045", 90, 365, false},  // active (Contoso)
    };
    VirtualMachineStore machines(db);
    MachineRecordStore records(db);
    int n = 0;
    for (const CertificateSeed &s : certificates) {
        const auto vm = machines.byCode(QLatin1String(s.vmCode));
        if (!vm)
            continue;
        const QDateTime issued = now.addDays(-s.issuedDaysAgo);
        const IssuedDeviceCertificate made =
            issueDeviceCertificate(vm->vmCode, issued, issued.addDays(s.validDays));
        DeviceCertificate c;
        // The counter only advances for rows whose workstation was found, so ids stay consecutive
        // from certificate:0 even when a code is skipped.
        c.id = seedId(QStringLiteral("certificate:%1").arg(n++));
        c.virtualMachineId = vm->id;
        c.thumbprint = made.thumbprint;
        c.serialNumber = made.serialNumber;
        c.subject = made.subject;
        c.status = s.revoked ? QStringLiteral("Revoked") : QStringLiteral("Active");
        c.issuedUtc = issued;
        c.expiresUtc = made.notAfter;
        // The revocation is dated 20 days after issue, so the row issued 60 days ago was revoked
        // 40 days ago.
        if (s.revoked)
            c.revokedUtc = issued.addDays(20);
        records.addCertificate(c);
    }
    // Demo data of this tool only, like the seeded accounts' passwords.
    const QList<QPair<QString, QString>> passwords = {
        {QStringLiteral("VM-0041"), QStringLiteral("Northwind-Uninstall-41")},
        {QStringLiteral("VM-0043"), QStringLiteral("qa-keep-agent")},
        {QStringLiteral("VM-0045"), QStringLiteral("Contoso#Agent2024")},
    };
    // Each password is dated 14 days before the seed's now; codes with no workstation are ignored,
    // as with the certificates.
    for (const auto &[code, password] : passwords) {
        if (const auto vm = machines.byCode(code))
            records.setUninstallPassword(vm->id, password, now.addDays(-14));
    }
}

} // namespace

void MachinesArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoMachines(seed.db, seed.now);
}

void MachinesArea::installRoutes(Router &router, SimContext &ctx)
{
    installMachinesApi(router, ctx);
}

} // namespace sim

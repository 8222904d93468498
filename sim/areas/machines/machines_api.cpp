// Machine management: a workstation's registration and deletion, forcing it offline, its
// agent's enrolment tokens and uninstall password, and its device certificates. Every call
// acts on a workstation of the caller's organisation (machineInScope, checked first, so that a
// refusal never tells whether another organisation's workstation exists); deleting, forcing
// offline and the uninstall password are for Super Administrators, and a Read-Only Monitor
// changes nothing.

#include "areas/machines/machines_area.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet_area.h"
#include "areas/fleet/fleet_guards.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/machines/device_certificates.h"
#include "areas/machines/machine_records.h"
#include "areas/viewing/viewing_agents.h"
#include "core/auth/crypto.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>
#include <QUuid>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

// Limits in characters, checked by textField on the trimmed text.
constexpr qsizetype maxNameChars = 64;
constexpr qsizetype maxEmployeeNameChars = 100;
constexpr qsizetype maxDepartmentChars = 64;
constexpr qsizetype maxOperatingSystemChars = 64;
constexpr qsizetype maxAgentVersionChars = 32;
// Longer text is refused as too long before the address rule reads it.
constexpr qsizetype maxAddressChars = 64;
constexpr qsizetype minUninstallPasswordChars = 6;
constexpr qsizetype maxUninstallPasswordChars = 128;
// Enrolment tokens expire this many minutes after issue; certificates are valid this many days
// from issue.
constexpr int enrollmentTokenMinutes = 60;
constexpr int certificateValidDays = 365;

// Certificate status values as stored; the store's revoke writes the same "Revoked" text.
const QString certificateActive = QStringLiteral("Active");
const QString certificateRevoked = QStringLiteral("Revoked");

namespace events {
// The audit event types that record writes for each change below.
const QString vmRegistered = QStringLiteral("VmRegistered");
const QString vmDeleted = QStringLiteral("VmDeleted");
const QString vmDisconnected = QStringLiteral("VmDisconnected");
const QString uninstallPasswordChanged = QStringLiteral("UninstallPasswordChanged");
const QString enrollmentTokenIssued = QStringLiteral("EnrollmentTokenIssued");
const QString certificateIssued = QStringLiteral("DeviceCertificateIssued");
const QString certificateRevokedEvent = QStringLiteral("DeviceCertificateRevoked");
} // namespace events

// Writes a successful audit event, stamped with the simulator clock, the acting administrator and
// the request's source address. Each handler calls it after its change has been made.
void record(SimContext &ctx, const ApiRequest &r, const QString &type, const QString &vmId,
            const QString &metadata = {})
{
    AuditEvent event;
    event.utcTimestamp = ctx.clock.now();
    event.eventType = type;
    event.actorId = r.requireAdmin().administrator.id;
    event.vmId = vmId;
    event.sourceAddress = r.sourceAddress();
    event.result = audit::success;
    event.metadata = metadata;
    AuditEventStore(ctx.db).insert(event);
}

// Compares the role exactly; every role other than Super Administrator gets 403.
void requireSuperAdministrator(const ApiRequest &r)
{
    if (r.requireAdmin().administrator.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only a Super Administrator can do that."),
                         QStringLiteral("super_administrator_required"));
}

// Refuses only the Read-Only Monitor role; every other role may make changes.
void requireChangeAccess(const ApiRequest &r)
{
    if (r.requireAdmin().administrator.role == roles::readOnlyMonitor)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("A Read-Only Monitor cannot change workstations."),
                         QStringLiteral("read_only_access"));
}

// Builds the failure rather than throwing it, so call sites read "throw invalid(...)".
ApiFailure invalid(const QString &message,
                   const QString &code = QStringLiteral("validation_failed"))
{
    return ApiFailure(Status::BadRequest, message, code);
}

// A text member, trimmed; absent or null reads as empty. Anything but text is refused.
QString textField(const QJsonObject &body, const QString &key, const QString &label,
                  qsizetype maxChars, bool required)
{
    const QJsonValue value = body.value(key);
    // For example, {"name": 5} is refused with "VM name must be text.", while a missing or null
    // member reads as empty.
    if (!value.isUndefined() && !value.isNull() && !value.isString())
        throw invalid(QStringLiteral("%1 must be text.").arg(label));
    const QString text = value.toString().trimmed();
    if (required && text.isEmpty())
        throw invalid(QStringLiteral("%1 is required.").arg(label));
    // The limit applies after trimming, so blanks around the text never count toward it.
    if (text.size() > maxChars)
        throw invalid(QStringLiteral("%1 must be at most %2 characters.").arg(label).arg(maxChars));
    return text;
}

// Four plain decimal parts (no signs, blanks or leading zeros), each 0 to 255, inside the
// private overlay network 100.64.0.0/10: the first part 100, the second 64 to 127.
bool isTailscaleAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return false;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        values[i] = part.toInt();
        if (values[i] > 255)
            return false;
    }
    return values[0] == 100 && values[1] >= 64 && values[1] <= 127;
}

QHttpServerResponse registerMachine(SimContext &ctx, ApiRequest &r)
{
    // The role is checked before the body is read, so a Read-Only Monitor is refused even when the
    // body is invalid.
    requireChangeAccess(r);
    const Administrator &admin = r.requireAdmin().administrator;
    const QJsonObject body = r.jsonBody();
    const QString name =
        textField(body, QStringLiteral("name"), QStringLiteral("VM name"), maxNameChars, true);
    const QString employeeName =
        textField(body, QStringLiteral("employeeName"), QStringLiteral("Employee name"),
                  maxEmployeeNameChars, true);
    const QString department = textField(body, QStringLiteral("department"),
                                         QStringLiteral("Department"), maxDepartmentChars, false);
    const QString operatingSystem =
        textField(body, QStringLiteral("operatingSystem"), QStringLiteral("Operating system"),
                  maxOperatingSystemChars, false);
    const QString agentVersion =
        textField(body, QStringLiteral("agentVersion"), QStringLiteral("Agent version"),
                  maxAgentVersionChars, false);
    const QString address = textField(body, QStringLiteral("tailscaleAddress"),
                                      QStringLiteral("Tailscale IP"), maxAddressChars, true);
    // The address is required and must lie in the overlay range; a failure here gets its own code,
    // so the client can tell which field failed.
    if (!isTailscaleAddress(address))
        throw invalid(
            QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 \u2013 100.127.255.255)"),
            QStringLiteral("invalid_tailscale_address"));
    const QJsonValue displays = body.value(QStringLiteral("displays"));
    // displays may be absent or null, which reads as an empty list. Otherwise it must be an array
    // of objects, whose members are not checked here.
    if (!displays.isUndefined() && !displays.isNull() && !displays.isArray())
        throw invalid(QStringLiteral("displays must be a list."));
    for (const QJsonValue &display : displays.toArray()) {
        if (!display.isObject())
            throw invalid(QStringLiteral("Each display must be a display record."));
    }

    MachineRecordStore records(ctx.db);
    FleetMachine machine;
    // The name check, the choice of code, both writes and the audit event all run inside one
    // transaction, committed at the end.
    Transaction transaction(ctx.db);
    if (records.nameTaken(admin.organizationId, name))
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("A machine named \u201c%1\u201d is already registered in "
                                        "your organisation.")
                             .arg(name),
                         QStringLiteral("vm_name_taken"));
    const QDateTime now = ctx.clock.now();
    // The code comes from nextVmCode inside the same transaction: one past the highest code in
    // use.
    VirtualMachine vm{QUuid::createUuid().toString(QUuid::WithoutBraces),
                      records.nextVmCode(),
                      name,
                      employeeName,
                      department.isEmpty() ? QString() : department,
                      admin.organizationId,
                      now};
    VirtualMachineStore(ctx.db).insert(vm);
    FleetStore fleet(ctx.db);
    // Read back through the fleet store so the live-state fields can be set on a full record. It
    // is read again after the update, so the answer shows what was stored.
    machine = *fleet.byId({}, vm.id);
    // Registered, waiting for its agent to enrol and connect.
    machine.status = QStringLiteral("Connecting");
    machine.tailscaleAddress = address;
    machine.operatingSystem = operatingSystem.isEmpty() ? QString() : operatingSystem;
    machine.agentVersion = agentVersion.isEmpty() ? QString() : agentVersion;
    machine.enrollmentState = QStringLiteral("Pending");
    machine.displays = displays.toArray();
    fleet.updateLiveState(machine);
    machine = *fleet.byId({}, vm.id);
    record(ctx, r, events::vmRegistered, vm.id,
           QStringLiteral("%1 (%2) for %3 at %4").arg(name, vm.vmCode, employeeName, address));
    transaction.commit();
    return http::json(machine.toJson(), Status::Created);
}

QHttpServerResponse deleteMachine(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r);
    requireSuperAdministrator(r);
    MachineRecordStore records(ctx.db);
    // A workstation with an employee account attached cannot be deleted; the conflict says to
    // delete the account first.
    if (records.hasEmployeeAccount(machine.id))
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("An employee account is attached to this machine. Delete "
                                        "it first, from Employees."),
                         QStringLiteral("vm_has_employee_account"));
    // Its live views end before the machine goes.
    if (ctx.viewing)
        ctx.viewing->machineStatusChanged(machine.id, QStringLiteral("Offline"));
    records.removeMachine(machine.id);
    // The audit text uses the name and code read before the row was deleted.
    record(ctx, r, events::vmDeleted, machine.id,
           QStringLiteral("%1 (%2)").arg(machine.name, machine.vmCode));
    return http::noContent();
}

QHttpServerResponse disconnectMachine(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r);
    requireSuperAdministrator(r);
    changeMachineStatus(ctx, machine, QStringLiteral("Offline"));
    // machine.status was read before the change, so the audit text records the status the
    // workstation had.
    record(ctx, r, events::vmDisconnected, machine.id,
           QStringLiteral("%1 (%2), was %3").arg(machine.name, machine.vmCode, machine.status));
    return http::noContent();
}

QHttpServerResponse readUninstallPassword(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r);
    requireSuperAdministrator(r);
    // The answer holds null when no uninstall password is set.
    const auto password = MachineRecordStore(ctx.db).uninstallPassword(machine.id);
    return http::json(QJsonObject{{QStringLiteral("uninstallPassword"),
                                   password ? QJsonValue(*password) : QJsonValue::Null}});
}

QHttpServerResponse writeUninstallPassword(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r);
    requireSuperAdministrator(r);
    const QJsonObject body = r.jsonBody();
    const QJsonValue value = body.value(QStringLiteral("password"));
    // The member must be present, either as null or as text. Null and blank text both trim to
    // empty, which clears the password.
    if (value.isUndefined() || (!value.isNull() && !value.isString()))
        throw invalid(QStringLiteral("Give password: the new uninstall password, or null to "
                                     "remove it."),
                      QStringLiteral("invalid_uninstall_password"));
    const QString password = value.toString().trimmed();
    // For example, "  abc  " trims to 3 characters and is refused; anything from 6 to 128
    // characters is kept.
    if (!password.isEmpty() && password.size() < minUninstallPasswordChars)
        throw invalid(QStringLiteral("The uninstall password must have at least %1 characters.")
                          .arg(minUninstallPasswordChars),
                      QStringLiteral("invalid_uninstall_password"));
    if (password.size() > maxUninstallPasswordChars)
        throw invalid(QStringLiteral("The uninstall password must have at most %1 characters.")
                          .arg(maxUninstallPasswordChars),
                      QStringLiteral("invalid_uninstall_password"));
    MachineRecordStore(ctx.db).setUninstallPassword(machine.id, password, ctx.clock.now());
    record(ctx, r, events::uninstallPasswordChanged, machine.id,
           password.isEmpty() ? QStringLiteral("cleared") : QStringLiteral("set"));
    return http::noContent();
}

QHttpServerResponse issueEnrollmentToken(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r);
    requireChangeAccess(r);
    // Only the SHA-256 hex of the token is stored. The plain token appears once, in this answer,
    // and cannot be read back later.
    const QString token = crypto::randomToken(32);
    const QDateTime now = ctx.clock.now();
    // 60 × 60 seconds later: a token issued at 10:00 expires at 11:00.
    const QDateTime expires = now.addSecs(enrollmentTokenMinutes * 60);
    MachineRecordStore(ctx.db).addEnrollmentToken(machine.id, crypto::sha256Hex(token),
                                                  r.requireAdmin().administrator.id, now, expires);
    record(ctx, r, events::enrollmentTokenIssued, machine.id,
           QStringLiteral("expires %1").arg(isoUtc(expires)));
    return http::json(QJsonObject{{QStringLiteral("virtualMachineId"), machine.id},
                                  {QStringLiteral("token"), token},
                                  {QStringLiteral("expiresUtc"), isoUtc(expires)}},
                      Status::Created);
}

QHttpServerResponse listCertificates(SimContext &ctx, ApiRequest &r)
{
    // Any role may list certificates once the workstation is in scope, a Read-Only Monitor
    // included.
    const FleetMachine machine = machineInScope(ctx.db, r);
    QJsonArray list;
    for (const DeviceCertificate &c : MachineRecordStore(ctx.db).certificates(machine.id))
        list.append(c.toJson());
    return http::json(list);
}

QHttpServerResponse issueCertificate(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r);
    requireChangeAccess(r);
    const QDateTime now = ctx.clock.now();
    // The workstation's code becomes the certificate's common name, and validity runs 365 days
    // from now on the simulator clock. An OpenSSL failure leaves as std::runtime_error before
    // anything is stored.
    const IssuedDeviceCertificate made =
        issueDeviceCertificate(machine.vmCode, now, now.addDays(certificateValidDays));
    DeviceCertificate c;
    c.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    c.virtualMachineId = machine.id;
    c.thumbprint = made.thumbprint;
    c.serialNumber = made.serialNumber;
    c.subject = made.subject;
    c.status = certificateActive;
    // The record's dates are the ones written into the certificate.
    c.issuedUtc = made.notBefore;
    c.expiresUtc = made.notAfter;
    MachineRecordStore(ctx.db).addCertificate(c);
    record(ctx, r, events::certificateIssued, machine.id,
           QStringLiteral("thumbprint %1").arg(c.thumbprint));
    QJsonObject answer = c.toJson();
    // The PKCS#12 file and its export password appear only in this answer; the stored record keeps
    // neither.
    answer.insert(QStringLiteral("pfxBase64"), QString::fromLatin1(made.pkcs12.toBase64()));
    answer.insert(QStringLiteral("exportPassword"), made.exportPassword);
    return http::json(answer, Status::Created);
}

QHttpServerResponse revokeCertificate(SimContext &ctx, ApiRequest &r)
{
    MachineRecordStore records(ctx.db);
    // The certificate is looked up first, then its workstation within the caller's scope. Failing
    // either step gives the same 404.
    const auto certificate = records.certificate(r.param(QStringLiteral("certificateId")));
    // Another organisation's certificate reads as missing.
    const auto machine =
        certificate ? FleetStore(ctx.db).byId(FleetScope::of(r.requireAdmin().administrator),
                                              certificate->virtualMachineId)
                    : std::nullopt;
    if (!certificate || !machine)
        throw ApiFailure(Status::NotFound, QStringLiteral("Certificate not found."),
                         QStringLiteral("certificate_not_found"));
    // The role check comes after the scope check, so a refused role never shows whether another
    // organisation's certificate exists.
    requireChangeAccess(r);
    // Revoking a second time is answered as a conflict, not as a quiet success.
    if (certificate->status == certificateRevoked)
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("This certificate has already been revoked."),
                         QStringLiteral("certificate_already_revoked"));
    records.revokeCertificate(certificate->id, ctx.clock.now());
    record(ctx, r, events::certificateRevokedEvent, machine->id,
           QStringLiteral("thumbprint %1").arg(certificate->thumbprint));
    return http::noContent();
}

} // namespace

void installMachinesApi(Router &router, SimContext &ctx)
{
    // Wraps each plain handler in a lambda that passes the shared context, and every route
    // requires an administrator. The inner lambda holds ctx by reference, so ctx must outlive the
    // router's routes.
    const auto route = [&router, &ctx](Method method, const char *path,
                                       QHttpServerResponse (*handler)(SimContext &, ApiRequest &)) {
        router.add(method, QLatin1String(path), Access::Administrator,
                   [&ctx, handler](ApiRequest &r) { return handler(ctx, r); });
    };
    route(Method::Post, "/api/vms", registerMachine);
    route(Method::Delete, "/api/vms/{id}", deleteMachine);
    route(Method::Post, "/api/vms/{id}/disconnect", disconnectMachine);
    route(Method::Get, "/api/vms/{id}/uninstall-password", readUninstallPassword);
    route(Method::Put, "/api/vms/{id}/uninstall-password", writeUninstallPassword);
    route(Method::Post, "/api/vms/{id}/enrollment-tokens", issueEnrollmentToken);
    route(Method::Get, "/api/vms/{id}/certificates", listCertificates);
    route(Method::Post, "/api/vms/{id}/certificates", issueCertificate);
    // This path names the certificate, not the workstation, so its handler finds the workstation
    // from the certificate record.
    route(Method::Post, "/api/vms/certificates/{certificateId}/revoke", revokeCertificate);
}

} // namespace sim

/*
 * Keeps the records that sit beside a workstation in SQL tables: enrolment-token rows,
 * device-certificate rows and one uninstall password per workstation. It also holds the name and
 * code checks used at registration and the deletion of the workstation row. Each method runs a
 * single statement through the Database it was given, converting certificate rows with
 * certificateFromRow. No method checks access rights or whether the workstation exists.
 */
#include "areas/machines/machine_records.h"

#include "core/db/database.h"
#include "core/json_values.h"

#include <QRegularExpression>
#include <QUuid>

namespace sim {

namespace {

DeviceCertificate certificateFromRow(const QSqlRecord &row)
{
    DeviceCertificate c;
    c.id = columnText(row, "id");
    c.virtualMachineId = columnText(row, "virtual_machine_id");
    c.thumbprint = columnText(row, "thumbprint");
    c.serialNumber = columnText(row, "serial_number");
    c.subject = columnText(row, "subject");
    c.status = columnText(row, "status");
    c.issuedUtc = columnTime(row, "issued_utc");
    c.expiresUtc = columnTime(row, "expires_utc");
    c.revokedUtc = columnTime(row, "revoked_utc");
    return c;
}

// Ends in a space so that a WHERE clause can be appended directly.
const QString certificateColumns =
    QStringLiteral("SELECT id, virtual_machine_id, thumbprint, serial_number, subject, status, "
                   "issued_utc, expires_utc, revoked_utc FROM vm_certificates ");

} // namespace

QJsonObject DeviceCertificate::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("virtualMachineId"), virtualMachineId},
        {QStringLiteral("thumbprint"), thumbprint},
        {QStringLiteral("serialNumber"), serialNumber},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("status"), status},
        {QStringLiteral("issuedUtc"), jsonTime(issuedUtc)},
        {QStringLiteral("expiresUtc"), jsonTime(expiresUtc)},
        {QStringLiteral("revokedUtc"), jsonTime(revokedUtc)},
    };
}

QString MachineRecordStore::nextVmCode()
{
    // Case-insensitive, so "vm-0007" also counts.
    static const QRegularExpression code(QStringLiteral("^VM-(\\d+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    // LIKE only narrows the rows; the regular expression decides, so a code such as "VM-12a" is
    // skipped.
    for (const QSqlRecord &row : m_db.all(
             QStringLiteral("SELECT vm_code FROM virtual_machines WHERE vm_code LIKE 'VM-%'"))) {
        const auto match = code.match(columnText(row, "vm_code"));
        if (match.hasMatch())
            highest = qMax(highest, match.captured(1).toLongLong());
    }
    // Padded to at least four digits: a highest of 135 gives "VM-0136", no match gives "VM-0001",
    // and 9999 gives "VM-10000".
    return QStringLiteral("VM-%1").arg(highest + 1, 4, 10, QLatin1Char('0'));
}

bool MachineRecordStore::nameTaken(const QString &organizationId, const QString &name)
{
    // An empty organisation id is bound as NULL, and "IS ?" then matches rows with no
    // organisation, which "= ?" would not. NOCASE makes "Desk-1" and "desk-1" collide.
    return m_db
        .one(QStringLiteral("SELECT 1 FROM virtual_machines WHERE name = ? COLLATE NOCASE AND "
                            "organization_id IS ?"),
             {name, organizationId.isEmpty() ? QVariant() : QVariant(organizationId)})
        .has_value();
}

bool MachineRecordStore::hasEmployeeAccount(const QString &vmId)
{
    return m_db.one(QStringLiteral("SELECT 1 FROM employees WHERE virtual_machine_id = ?"), {vmId})
        .has_value();
}

void MachineRecordStore::removeMachine(const QString &vmId)
{
    m_db.exec(QStringLiteral("DELETE FROM virtual_machines WHERE id = ?"), {vmId});
}

void MachineRecordStore::addEnrollmentToken(const QString &vmId, const QString &tokenHash,
                                            const QString &createdBy, const QDateTime &createdUtc,
                                            const QDateTime &expiresUtc)
{
    // Each token row gets a new UUID, and an empty createdBy is stored as NULL. Only the hash the
    // caller passes in is kept.
    m_db.exec(QStringLiteral("INSERT INTO vm_enrollment_tokens (id, virtual_machine_id, "
                             "token_hash, created_by, created_utc, expires_utc) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {QUuid::createUuid().toString(QUuid::WithoutBraces), vmId, tokenHash,
               createdBy.isEmpty() ? QVariant() : QVariant(createdBy), isoUtc(createdUtc),
               isoUtc(expiresUtc)});
}

int MachineRecordStore::enrollmentTokenCount(const QString &vmId)
{
    const auto row =
        m_db.one(QStringLiteral(
                     "SELECT COUNT(*) AS n FROM vm_enrollment_tokens WHERE virtual_machine_id = ?"),
                 {vmId});
    // The count is read through its alias n; no row reads as 0.
    return row ? row->value(QLatin1String("n")).toInt() : 0;
}

QList<DeviceCertificate> MachineRecordStore::certificates(const QString &vmId)
{
    QList<DeviceCertificate> list;
    // Ties on issue time are ordered by id, so the list comes back in a repeatable order.
    for (const QSqlRecord &row :
         m_db.all(certificateColumns +
                      QStringLiteral("WHERE virtual_machine_id = ? ORDER BY issued_utc DESC, id"),
                  {vmId}))
        list.append(certificateFromRow(row));
    return list;
}

std::optional<DeviceCertificate> MachineRecordStore::certificate(const QString &id)
{
    const auto row = m_db.one(certificateColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? std::optional(certificateFromRow(*row)) : std::nullopt;
}

void MachineRecordStore::addCertificate(const DeviceCertificate &c)
{
    // An invalid revokedUtc, for a certificate not revoked, is stored as NULL rather than as text.
    m_db.exec(QStringLiteral("INSERT INTO vm_certificates (id, virtual_machine_id, thumbprint, "
                             "serial_number, subject, status, issued_utc, expires_utc, "
                             "revoked_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {c.id, c.virtualMachineId, c.thumbprint, c.serialNumber, c.subject, c.status,
               isoUtc(c.issuedUtc), isoUtc(c.expiresUtc),
               c.revokedUtc.isValid() ? QVariant(isoUtc(c.revokedUtc)) : QVariant()});
}

void MachineRecordStore::revokeCertificate(const QString &id, const QDateTime &at)
{
    // Sets the status and the time whatever the current status is; this method does no check.
    m_db.exec(QStringLiteral("UPDATE vm_certificates SET status = 'Revoked', revoked_utc = ? "
                             "WHERE id = ?"),
              {isoUtc(at), id});
}

std::optional<QString> MachineRecordStore::uninstallPassword(const QString &vmId)
{
    const auto row = m_db.one(
        QStringLiteral("SELECT password FROM vm_uninstall_passwords WHERE virtual_machine_id = ?"),
        {vmId});
    // Gives nullopt when the workstation has no row; otherwise gives the stored text.
    return row ? std::optional(columnText(*row, "password")) : std::nullopt;
}

void MachineRecordStore::setUninstallPassword(const QString &vmId, const QString &password,
                                              const QDateTime &at)
{
    // An empty password deletes the row instead of storing empty text.
    if (password.isEmpty()) {
        m_db.exec(QStringLiteral("DELETE FROM vm_uninstall_passwords WHERE virtual_machine_id = ?"),
                  {vmId});
        return;
    }
    // INSERT OR REPLACE replaces a row it conflicts with instead of failing, and records the
    // change time.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO vm_uninstall_passwords "
                             "(virtual_machine_id, password, changed_utc) VALUES (?, ?, ?)"),
              {vmId, password, isoUtc(at)});
}

} // namespace sim

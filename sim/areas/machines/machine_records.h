#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class Database;

// A device certificate's record; its file and export password are never kept.
struct DeviceCertificate
{
    QString id;
    QString virtualMachineId;
    QString thumbprint;
    QString serialNumber;
    QString subject;
    QString status; // Active or Revoked
    QDateTime issuedUtc;
    QDateTime expiresUtc;
    QDateTime revokedUtc;

    QJsonObject toJson() const;
};

// What machine management keeps beside the workstation record: enrolment tokens (hashed),
// device certificates and uninstall passwords.
class MachineRecordStore
{
public:
    explicit MachineRecordStore(Database &db)
        : m_db(db)
    {}

    // A free workstation code ("VM-0136"): one past the highest "VM-<number>" in use.
    QString nextVmCode();
    // Whether the organisation (or, for an empty id, the machines of no organisation) has a
    // workstation of that name, in any letter case.
    bool nameTaken(const QString &organizationId, const QString &name);
    // Whether an employee account is tied to the workstation.
    bool hasEmployeeAccount(const QString &vmId);
    void removeMachine(const QString &vmId);

    void addEnrollmentToken(const QString &vmId, const QString &tokenHash, const QString &createdBy,
                            const QDateTime &createdUtc, const QDateTime &expiresUtc);
    int enrollmentTokenCount(const QString &vmId);

    // Newest first.
    QList<DeviceCertificate> certificates(const QString &vmId);
    std::optional<DeviceCertificate> certificate(const QString &id);
    void addCertificate(const DeviceCertificate &certificate);
    void revokeCertificate(const QString &id, const QDateTime &at);

    std::optional<QString> uninstallPassword(const QString &vmId);
    // An empty password removes it.
    void setUninstallPassword(const QString &vmId, const QString &password, const QDateTime &at);

private:
    Database &m_db;
};

} // namespace sim

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace sim {

class Database;

namespace employee_status {
inline const QString active = QStringLiteral("Active");
inline const QString pendingApproval = QStringLiteral("PendingApproval");
inline const QString disabled = QStringLiteral("Disabled");
inline const QString rejected = QStringLiteral("Rejected");
} // namespace employee_status

struct Employee
{
    QString id;
    QString email;
    QString displayName;
    QString jobTitle; // null when not given
    QString phone;
    QString avatarUrl;
    QString status = employee_status::active;
    bool mustChangePassword = false;
    QString passwordHash;
    QString virtualMachineId;
    QDateTime audioConsentUtc;
    QDateTime remoteControlConsentUtc;
    QDateTime microphoneConsentUtc;
    QDateTime lastLoginUtc;
    QDateTime createdUtc;

    // The employee's own record, as the workspace reads it.
    QJsonObject toJson() const;
};

class EmployeeStore
{
public:
    explicit EmployeeStore(Database &db)
        : m_db(db)
    {}

    std::optional<Employee> byId(const QString &id);
    std::optional<Employee> byEmail(const QString &email);
    // Whether an account that is in use or awaiting approval is tied to the workstation.
    bool workstationTaken(const QString &virtualMachineId);

    void insert(const Employee &employee);
    void recordSignIn(const QString &id, const QDateTime &now);
    void setPassword(const QString &id, const QString &passwordHash, bool mustChange);

private:
    Database &m_db;
};

} // namespace sim

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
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
    // The account as administrators list and manage it.
    QJsonObject toAccountJson() const;
};

// An address an account may have: one "@" with text on both sides, and no spaces.
bool plausibleEmail(const QString &email);

class EmployeeStore
{
public:
    explicit EmployeeStore(Database &db)
        : m_db(db)
    {}

    std::optional<Employee> byId(const QString &id);
    // Addresses compare without regard to case.
    std::optional<Employee> byEmail(const QString &email);
    // Every account, by name (then address).
    QList<Employee> all();
    // Whether an account that is in use or awaiting approval is tied to the workstation.
    bool workstationTaken(const QString &virtualMachineId);

    void insert(const Employee &employee);
    void recordSignIn(const QString &id, const QDateTime &now);
    void setPassword(const QString &id, const QString &passwordHash, bool mustChange);
    void setStatus(const QString &id, const QString &status);
    // A rejected registration made again: the account takes the new details and waits for
    // approval once more.
    void replaceRegistration(const Employee &employee);
    // Unused reset links of the account stop working.
    void voidResetTokens(const QString &id, const QDateTime &now);
    // Removes the account with its sessions, reset links and conversation; answers how many
    // messages went with it. The workstation and the audit trail are not touched. The caller
    // holds the transaction.
    int remove(const QString &id);
    // Administrator messages of the account's conversation that the employee has not read.
    int unreadFromAdministrators(const QString &id);

private:
    Database &m_db;
};

} // namespace sim

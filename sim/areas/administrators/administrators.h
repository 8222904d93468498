#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

class Database;

namespace roles {
inline const QString superAdministrator = QStringLiteral("SuperAdministrator");
inline const QString administrator = QStringLiteral("Administrator");
inline const QString readOnlyMonitor = QStringLiteral("ReadOnlyMonitor");
bool isAdministratorRole(const QString &role);
} // namespace roles

struct Administrator
{
    QString id;
    QString email;
    QString displayName;
    QString role;                              // one of roles::
    QString status = QStringLiteral("Active"); // Active, Disabled, Locked
    QString organizationId;                    // null when unassigned
    QString avatarUrl;
    QString passwordHash;
    bool passwordChangeRequired = false;
    QString totpSecret; // base32; null without a second factor
    bool totpEnabled = false;
    std::optional<qint64> totpLastStep; // last accepted step, so a code works once
    QDateTime lastLoginUtc;
    QDateTime createdUtc;
    bool canExportLogs = false; // may export the audit trail without being a Super Administrator
    bool organizationRequiresMfa = false; // read from the organisation with the record

    bool isActive() const { return status == QLatin1String("Active"); }
    // The organisation asks for a second factor this account has not set up yet.
    bool mfaEnrollmentRequired() const { return organizationRequiresMfa && !totpEnabled; }
    // The administrator record the console reads.
    QJsonObject toJson() const;
};

class AdministratorStore
{
public:
    explicit AdministratorStore(Database &db)
        : m_db(db)
    {}

    std::optional<Administrator> byId(const QString &id);
    std::optional<Administrator> byEmail(const QString &email);
    QList<Administrator> all();

    void insert(const Administrator &administrator);
    void recordSignIn(const QString &id, const QDateTime &now);
    void setPassword(const QString &id, const QString &passwordHash, bool changeRequired);
    void setTotpLastStep(const QString &id, qint64 step);
    // A data address of the picture, or null to remove it.
    void setAvatar(const QString &id, const QString &avatarUrl);
    void setCanExportLogs(const QString &id, bool allowed);
    // Account management by a Super Administrator.
    void setStatus(const QString &id, const QString &status);
    // Null takes the administrator out of every organisation.
    void setOrganization(const QString &id, const QString &organizationId);
    int activeSuperAdministratorCount();

    // Recovery codes are kept as hashes of their normalised form.
    void replaceRecoveryCodes(const QString &id, const QStringList &codes);
    // Marks a matching unused code as used; false when none matches.
    bool useRecoveryCode(const QString &id, const QString &code, const QDateTime &now);
    int recoveryCodesRemaining(const QString &id);

    // Upper case without spaces and hyphens, so "abcde-fghij" and "ABCDEFGHIJ" are one code.
    static QString normaliseRecoveryCode(const QString &code);

    // The own second factor: a key stored as pending (not enabled, the last step forgotten)
    // until a code of it is confirmed; turning it off forgets the key and the recovery codes.
    void setPendingTotp(const QString &id, const QString &base32Secret);
    void enableTotp(const QString &id, qint64 confirmedStep);
    void disableTotp(const QString &id);

private:
    Database &m_db;
};

} // namespace sim

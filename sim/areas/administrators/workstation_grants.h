#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

class Database;

// The departments a workstation can belong to and a grant can name.
const QStringList &departments();

// Access of an administrator to one workstation or to a whole department: a grant stays in
// force until it is revoked or its end time passes; revoked grants are kept.
struct WorkstationGrant
{
    QString id;
    QString administratorId;
    QString virtualMachineId; // null for a department grant
    QString department;       // null for a workstation grant
    bool canView = false;
    bool canExportLogs = false;
    QDateTime validToUtc; // invalid: no end
    QDateTime createdUtc;
    QDateTime revokedUtc; // invalid while in force

    bool inForce(const QDateTime &now) const
    {
        return !revokedUtc.isValid() && (!validToUtc.isValid() || validToUtc > now);
    }
    // The workstation permission record the console reads.
    QJsonObject toJson() const;
};

class WorkstationGrantStore
{
public:
    explicit WorkstationGrantStore(Database &db)
        : m_db(db)
    {}

    // Every grant of the administrator, revoked ones included, newest first.
    QList<WorkstationGrant> ofAdministrator(const QString &administratorId);
    std::optional<WorkstationGrant> byId(const QString &id);
    void insert(const WorkstationGrant &grant);
    // Marks the grant revoked at `now`; false when it already was.
    bool revoke(const QString &id, const QDateTime &now);
    // Whether a grant in force lets the administrator export the audit trail.
    bool exportGrantInForce(const QString &administratorId, const QDateTime &now);

private:
    Database &m_db;
};

} // namespace sim

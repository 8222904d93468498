#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

class Database;

// The console's access vocabulary: tab keys with their levels, and capabilities.
namespace access {
// In the order the access editor lists them.
const QStringList &tabKeys();
const QStringList &levels(); // None, ReadOnly, ReadWrite
const QStringList &capabilityKeys();

// "Activity Logs" for Logs, "Security Center" for Security; the key itself for the others.
QString tabLabel(const QString &tab);

// The level a tab has for an administrator without a stored record for it: everything for a
// Super Administrator; otherwise what the role's pages give — ReadWrite (Administrator) or
// ReadOnly (Read-Only Monitor) for a tab whose page the role has, None for the others.
QString roleLevel(const QString &role, const QString &tab);

// The tabs a write (POST, PUT, DELETE) to `path` belongs to: an administrator who is not a
// Super Administrator needs ReadWrite on one of them to make it. Usually one tab; registering
// a workstation belongs to both pages that offer it (Virtual Machines and Employees). Empty for
// writes that belong to no tab: the own account, watching a workstation, the archive's
// receipts, test hooks and the pages without a tab key (screenshots, messages, VeltraDNS).
QStringList tabsOfWrite(const QString &path);
} // namespace access

struct TabPermission
{
    QString tab;
    QString level;
};

// What each administrator may open (tab levels) and do (capabilities) beside the role.
class AdminAccessStore
{
public:
    explicit AdminAccessStore(Database &db)
        : m_db(db)
    {}

    // Sorted as access::capabilityKeys() lists them; unknown stored keys follow by name.
    QStringList capabilities(const QString &administratorId);
    void setCapabilities(const QString &administratorId, const QStringList &keys);

    // Only the tabs with a record, in tab-key order.
    QList<TabPermission> tabPermissions(const QString &administratorId);
    // All ten tabs in tab-key order: the stored level, else the role's (access::roleLevel). A
    // Super Administrator has ReadWrite everywhere, whatever is stored.
    QList<TabPermission> effectiveTabPermissions(const QString &administratorId,
                                                 const QString &role);
    QString effectiveLevel(const QString &administratorId, const QString &role, const QString &tab);
    void setTabLevel(const QString &administratorId, const QString &tab, const QString &level);

    static QJsonArray toJson(const QList<TabPermission> &permissions);

private:
    Database &m_db;
};

} // namespace sim

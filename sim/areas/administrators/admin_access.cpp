#include "areas/administrators/admin_access.h"

#include "core/db/database.h"
#include "core/json_values.h"

#include <QJsonObject>

#include <algorithm>

namespace sim {

namespace access {

const QStringList &tabKeys()
{
    static const QStringList keys = {
        QStringLiteral("LiveMonitoring"), QStringLiteral("VirtualMachines"),
        QStringLiteral("Employees"),      QStringLiteral("Analytics"),
        QStringLiteral("Logs"),           QStringLiteral("Administrators"),
        QStringLiteral("Security"),       QStringLiteral("Settings"),
        QStringLiteral("Policies"),       QStringLiteral("Recordings"),
    };
    return keys;
}

const QStringList &levels()
{
    static const QStringList list = {QStringLiteral("None"), QStringLiteral("ReadOnly"),
                                     QStringLiteral("ReadWrite")};
    return list;
}

const QStringList &capabilityKeys()
{
    static const QStringList keys = {
        QStringLiteral("ManageDataRetention"),      QStringLiteral("DeleteRecordings"),
        QStringLiteral("DeleteScreenshots"),        QStringLiteral("DeleteMessages"),
        QStringLiteral("ManageGitHubGuard"),        QStringLiteral("VeltraDnsView"),
        QStringLiteral("VeltraDnsManagePolicy"),    QStringLiteral("VeltraDnsManageDenylist"),
        QStringLiteral("VeltraDnsManageAllowlist"), QStringLiteral("VeltraDnsManageGitHub"),
        QStringLiteral("VeltraDnsManageGoogle"),    QStringLiteral("VeltraDnsManageDlp"),
        QStringLiteral("VeltraDnsViewLogs"),        QStringLiteral("VeltraDnsManageSettings"),
        QStringLiteral("VeltraDnsOverride"),        QStringLiteral("VeltraDnsViewAnalytics"),
    };
    return keys;
}

} // namespace access

namespace {

// Known keys in their listed order, then anything else by name.
void sortByVocabulary(QStringList &keys, const QStringList &order)
{
    std::sort(keys.begin(), keys.end(), [&order](const QString &a, const QString &b) {
        const qsizetype ia = order.indexOf(a);
        const qsizetype ib = order.indexOf(b);
        if (ia >= 0 && ib >= 0)
            return ia < ib;
        if (ia >= 0 || ib >= 0)
            return ia >= 0;
        return a < b;
    });
}

} // namespace

QStringList AdminAccessStore::capabilities(const QString &administratorId)
{
    QStringList keys;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT capability FROM administrator_capabilities "
                                 "WHERE administrator_id = ?"),
                  {administratorId}))
        keys.append(columnText(row, "capability"));
    sortByVocabulary(keys, access::capabilityKeys());
    return keys;
}

void AdminAccessStore::setCapabilities(const QString &administratorId, const QStringList &keys)
{
    m_db.exec(QStringLiteral("DELETE FROM administrator_capabilities WHERE administrator_id = ?"),
              {administratorId});
    for (const QString &key : keys) {
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO administrator_capabilities "
                                 "(administrator_id, capability) VALUES (?, ?)"),
                  {administratorId, key});
    }
}

QList<TabPermission> AdminAccessStore::tabPermissions(const QString &administratorId)
{
    QList<TabPermission> list;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT tab, level FROM administrator_tab_permissions "
                                 "WHERE administrator_id = ?"),
                  {administratorId}))
        list.append({columnText(row, "tab"), columnText(row, "level")});
    QStringList tabs;
    for (const TabPermission &p : std::as_const(list))
        tabs.append(p.tab);
    sortByVocabulary(tabs, access::tabKeys());
    std::sort(list.begin(), list.end(), [&tabs](const TabPermission &a, const TabPermission &b) {
        return tabs.indexOf(a.tab) < tabs.indexOf(b.tab);
    });
    return list;
}

void AdminAccessStore::setTabLevel(const QString &administratorId, const QString &tab,
                                   const QString &level)
{
    m_db.exec(QStringLiteral("INSERT INTO administrator_tab_permissions (administrator_id, tab, "
                             "level) VALUES (?, ?, ?) ON CONFLICT(administrator_id, tab) "
                             "DO UPDATE SET level = excluded.level"),
              {administratorId, tab, level});
}

QJsonArray AdminAccessStore::toJson(const QList<TabPermission> &permissions)
{
    QJsonArray array;
    for (const TabPermission &p : permissions)
        array.append(
            QJsonObject{{QStringLiteral("tab"), p.tab}, {QStringLiteral("level"), p.level}});
    return array;
}

} // namespace sim

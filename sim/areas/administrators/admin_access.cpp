/*
 * Defines the console's access vocabulary, and the per-administrator tab levels and capabilities
 * stored on top of it. The access functions supply the fixed lists, the default level for each
 * role (roleLevel), and the mapping from a write's path to the tabs it belongs to (tabsOfWrite).
 * AdminAccessStore reads and writes the administrator_tab_permissions and
 * administrator_capabilities tables. A stored tab record takes the place of the role's default,
 * except for a Super Administrator, who always gets ReadWrite from effectiveLevel and
 * effectiveTabPermissions. sortByVocabulary puts keys read back from the database into the lists'
 * order.
 */
#include "areas/administrators/admin_access.h"

#include "core/db/database.h"
#include "core/json_values.h"

#include <QHash>
#include <QJsonObject>

#include <algorithm>

namespace sim {

namespace access {

const QStringList &tabKeys()
{
    // Built once on first call. Its order is the order effectiveTabPermissions returns and the
    // order tabPermissions sorts into.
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
    // The admin routes accept only these three strings when a tab level is set.
    static const QStringList list = {QStringLiteral("None"), QStringLiteral("ReadOnly"),
                                     QStringLiteral("ReadWrite")};
    return list;
}

const QStringList &capabilityKeys()
{
    // capabilities() sorts stored keys into this order. setCapabilities itself does not check keys
    // against this list.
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

QString tabLabel(const QString &tab)
{
    // Only four keys get a different label. Every other key, including unknown ones, is shown as
    // it is.
    if (tab == u"LiveMonitoring")
        return QStringLiteral("Live Monitoring");
    if (tab == u"VirtualMachines")
        return QStringLiteral("Virtual Machines");
    if (tab == u"Logs")
        return QStringLiteral("Activity Logs");
    if (tab == u"Security")
        return QStringLiteral("Security Center");
    return tab;
}

QString roleLevel(const QString &role, const QString &tab)
{
    // The tabs of the pages each role may open at all.
    static const QStringList administratorTabs = {
        QStringLiteral("LiveMonitoring"), QStringLiteral("Employees"), QStringLiteral("Recordings"),
        QStringLiteral("Analytics"),      QStringLiteral("Logs"),      QStringLiteral("Policies"),
    };
    static const QStringList monitorTabs = {
        QStringLiteral("Employees"),
        QStringLiteral("Recordings"),
        QStringLiteral("Analytics"),
        QStringLiteral("Logs"),
    };
    // Checked before any tab lookup, so a Super Administrator gets ReadWrite even for a tab key
    // that is not in the vocabulary.
    if (role == u"SuperAdministrator")
        return QStringLiteral("ReadWrite");
    // An Administrator gets ReadWrite on six tabs. A Read-Only Monitor gets ReadOnly on four of
    // those six and never gets ReadWrite.
    if (role == u"Administrator" && administratorTabs.contains(tab))
        return QStringLiteral("ReadWrite");
    if (role == u"ReadOnlyMonitor" && monitorTabs.contains(tab))
        return QStringLiteral("ReadOnly");
    // Any other role string, or a tab outside the role's list, gets None.
    return QStringLiteral("None");
}

QStringList tabsOfWrite(const QString &path)
{
    // First match wins: the more specific paths come before the prefixes they share. "*"
    // stands for one segment. A pattern ending in "$" matches only the path it names; the others
    // also everything below it.
    struct Rule
    {
        const char *pattern;
        const char *tabs; // comma-separated; "" for a write that needs no tab
    };
    static const Rule rules[] = {
        {"/api/test-hooks", ""},
        {"/api/auth", ""},
        {"/api/administrators/me", ""},
        {"/api/media-archive", ""},       // the archive confirms what it saved
        {"/api/vms/*/stream-ticket", ""}, // watching is reading
        {"/api/viewing-sessions/*/disconnect", "LiveMonitoring"},
        {"/api/viewing-sessions", ""}, // the caller's own view: stop, events, quality
        // Screenshots have no tab of their own (their page is never hidden): deleting them is
        // the DeleteScreenshots data permission's, and clearing a workstation's media takes each
        // kind by its permission.
        {"/api/vms/*/media", ""},
        {"/api/vms/*/screenshots", ""},
        {"/api/screenshots", ""},
        {"/api/vms/*/reports", "Analytics"},
        {"/api/vms/$", "VirtualMachines,Employees"}, // both pages register workstations
        {"/api/vms", "VirtualMachines"},
        {"/api/recordings", "Recordings"},
        {"/api/activity-category-rules", "Analytics"},
        {"/api/monitoring-policies", "Policies"},
        {"/api/web-filter-policies", "Policies"},
        {"/api/settings", "Settings"},
        {"/api/data-retention", "Settings"},
        {"/api/software-releases", "Settings"},
        {"/api/security-violations", "Security"},
        {"/api/employee-accounts", "Employees"},
        {"/api/administrators", "Administrators"},
        {"/api/tab-permissions", "Administrators"},
        {"/api/organizations", "Administrators"},
        {"/api/sso", "Administrators"},
    };
    // Paths are compared segment by segment, so "/api/vmsx" does not match the "/api/vms" prefix,
    // and doubled or trailing slashes are ignored.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const Rule &rule : rules) {
        QStringList want =
            QString::fromLatin1(rule.pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // A trailing "$" segment is a marker, not a path segment. It is removed before matching
        // and only demands an equal segment count.
        const bool exact = want.last() == u"$";
        if (exact)
            want.removeLast();
        // A pattern longer than the path can never match. A shorter, non-exact pattern acts as a
        // prefix.
        if (want.size() > parts.size() || (exact && want.size() != parts.size()))
            continue;
        bool matches = true;
        // "*" accepts any single segment. Every other segment must match exactly, including letter
        // case.
        for (qsizetype i = 0; i < want.size() && matches; ++i)
            matches = want.at(i) == u"*" || want.at(i) == parts.at(i);
        if (matches)
            return QString::fromLatin1(rule.tabs).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    // A path that no rule matches also needs no tab.
    return {};
}

} // namespace access

namespace {

// Known keys in their listed order, then anything else by name.
void sortByVocabulary(QStringList &keys, const QStringList &order)
{
    // A comparator with three cases. Two known keys keep the vocabulary's order; a known key goes
    // before an unknown one; two unknown keys go by name. This makes it a strict weak order that
    // std::sort can use.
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
    // The whole set is replaced. An empty keys list clears every capability of the administrator.
    m_db.exec(QStringLiteral("DELETE FROM administrator_capabilities WHERE administrator_id = ?"),
              {administratorId});
    for (const QString &key : keys) {
        // INSERT OR IGNORE skips a key that is already present, so duplicates in keys do not cause
        // a failure.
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
    // The tab names are put into vocabulary order first. The records are then ordered by each
    // tab's position in that sorted list.
    QStringList tabs;
    for (const TabPermission &p : std::as_const(list))
        tabs.append(p.tab);
    sortByVocabulary(tabs, access::tabKeys());
    std::sort(list.begin(), list.end(), [&tabs](const TabPermission &a, const TabPermission &b) {
        return tabs.indexOf(a.tab) < tabs.indexOf(b.tab);
    });
    return list;
}

QList<TabPermission> AdminAccessStore::effectiveTabPermissions(const QString &administratorId,
                                                               const QString &role)
{
    QHash<QString, QString> stored;
    // A Super Administrator's stored records are never read, so roleLevel gives ReadWrite on every
    // tab.
    if (role != u"SuperAdministrator") {
        for (const TabPermission &p : tabPermissions(administratorId))
            stored.insert(p.tab, p.level);
    }
    QList<TabPermission> list;
    for (const QString &tab : access::tabKeys())
        list.append({tab, stored.value(tab, access::roleLevel(role, tab))});
    return list;
}

QString AdminAccessStore::effectiveLevel(const QString &administratorId, const QString &role,
                                         const QString &tab)
{
    // Returns before any query, so stored records never lower a Super Administrator's level.
    if (role == u"SuperAdministrator")
        return QStringLiteral("ReadWrite");
    const auto row = m_db.one(QStringLiteral("SELECT level FROM administrator_tab_permissions "
                                             "WHERE administrator_id = ? AND tab = ?"),
                              {administratorId, tab});
    // A stored record wins over the role's default, even when it holds the same level.
    return row ? columnText(*row, "level") : access::roleLevel(role, tab);
}

void AdminAccessStore::setTabLevel(const QString &administratorId, const QString &tab,
                                   const QString &level)
{
    // An upsert on (administrator_id, tab): the first call inserts a record, and later calls only
    // change its level.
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

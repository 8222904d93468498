/*
 * Holds the console's page table and the rules built on it. pages() is the single ordered list,
 * and page() and tabLabel() look things up in it. rolePages() and allowedPages() narrow it by role
 * and by per-tab access, while pageForPath(), addressForPage() and guardedPage() map addresses to
 * pages and back. Apart from two function-local static tables built on first call, these functions
 * keep no state.
 */
#include "shell/navigation.h"

namespace Navigation {

const QList<Page> &pages()
{
    // Built once, on first call, and handed out by const reference. Pages with an empty third
    // field (dashboard, messages, screenshots and one more) have no tab key, so tab access never
    // hides them.
    static const QList<Page> table = {
        {QStringLiteral("dashboard"), QStringLiteral("Dashboard"), {}},
        {QStringLiteral("live"), QStringLiteral("Live Monitoring"),
         QStringLiteral("LiveMonitoring")},
        {QStringLiteral("vms"), QStringLiteral("Virtual Machines"),
         QStringLiteral("VirtualMachines")},
        {QStringLiteral("employees"), QStringLiteral("Employees"), QStringLiteral("Employees")},
        {QStringLiteral("messages"), QStringLiteral("Messages"), {}},
        {QStringLiteral("recordings"), QStringLiteral("Recordings"), QStringLiteral("Recordings")},
        {QStringLiteral("screenshots"), QStringLiteral("Screenshots"), {}},
        {QStringLiteral("security"), QStringLiteral("Security Center"), QStringLiteral("Security")},
        {QStringLiteral("logs"), QStringLiteral("Activity Logs"), QStringLiteral("Logs")},
        {QStringLiteral("analytics"), QStringLiteral("Analytics"), QStringLiteral("Analytics")},
        {QStringLiteral("admins"), QStringLiteral("Administrators"),
         QStringLiteral("Administrators")},
        {QStringLiteral("policies"), QStringLiteral("Policies"), QStringLiteral("Policies")},
        {QStringLiteral("veltradns"), QStringLiteral("VeltraDNS"), {}},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("Settings")},
    };
    return table;
}

// Linear search over the fourteen entries; an unknown or empty id gives nullopt.
std::optional<Page> page(const QString &id)
{
    for (const Page &p : pages())
        if (p.id == id)
            return p;
    return std::nullopt;
}

const QStringList &tabKeys()
{
    // Each of the ten keys must equal some page's tabKey for tabLabel to find its label through
    // the table.
    static const QStringList keys = {
        QStringLiteral("LiveMonitoring"), QStringLiteral("VirtualMachines"),
        QStringLiteral("Employees"),      QStringLiteral("Analytics"),
        QStringLiteral("Logs"),           QStringLiteral("Administrators"),
        QStringLiteral("Security"),       QStringLiteral("Settings"),
        QStringLiteral("Policies"),       QStringLiteral("Recordings")};
    return keys;
}

QString tabLabel(const QString &tabKey)
{
    // Logs and Security are answered directly; the table lookup below would give the same text for
    // both.
    if (tabKey == QLatin1String("Logs"))
        return QStringLiteral("Activity Logs");
    if (tabKey == QLatin1String("Security"))
        return QStringLiteral("Security Center");
    for (const Page &p : pages())
        if (p.tabKey == tabKey)
            return p.label;
    // An unknown key comes back unchanged: "Foo" gives "Foo".
    return tabKey;
}

QString accessLevelLabel(const QString &level)
{
    if (level == QLatin1String("ReadOnly"))
        return QStringLiteral("Read");
    if (level == QLatin1String("ReadWrite"))
        return QStringLiteral("Read/Write");
    if (level == QLatin1String("None"))
        return QStringLiteral("None");
    // Levels other than the three known ones are shown as they are.
    return level;
}

QStringList rolePages(const QString &role)
{
    // SuperAdministrator gets every page in table order, so a page added to the table reaches this
    // role with no list to update.
    if (role == QLatin1String("SuperAdministrator")) {
        QStringList all;
        for (const Page &p : pages())
            all << p.id;
        return all;
    }
    if (role == QLatin1String("Administrator"))
        return {QStringLiteral("dashboard"),   QStringLiteral("live"),
                QStringLiteral("employees"),   QStringLiteral("recordings"),
                QStringLiteral("screenshots"), QStringLiteral("analytics"),
                QStringLiteral("logs"),        QStringLiteral("policies"),
                QStringLiteral("veltradns")};
    if (role == QLatin1String("ReadOnlyMonitor"))
        return {QStringLiteral("employees"), QStringLiteral("recordings"),
                QStringLiteral("screenshots"), QStringLiteral("analytics"), QStringLiteral("logs")};
    // An unknown role gets no pages, and allowedPages passes that empty list on.
    return {};
}

QStringList allowedPages(const std::optional<QString> &role,
                         const std::optional<QList<TabAccess>> &tabAccess)
{
    if (!role)
        return {};
    const QStringList rolePageIds = rolePages(*role);
    // A missing list and an empty list both mean no restriction.
    if (!tabAccess || tabAccess->isEmpty())
        return rolePageIds;
    QStringList allowed;
    for (const QString &id : rolePageIds) {
        // Dereferencing is sound only because every id rolePages answers is in pages(); an id
        // added to a role list must also be added to the table.
        const QString tab = page(id)->tabKey;
        bool hidden = false;
        // Every record is scanned, so when a tab has duplicate records it is hidden if any of them
        // says None. Example: Administrator with {Logs, None} drops "logs", keeps "dashboard" (no
        // tab key) and keeps "live" (no record for LiveMonitoring).
        for (const TabAccess &access : *tabAccess)
            if (!tab.isEmpty() && access.tab == tab && access.level == QLatin1String("None"))
                hidden = true;
        if (!hidden)
            allowed << id;
    }
    return allowed;
}

bool isAdministratorRole(const std::optional<QString> &role)
{
    return role && (*role == QLatin1String("SuperAdministrator") ||
                    *role == QLatin1String("Administrator"));
}

QString pageForPath(const QString &path)
{
    // SectionSkipEmpty ignores leading and doubled slashes: "/live/3" and "//live" both give
    // "live". "/" gives an empty segment, which is no page, so it falls back to dashboard.
    const QString first = path.section(u'/', 0, 0, QString::SectionSkipEmpty);
    return page(first) ? first : QStringLiteral("dashboard");
}

QString addressForPage(const QString &id)
{
    // The inverse of pageForPath for known ids: "dashboard" maps to "/", "live" to "/live".
    return id == QLatin1String("dashboard") ? QStringLiteral("/") : QLatin1Char('/') + id;
}

std::optional<QString> guardedPage(const QString &current, const QStringList &allowed)
{
    // An empty allowed list leaves the user in place. Otherwise the first allowed page in role
    // order wins. Example: ReadOnlyMonitor on "dashboard" is sent to "employees".
    if (allowed.isEmpty() || allowed.contains(current))
        return std::nullopt;
    return allowed.first();
}

} // namespace Navigation

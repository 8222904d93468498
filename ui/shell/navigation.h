#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The console's pages, who may open them, and how they map to addresses.
namespace Navigation {

struct Page
{
    QString id;
    QString label;
    QString tabKey; // empty for pages without tab access of their own
};

// Every page, in the sidebar's order.
const QList<Page> &pages();
std::optional<Page> page(const QString &id);

// The ten tab keys in the access editor's order, and their labels.
const QStringList &tabKeys();
QString tabLabel(const QString &tabKey);

// Access level labels: None → "None", ReadOnly → "Read", ReadWrite → "Read/Write".
QString accessLevelLabel(const QString &level);

struct TabAccess
{
    QString tab;
    QString level; // None, ReadOnly, ReadWrite
};

// The pages a role may open at all (none for an unknown role).
QStringList rolePages(const QString &role);

// The role's pages less those whose tab has the level None; pages without a tab key and tabs
// without a record are kept. No tab access (missing or empty) leaves the role's pages.
QStringList allowedPages(const std::optional<QString> &role,
                         const std::optional<QList<TabAccess>> &tabAccess);

// True for SuperAdministrator and Administrator.
bool isAdministratorRole(const std::optional<QString> &role);

// The page an address path shows: its first segment when that is a page id, else dashboard.
QString pageForPath(const QString &path);
// "/" for the dashboard, "/<id>" for the others.
QString addressForPage(const QString &id);

// Where the page guard sends the user: nullopt to stay, else the first allowed page.
std::optional<QString> guardedPage(const QString &current, const QStringList &allowed);

} // namespace Navigation

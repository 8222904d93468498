#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The workspace's fixed rules: its pages, the search palette's entries and matching, the
// navigation badge, the status bell's items and label, and the first-login checks. The views
// bind to what these decide.
namespace workspace_rules {

struct Page
{
    QString id;
    QString label;
    QString icon;
};

// The six pages in navigation order; `overview` first.
const QList<Page> &pages();
std::optional<Page> pageFor(const QString &id);
// The quote under a page's title (without its quotation marks).
QString quoteFor(const QString &pageId);
// The page's title: "Hi, " + the first word of the name + a waving hand on `overview` (just
// "Hi 👋" without a name), else the page's label.
QString titleFor(const QString &pageId, const QString &displayName);

// A day as the page header writes it: long weekday, long month and day ("Thursday, December
// 17" in English), the names in the locale's language.
QString longDate(const QLocale &locale, const QDate &day);

struct PaletteEntry
{
    QString label;
    QString hint;
    QString page;
    QString focus; // the element to focus after navigating; empty for none
    QString keywords;

    bool operator==(const PaletteEntry &) const = default;
};

// The palette's entries: the six pages, then the actions.
const QList<PaletteEntry> &paletteEntries();
inline constexpr int paletteLimit = 8;
// The entries a query shows: the six pages for an empty (or blank) query; otherwise the first
// eight whose label, hint and keywords joined by spaces, in lower case, contain the trimmed
// lower-case query.
QList<PaletteEntry> matchPalette(const QString &query);
// "Nothing matches “<query>”."
QString noMatchText(const QString &query);

// The navigation badge: empty for none, the number, or "99+" above 99.
QString badgeText(int count);
// The navigation button's accessible name: the label, followed by " (<n> unread)" when n > 0.
QString navigationName(const QString &label, int count);

struct BellItem
{
    QString kind; // "messages" or "break"
    QString title;
    QString detail;
    QString page;
    bool urgent = false;

    bool operator==(const BellItem &) const = default;
};

// The messages item when there are unread replies.
std::optional<BellItem> messagesItem(int unread);
// The break item of a break that started at `start` and is planned for `plannedMinutes`, seen
// at `now`.
BellItem breakItem(const QDateTime &start, double plannedMinutes, const QDateTime &now);
// "Status, <u> needs attention", "Status, <n> update(s)" or "Status".
QString bellLabel(const QList<BellItem> &items);
// How many items are urgent.
int urgentCount(const QList<BellItem> &items);

// The first-login screen's checks, in their order; empty when the three fields pass.
QString firstLoginProblem(const QString &temporary, const QString &fresh, const QString &confirm);
inline constexpr int minimumPasswordLength = 12;

} // namespace workspace_rules

#pragma once

#include "live/fleet_entry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the live monitoring wall: the order of its tiles, grid paging, the pager's texts,
// the grid's layout and the list of open tabs. No state, no I/O.
namespace wall {

// The page sizes offered, and the one a wall starts with.
inline const QList<int> &pageSizes()
{
    static const QList<int> sizes{1, 2, 4, 5};
    return sizes;
}
inline constexpr int defaultPageSize = 5;
// The narrowest tile of the auto-fitting grid.
inline constexpr int minTileWidth = 280;
// The tabs view's big tile is never wider than this.
inline constexpr int maxTabTileWidth = 1100;
// Where the open tabs are kept in the local store.
inline const QString openTabsKey = QStringLiteral("veltrapro.live.openTabs");

// The ids of the fleet with the connected workstations first, each group in fleet order.
QStringList orderedIds(const QList<FleetEntry> &fleet);
// The order kept while the administrator aims at a tile: the ids of `held` still in `ordered`,
// where they were, then those new to the fleet in their order. A status change then moves no
// tile; only a workstation that left the fleet closes its gap.
QStringList heldOrder(const QStringList &held, const QStringList &ordered);

// The number of pages (at least 1) and the page index shown (the stored one clamped to the
// last page, never below 0).
int pageCount(int total, int pageSize);
int clampedPage(int pageIndex, int total, int pageSize);

// The ids on the shown page: from index × size, up to size of them.
QStringList pageIds(const QStringList &ordered, int pageIndex, int pageSize);

// The pager is shown only when there are more entries than fit on one page.
bool pagerShown(int total, int pageSize);
// "6–7 of 7": the first and last number on the page (1-based, the last clamped to the total).
QString rangeText(int pageIndex, int total, int pageSize);

enum class Layout {
    Featured, // two big tiles in two columns, then three normal ones in three columns
    Single,   // one column, one big tile
    Auto,     // as many equal columns of at least minTileWidth as fit
};

// The featured layout needs page size 5, equal grid off and exactly five tiles on the page.
Layout layoutFor(int pageSize, bool equalGrid, int tilesOnPage);
QString layoutName(Layout layout); // "featured", "single", "auto"
// The columns of the auto-fitting grid in `width` with `spacing` between columns (at least 1).
int autoColumns(double width, double spacing);

// --- open tabs --------------------------------------------------------------------------

// The stored list (a JSON array of ids). Anything unreadable, and anything but a text in it,
// reads as nothing; repeated ids count once.
QStringList parseOpenTabs(const std::optional<QString> &stored);
// The stored form of the list: a compact JSON array.
QString serializeOpenTabs(const QStringList &tabs);
// The ids that are in the fleet, in their order.
QStringList pruneOpenTabs(const QStringList &tabs, const QSet<QString> &fleetIds);
// The active tab after a change of the list: the current one while it is open, else the first
// (none when the list is empty).
QString activeTabAfter(const QString &active, const QStringList &tabs);

} // namespace wall

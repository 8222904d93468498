/*
 * Pure functions behind the live wall: they order the fleet's ids, keep that order steady while
 * one is held, cut the order into pages, derive the pager's text and the grid's layout and column
 * count, and read, write and prune the stored list of open tabs. The outputs chain: orderedIds can
 * feed heldOrder, and either list feeds the paging helpers, which all clamp the page index the
 * same way through clampedPage. Nothing is kept between calls.
 */
#include "live/wall_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace wall {

QStringList orderedIds(const QList<FleetEntry> &fleet)
{
    // One pass into two buckets keeps fleet order inside each group; any status other than exactly
    // "connected" goes to the second, so offline A, connected B, connected C gives B, C, A.
    QStringList connected;
    QStringList others;
    for (const FleetEntry &entry : fleet)
        (entry.status == u"connected" ? connected : others).append(entry.id);
    return connected + others;
}

QStringList heldOrder(const QStringList &held, const QStringList &ordered)
{
    // `present` gives quick membership tests; `seen` stops a repeated held id from appearing twice
    // and keeps the second loop from adding held ids again. Example: held [C, A], ordered [A, B,
    // C] gives C, A, B.
    const QSet<QString> present(ordered.cbegin(), ordered.cend());
    QStringList kept;
    kept.reserve(ordered.size());
    QSet<QString> seen;
    for (const QString &id : held) {
        if (present.contains(id) && !seen.contains(id)) {
            kept.append(id);
            seen.insert(id);
        }
    }
    for (const QString &id : ordered) {
        if (!seen.contains(id))
            kept.append(id);
    }
    return kept;
}

int pageCount(int total, int pageSize)
{
    // A non-positive size or an empty list still counts as one page, so the clamp below always has
    // an upper bound of at least 0.
    if (pageSize <= 0 || total <= 0)
        return 1;
    // Ceiling division: 7 entries at 5 per page give (7 + 4) / 5 = 2 pages.
    return (total + pageSize - 1) / pageSize;
}

int clampedPage(int pageIndex, int total, int pageSize)
{
    // Stored index 3 with 7 entries at 5 per page gives 2 pages, so it is clamped to page 1; a
    // negative index becomes 0.
    return std::clamp(pageIndex, 0, pageCount(total, pageSize) - 1);
}

QStringList pageIds(const QStringList &ordered, int pageIndex, int pageSize)
{
    // A zero or negative size would make the slice below meaningless, so it yields no ids.
    if (pageSize <= 0)
        return {};
    const int page = clampedPage(pageIndex, int(ordered.size()), pageSize);
    // The index is widened before multiplying; with 7 ids, page 1 and size 5, mid(5, 5) returns
    // only the two ids at 5 and 6, since mid stops at the end of the list.
    return ordered.mid(qsizetype(page) * pageSize, pageSize);
}

bool pagerShown(int total, int pageSize)
{
    // Equality fits exactly one page, so 5 entries at size 5 show no pager.
    return total > pageSize;
}

QString rangeText(int pageIndex, int total, int pageSize)
{
    // Trace: index 1, total 7, size 5 gives first 6 and last min(7, 10) = 7, so "6–7 of 7".
    const int page = clampedPage(pageIndex, total, pageSize);
    const int first = page * pageSize + 1;
    const int last = std::min(total, (page + 1) * pageSize);
    return QString::number(first) + u'–' + QString::number(last) + QStringLiteral(" of ") +
           QString::number(total);
}

Layout layoutFor(int pageSize, bool equalGrid, int tilesOnPage)
{
    // All three must hold: with size 5 but only 3 tiles on the last page, that page falls back to
    // Auto.
    if (pageSize == 5 && !equalGrid && tilesOnPage == 5)
        return Layout::Featured;
    if (pageSize == 1)
        return Layout::Single;
    return Layout::Auto;
}

QString layoutName(Layout layout)
{
    switch (layout) {
    case Layout::Featured:
        return QStringLiteral("featured");
    case Layout::Single:
        return QStringLiteral("single");
    case Layout::Auto:
        // Auto leaves the switch and shares the final return.
        break;
    }
    return QStringLiteral("auto");
}

int autoColumns(double width, double spacing)
{
    // NaN, infinite, zero or negative widths all give one column.
    if (!std::isfinite(width) || width <= 0)
        return 1;
    // n tiles with n − 1 gaps fit when n·minTileWidth + (n − 1)·spacing ≤ width, which rearranges
    // to this; width 900, spacing 12 gives 912 / 292 ≈ 3.1, so 3 columns.
    return std::max(1, int(std::floor((width + spacing) / (minTileWidth + spacing))));
}

QStringList parseOpenTabs(const std::optional<QString> &stored)
{
    // Nothing stored gives an empty list, as does a parse error or a document that is not an
    // array.
    if (!stored)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList tabs;
    for (const QJsonValue &value : document.array()) {
        // Non-strings, empty strings and repeats are skipped and the first occurrence keeps its
        // place, so ["a", "b", "a", 3] reads as a, b.
        if (value.isString() && !value.toString().isEmpty() && !tabs.contains(value.toString()))
            tabs.append(value.toString());
    }
    return tabs;
}

QString serializeOpenTabs(const QStringList &tabs)
{
    // Compact output has no whitespace, e.g. ["a","b"].
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(tabs)).toJson(QJsonDocument::Compact));
}

QStringList pruneOpenTabs(const QStringList &tabs, const QSet<QString> &fleetIds)
{
    QStringList kept;
    for (const QString &id : tabs) {
        // Keeps the tabs' order and drops ids that left the fleet.
        if (fleetIds.contains(id))
            kept.append(id);
    }
    return kept;
}

QString activeTabAfter(const QString &active, const QStringList &tabs)
{
    if (tabs.isEmpty())
        return {};
    // An empty active id, or one whose tab was closed, moves to the first tab.
    if (active.isEmpty() || !tabs.contains(active))
        return tabs.first();
    return active;
}

} // namespace wall

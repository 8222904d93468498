/*
 * Turns the fleet model into the wall's grid page of tiles and its tab list. Fleet signals reach
 * fleetContentChanged, which recomputes the ordered ids (the old order is kept while held, unless
 * a reset arrived); updatePage then gives the current page's slice to WallTilesModel, whose setIds
 * edits rows in place so staying tiles keep their delegates. Paging, page-size and view changes
 * take the fleet order afresh before slicing. In the tabs view the stored tab list is read from
 * the local store only once the fleet is known, pruned to ids still in the fleet, and every change
 * is written back.
 */
#include "live/live_wall_controller.h"

#include "core/local_store.h"

#include <QSet>

WallTilesModel::WallTilesModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void WallTilesModel::setIds(const QStringList &ids)
{
    // An equal list sends no row signals and no countChanged.
    if (ids == m_ids)
        return;
    // Compared at the end so countChanged fires only when the size differs; a pure reorder emits
    // none.
    const int before = int(m_ids.size());
    // Rows whose workstation left the page go first (from the end, so rows keep their places).
    for (int row = int(m_ids.size()) - 1; row >= 0; --row) {
        if (!ids.contains(m_ids.at(row))) {
            beginRemoveRows({}, row, row);
            m_ids.removeAt(row);
            endRemoveRows();
        }
    }
    // Then each place is filled in order: by moving a staying row up, or by a new row.
    for (int place = 0; place < ids.size(); ++place) {
        const QString &id = ids.at(place);
        if (place < m_ids.size() && m_ids.at(place) == id)
            continue;
        // Example: rows [a,b,c], new ids [c,a,d]. Removal leaves [a,c]; place 0 finds c at 1 and
        // moves it up to [c,a]; place 1 already holds a; place 2 finds no d (from is -1) and
        // inserts it, giving [c,a,d].
        const int from = int(m_ids.indexOf(id));
        if (from > place) {
            // For an upward move the destination row given before the move is place itself.
            beginMoveRows({}, from, from, {}, place);
            m_ids.move(from, place);
            endMoveRows();
        } else {
            beginInsertRows({}, place, place);
            m_ids.insert(place, id);
            endInsertRows();
        }
    }
    if (before != m_ids.size())
        emit countChanged();
}

void WallTilesModel::refreshEntries()
{
    // An empty model has no valid range; otherwise every row's EntryRole is flagged, since any
    // fleet change may touch any entry.
    if (!m_ids.isEmpty())
        emit dataChanged(index(0), index(int(m_ids.size()) - 1), {EntryRole});
}

int WallTilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant WallTilesModel::data(const QModelIndex &index, int role) const
{
    // Rows past the list yield an invalid QVariant.
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    const QString &id = m_ids.at(index.row());
    switch (role) {
    case VmIdRole:
        return id;
    case EntryRole:
        // The entry is looked up by id on each read, so it shows the fleet as it is then; with no
        // fleet it is an empty map.
        return m_fleet ? m_fleet->get(m_fleet->indexOfId(id)) : QVariantMap();
    }
    return {};
}

QHash<int, QByteArray> WallTilesModel::roleNames() const
{
    return {{VmIdRole, "vmId"}, {EntryRole, "entry"}};
}

LiveWallController::LiveWallController(QObject *parent)
    : QObject(parent)
    , m_tiles(new WallTilesModel(this))
{}

LocalStore &LiveWallController::store() const
{
    // Without a store set by setLocalStore, the process-wide one is used.
    return m_store ? *m_store : LocalStore::instance();
}

void LiveWallController::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    // The old fleet's signals stop reaching this controller.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    m_tiles->setFleet(fleet);
    if (fleet) {
        // Ordinary edits respect the hold; only a reset counts as a new load.
        const auto changed = [this] { fleetContentChanged(); };
        // A load replaces the list: the wall takes the fleet's order again.
        connect(fleet, &QAbstractItemModel::modelReset, this,
                [this] { fleetContentChanged(true); });
        connect(fleet, &QAbstractItemModel::rowsInserted, this, changed);
        connect(fleet, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(fleet, &QAbstractItemModel::rowsMoved, this, changed);
        connect(fleet, &QAbstractItemModel::dataChanged, this, changed);
        // The first load may end with the list as it was (empty, or failed).
        connect(fleet, &FleetModel::loadingChanged, this, changed);
        connect(fleet, &FleetModel::loadErrorChanged, this, changed);
    }
    emit fleetChanged();
    // Runs at once so the wall reflects the new fleet, or empties when the fleet is null.
    fleetContentChanged();
}

void LiveWallController::fleetContentChanged(bool newLoad)
{
    const QStringList ordered = m_fleet ? wall::orderedIds(m_fleet->entries()) : QStringList();
    // fleetShapeChanged fires only when fleetEmpty flips.
    const bool wasEmpty = m_ordered.isEmpty();
    // While held, heldOrder keeps the previous order against the fleet's; a reset always takes the
    // fleet's own order.
    m_ordered = m_orderHeld && !newLoad ? wall::heldOrder(m_ordered, ordered) : ordered;
    if (wasEmpty != m_ordered.isEmpty())
        emit fleetShapeChanged();
    updatePage();
    m_tiles->refreshEntries();
    // The tabs view may have been entered before the fleet was known; the stored tabs are then
    // read on the first change that makes it known.
    if (m_view == u"tabs" && !m_tabsReady)
        readStoredTabs();
    emit tabsChanged(); // chips, the active entry and the menu read the fleet
}

void LiveWallController::setOrderHeld(bool held)
{
    if (m_orderHeld == held)
        return;
    m_orderHeld = held;
    emit orderHeldChanged();
    // Releasing the hold applies the order deferred meanwhile; taking it changes nothing yet.
    if (!held)
        reorder();
}

void LiveWallController::reorder()
{
    const QStringList before = m_ordered;
    takeFleetOrder();
    // The page is re-sliced only if the order really moved.
    if (m_ordered != before)
        updatePage();
}

void LiveWallController::takeFleetOrder()
{
    m_ordered = m_fleet ? wall::orderedIds(m_fleet->entries()) : QStringList();
}

void LiveWallController::setView(const QString &view)
{
    // Any other view name is ignored.
    if (view != u"grid" && view != u"tabs")
        return;
    if (m_view == view)
        return;
    m_view = view;
    // A view change closes the menu and takes the fleet order afresh, even while held.
    m_menuOpen = false;
    takeFleetOrder();
    // Entering the tabs view reads the stored list afresh.
    m_tabsReady = false;
    emit viewChanged();
    emit openMenuOpenChanged();
    updatePage();
    // Tab state is cleared before the read; if the fleet is not yet known the read returns early
    // and tabsReady stays false until fleetContentChanged retries.
    if (m_view == u"tabs") {
        m_openTabs.clear();
        setActiveTab({});
        readStoredTabs();
    }
    emit tabsChanged();
}

void LiveWallController::setPageSize(int size)
{
    // Sizes outside wall::pageSizes are ignored; a valid one, even the current size, returns to
    // the first page and retakes the order.
    if (!wall::pageSizes().contains(size))
        return;
    m_pageSize = size;
    m_pageIndex = 0;
    takeFleetOrder();
    updatePage();
}

void LiveWallController::setEqualGrid(bool on)
{
    if (m_equalGrid == on)
        return;
    m_equalGrid = on;
    updatePage();
}

int LiveWallController::pageIndex() const
{
    // m_pageIndex keeps the page as chosen; only the shown index is clamped against the current
    // count.
    return wall::clampedPage(m_pageIndex, int(m_ordered.size()), m_pageSize);
}

int LiveWallController::pageCount() const
{
    return wall::pageCount(int(m_ordered.size()), m_pageSize);
}

bool LiveWallController::pagerShown() const
{
    return m_view == u"grid" && wall::pagerShown(int(m_ordered.size()), m_pageSize);
}

QString LiveWallController::rangeText() const
{
    return wall::rangeText(m_pageIndex, int(m_ordered.size()), m_pageSize);
}

QString LiveWallController::layout() const
{
    // The count is the tiles actually on the page, so a short last page can get another layout.
    return wall::layoutName(wall::layoutFor(m_pageSize, m_equalGrid, int(m_tiles->ids().size())));
}

void LiveWallController::previousPage()
{
    if (!canGoBack())
        return;
    // Steps from the clamped page: a choice of 5 with 3 pages shows page 2, so Back goes to 1, not
    // 4.
    m_pageIndex = pageIndex() - 1;
    takeFleetOrder();
    updatePage();
}

void LiveWallController::nextPage()
{
    if (!canGoForward())
        return;
    m_pageIndex = pageIndex() + 1;
    takeFleetOrder();
    updatePage();
}

void LiveWallController::updatePage()
{
    // Only the grid view has tiles on a page: leaving it ends their sessions.
    m_tiles->setIds(m_view == u"grid" ? wall::pageIds(m_ordered, m_pageIndex, m_pageSize)
                                      : QStringList());
    // Emitted on every call, so paging bindings re-read even when the page is unchanged.
    emit pagingChanged();
}

// --- tabs ---------------------------------------------------------------------------------

bool LiveWallController::fleetKnown() const
{
    // Without a fleet no stored tab can be checked, so the list is not read.
    if (!m_fleet)
        return false;
    // A fleet with entries has loaded; an empty one only counts once a load ended well (a
    // failed or running first load would otherwise drop every stored tab).
    return m_fleet->rowCount() > 0 || (!m_fleet->loading() && !m_fleet->loadError().isValid());
}

void LiveWallController::readStoredTabs()
{
    // Until the fleet is known nothing is read and tabsReady stays false, which keeps openTab and
    // unopenedEntries inert.
    if (!fleetKnown())
        return;
    const QStringList stored = wall::parseOpenTabs(store().value(wall::openTabsKey));
    // Built from the whole ordered fleet, not the page, so any tab whose workstation is in the
    // fleet survives pruning.
    QSet<QString> fleetIds;
    for (const QString &id : std::as_const(m_ordered))
        fleetIds.insert(id);
    m_tabsReady = true;
    m_openTabs.clear();
    // Cleared first so setOpenTabs chooses the active tab only from the restored list.
    setActiveTab({});
    // Writing back the pruned list drops stored ids that left the fleet.
    setOpenTabs(wall::pruneOpenTabs(stored, fleetIds));
}

void LiveWallController::setOpenTabs(QStringList tabs)
{
    m_openTabs = std::move(tabs);
    // Each change is stored at once under wall::openTabsKey.
    store().setValue(wall::openTabsKey, wall::serializeOpenTabs(m_openTabs));
    // activeTabAfter settles the active tab from the previous one and the new list.
    setActiveTab(wall::activeTabAfter(m_activeTab, m_openTabs));
    emit tabsChanged();
}

void LiveWallController::setActiveTab(const QString &id)
{
    // The same id sends nothing, so the active tab's tile is not rebuilt.
    if (m_activeTab == id)
        return;
    m_activeTab = id;
    emit activeTabChanged();
    emit tabsChanged();
}

QVariantList LiveWallController::tabChips() const
{
    QVariantList chips;
    if (!m_fleet)
        return chips;
    for (const QString &id : m_openTabs) {
        const QVariantMap entry = m_fleet->get(m_fleet->indexOfId(id));
        // An open tab not found in the fleet gets no chip but stays in the list.
        if (entry.isEmpty())
            continue;
        chips.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("vm"), entry.value(QStringLiteral("vm"))},
            {QStringLiteral("employee"), entry.value(QStringLiteral("employee"))},
            {QStringLiteral("statusTone"), entry.value(QStringLiteral("statusTone"))},
            {QStringLiteral("statusLabel"), entry.value(QStringLiteral("statusLabel"))}});
    }
    return chips;
}

QVariantMap LiveWallController::activeEntry() const
{
    if (!m_fleet || m_activeTab.isEmpty())
        return {};
    return m_fleet->get(m_fleet->indexOfId(m_activeTab));
}

QVariantList LiveWallController::unopenedEntries() const
{
    QVariantList list;
    // Empty until the stored tabs were read, so the menu offers nothing a later read would
    // replace.
    if (!m_fleet || !m_tabsReady)
        return list;
    for (const FleetEntry &entry : m_fleet->entries()) {
        if (m_openTabs.contains(entry.id))
            continue;
        list.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("vm"), entry.vm},
                                {QStringLiteral("employee"), entry.employee},
                                {QStringLiteral("statusTone"), fleet::statusTone(entry.status)}});
    }
    return list;
}

void LiveWallController::setOpenMenuOpen(bool open)
{
    if (m_menuOpen == open)
        return;
    m_menuOpen = open;
    emit openMenuOpenChanged();
}

void LiveWallController::activateTab(const QString &id)
{
    // Ids that are not open are ignored.
    if (m_openTabs.contains(id))
        setActiveTab(id);
}

void LiveWallController::openTab(const QString &id)
{
    // Refused before the stored list is read, since that read would replace the list.
    if (!m_tabsReady || id.isEmpty())
        return;
    QStringList tabs = m_openTabs;
    if (!tabs.contains(id))
        tabs.append(id);
    // Made active before the list changes so activeTabAfter sees it as current; an id already open
    // is just activated.
    setActiveTab(id);
    setOpenTabs(std::move(tabs));
    setOpenMenuOpen(false);
}

void LiveWallController::closeTab(const QString &id)
{
    if (!m_openTabs.contains(id))
        return;
    QStringList tabs = m_openTabs;
    // setOpenTabs then lets activeTabAfter settle the active tab for the shorter list.
    tabs.removeAll(id);
    setOpenTabs(std::move(tabs));
}

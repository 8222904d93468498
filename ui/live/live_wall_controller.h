#pragma once

#include "live/wall_rules.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "live/fleet_model.h"

class LocalStore;

// The workstations on the wall's current grid page, in order. A tile that stays on the page
// keeps its row (and so its delegate and its viewing session) when others come or go.
class WallTilesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read the tiles from LiveWallController")

    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        VmIdRole = Qt::UserRole + 1,
        EntryRole, // the fleet entry as a map
    };

    explicit WallTilesModel(QObject *parent = nullptr);

    void setFleet(FleetModel *fleet) { m_fleet = fleet; }
    // Brings the rows to `ids` with the fewest removals, moves and insertions.
    void setIds(const QStringList &ids);
    const QStringList &ids() const { return m_ids; }
    // The fleet's entries changed: every row's entry is read again.
    void refreshEntries();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QPointer<FleetModel> m_fleet;
    QStringList m_ids;
};

// The live monitoring wall's state: the grid or the tabs view, grid paging over the fleet with
// the connected workstations first, the grid's layout, and the open tabs kept in the local
// store.
//
//     LiveWallController { fleet: LiveState.fleet }
class LiveWallController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    // "grid" or "tabs".
    Q_PROPERTY(QString view READ view WRITE setView NOTIFY viewChanged)
    // The fleet has no workstation at all.
    Q_PROPERTY(bool fleetEmpty READ fleetEmpty NOTIFY fleetShapeChanged)

    // Grid paging.
    Q_PROPERTY(QList<int> pageSizes READ pageSizes CONSTANT)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pagingChanged)
    Q_PROPERTY(bool equalGrid READ equalGrid WRITE setEqualGrid NOTIFY pagingChanged)
    Q_PROPERTY(bool equalGridOffered READ equalGridOffered NOTIFY pagingChanged)
    // The page shown: the chosen one clamped to the last page.
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pagingChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagingChanged)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY pagingChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY pagingChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY pagingChanged)
    // "6–7 of 7".
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY pagingChanged)
    // "featured", "single" or "auto".
    Q_PROPERTY(QString layout READ layout NOTIFY pagingChanged)
    Q_PROPERTY(WallTilesModel *tiles READ tiles CONSTANT)
    // While the pointer is over the grid or one of its tiles has the focus, status changes do
    // not move tiles (a click must act on the tile that was aimed at). The order is brought up
    // to date when the hold ends, on a page change and on the fleet's next load.
    Q_PROPERTY(bool orderHeld READ orderHeld WRITE setOrderHeld NOTIFY orderHeldChanged)

    // Tabs.
    // The stored list has been read (it waits for the fleet's first load).
    Q_PROPERTY(bool tabsReady READ tabsReady NOTIFY tabsChanged)
    Q_PROPERTY(QStringList openTabIds READ openTabIds NOTIFY tabsChanged)
    // The chips: the open tabs found in the fleet ({id, vm, employee, statusTone,
    // statusLabel}).
    Q_PROPERTY(QVariantList tabChips READ tabChips NOTIFY tabsChanged)
    Q_PROPERTY(QString activeTabId READ activeTabId NOTIFY activeTabChanged)
    // The active tab's fleet entry (empty when none is active or it left the fleet).
    Q_PROPERTY(QVariantMap activeEntry READ activeEntry NOTIFY tabsChanged)
    // The "Open VM" menu: the fleet entries not open, in fleet order.
    Q_PROPERTY(QVariantList unopenedEntries READ unopenedEntries NOTIFY tabsChanged)
    Q_PROPERTY(bool openMenuOpen READ openMenuOpen WRITE setOpenMenuOpen NOTIFY openMenuOpenChanged)

public:
    explicit LiveWallController(QObject *parent = nullptr);

    // Tests keep the open tabs in their own store; the default is the process's.
    void setLocalStore(LocalStore *store) { m_store = store; }

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QString view() const { return m_view; }
    void setView(const QString &view);
    bool fleetEmpty() const { return m_ordered.isEmpty(); }

    QList<int> pageSizes() const { return wall::pageSizes(); }
    int pageSize() const { return m_pageSize; }
    // Sets the size and returns to the first page.
    void setPageSize(int size);
    bool equalGrid() const { return m_equalGrid; }
    void setEqualGrid(bool on);
    bool equalGridOffered() const { return m_pageSize == 5; }
    int pageIndex() const;
    int pageCount() const;
    bool pagerShown() const;
    bool canGoBack() const { return pageIndex() > 0; }
    bool canGoForward() const { return pageIndex() < pageCount() - 1; }
    QString rangeText() const;
    QString layout() const;
    WallTilesModel *tiles() const { return m_tiles; }
    // The ordered fleet's ids (as held while the order is held).
    const QStringList &orderedIds() const { return m_ordered; }
    bool orderHeld() const { return m_orderHeld; }
    void setOrderHeld(bool held);

    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // The columns of the auto-fitting grid in a width.
    Q_INVOKABLE int columnsFor(double width, double spacing) const
    {
        return wall::autoColumns(width, spacing);
    }

    bool tabsReady() const { return m_tabsReady; }
    QStringList openTabIds() const { return m_openTabs; }
    QVariantList tabChips() const;
    QString activeTabId() const { return m_activeTab; }
    QVariantMap activeEntry() const;
    QVariantList unopenedEntries() const;
    bool openMenuOpen() const { return m_menuOpen; }
    void setOpenMenuOpen(bool open);

    // Makes a tab active.
    Q_INVOKABLE void activateTab(const QString &id);
    // Opens a workstation as a tab (once), makes it active and closes the menu.
    Q_INVOKABLE void openTab(const QString &id);
    Q_INVOKABLE void closeTab(const QString &id);

signals:
    void fleetChanged();
    void viewChanged();
    void fleetShapeChanged();
    void pagingChanged();
    void tabsChanged();
    // Only when another tab becomes active (the tab's tile is built anew).
    void activeTabChanged();
    void openMenuOpenChanged();
    void orderHeldChanged();

private:
    // While the order is held it is kept, unless the change is a new load.
    void fleetContentChanged(bool newLoad = false);
    // Brings the order up to date with the fleet, whatever the hold.
    void reorder();
    void takeFleetOrder();
    void updatePage();
    // The fleet has had its first load: an empty list is then a real, empty fleet.
    bool fleetKnown() const;
    void readStoredTabs();
    void setOpenTabs(QStringList tabs);
    void setActiveTab(const QString &id);
    LocalStore &store() const;

    QPointer<FleetModel> m_fleet;
    QString m_view = QStringLiteral("grid");
    int m_pageSize = wall::defaultPageSize;
    bool m_equalGrid = false;
    int m_pageIndex = 0; // as chosen; shown clamped
    QStringList m_ordered;
    bool m_orderHeld = false;
    WallTilesModel *m_tiles;

    LocalStore *m_store = nullptr;
    bool m_tabsReady = false;
    QStringList m_openTabs;
    QString m_activeTab;
    bool m_menuOpen = false;
};

#pragma once

#include "live/fleet_model.h"

#include <QPointer>
#include <QQmlEngine>
#include <QSortFilterProxyModel>

// The rows of the Virtual Machines or the Employees list: the fleet's entries, in fleet order,
// that pass the list's filters and search. It follows the fleet row by row: a status push
// changes one row (and brings it in or takes it out under a status filter) instead of
// rebuilding the list; a reload of the fleet resets it.
class MachineRowsModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rows belong to a list controller")

public:
    enum class Search { Vms, Employees };

    MachineRowsModel(Search search, QObject *parent);

    void setFleet(FleetModel *fleet);
    FleetModel *fleet() const { return m_fleet; }

    // `all` or one status.
    void setStatusFilter(const QString &status);
    // "All" or one department.
    void setDepartment(const QString &department);
    void setSearchText(const QString &text);

    // The entry of a row of this model (null when out of range).
    const FleetEntry *entryAt(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();

    Search m_search;
    QPointer<FleetModel> m_fleet;
    QString m_status = QStringLiteral("all");
    QString m_department = QStringLiteral("All");
    QString m_searchText;
};

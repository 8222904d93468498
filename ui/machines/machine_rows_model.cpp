/*
 * A filter proxy over the fleet model that keeps fleet order and accepts rows by either the
 * Virtual Machines rules or the Employees rules, chosen at construction. Setters store the
 * criteria and invalidate the filter only when the result could differ. `entryAt` maps a proxy row
 * back to its `FleetEntry` through the source model.
 */
#include "machines/machine_rows_model.h"

#include "machines/machine_list_rules.h"

MachineRowsModel::MachineRowsModel(Search search, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_search(search)
{
    // Dynamic filtering makes source data changes re-run `filterAcceptsRow` for the affected rows,
    // so a row can enter or leave without a rebuild.
    setDynamicSortFilter(true);
    // A status push names the status roles: only those make a row be checked again.
    setFilterRole(FleetModel::StatusRole);
}

void MachineRowsModel::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    m_fleet = fleet;
    // Passing null clears the source, so the proxy then has no rows.
    setSourceModel(fleet);
}

void MachineRowsModel::setStatusFilter(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    refilter();
}

void MachineRowsModel::setDepartment(const QString &department)
{
    if (m_department == department)
        return;
    m_department = department;
    refilter();
}

void MachineRowsModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    // Whitespace-only edits are stored but do not refilter, because the predicates trim the text:
    // "abc" to "abc " keeps the same rows.
    const bool same = m_searchText.trimmed() == text.trimmed();
    m_searchText = text;
    if (!same)
        refilter();
}

const FleetEntry *MachineRowsModel::entryAt(int row) const
{
    if (!m_fleet || row < 0 || row >= rowCount())
        return nullptr;
    // Converts the proxy row to the fleet row, then bounds-checks it against the fleet's entry
    // list before indexing.
    const int sourceRow = mapToSource(index(row, 0)).row();
    if (sourceRow < 0 || sourceRow >= m_fleet->entries().size())
        return nullptr;
    return &m_fleet->entries().at(sourceRow);
}

bool MachineRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_fleet || sourceRow < 0 || sourceRow >= m_fleet->entries().size())
        return false;
    const FleetEntry &entry = m_fleet->entries().at(sourceRow);
    // The mode picks the predicate pair: Vms ignores the department, and Employees ignores the
    // status filter.
    if (m_search == Search::Vms)
        return machines::passesStatus(entry, m_status) &&
               machines::matchesVmSearch(entry, m_searchText);
    return machines::inDepartment(entry, m_department) &&
           machines::matchesEmployeeSearch(entry, m_searchText);
}

void MachineRowsModel::refilter()
{
    invalidateFilter();
}

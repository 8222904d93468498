/*
 * Filters FleetModel rows for an employee picker. A row stays visible when the trimmed search text
 * occurs, case-insensitively, in the employee, department or machine name. The picker remembers a
 * clicked workstation id and derives the chosen entry from the visible rows, falling back to the
 * first visible row when the clicked id is not visible. listChanged is the one place that
 * re-derives the choice. Proxy structure signals, fleet changes, search changes and choose all
 * route through it. It emits chosenChanged only when the chosen id really differs.
 */
#include "media/media_employee_picker.h"

MediaEmployeePicker::MediaEmployeePicker(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Dynamic filtering makes the proxy refilter when the source model's data changes.
    setDynamicSortFilter(true);
    // Status pushes do not change what the search reads: only reloads refilter.
    setFilterRole(FleetModel::EmployeeRole);
    // Inserted or removed rows can change the count and the chosen entry, so both signals re-run
    // listChanged.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &MediaEmployeePicker::listChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &MediaEmployeePicker::listChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &MediaEmployeePicker::listChanged);
    // An entry's name or machine may change with a reload of the fleet.
    connect(this, &QAbstractItemModel::dataChanged, this, &MediaEmployeePicker::chosenTextChanged);
}

QVariant MediaEmployeePicker::data(const QModelIndex &index, int role) const
{
    // WorkstationIdRole is served from FleetModel::IdRole; every other role passes through
    // unchanged.
    return QSortFilterProxyModel::data(index,
                                       role == WorkstationIdRole ? int(FleetModel::IdRole) : role);
}

QHash<int, QByteArray> MediaEmployeePicker::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(WorkstationIdRole, QByteArrayLiteral("workstationId"));
    return names;
}

void MediaEmployeePicker::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    m_fleet = fleet;
    // Setting the source resets the proxy, and listChanged then re-derives the count and the
    // choice for the new fleet.
    setSourceModel(fleet);
    emit fleetChanged();
    listChanged();
}

void MediaEmployeePicker::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    // Edits that differ only in surrounding whitespace, such as "ann" to "ann ", update the
    // property but skip the refilter, because matching trims the text.
    const bool same = m_searchText.trimmed() == text.trimmed();
    m_searchText = text;
    emit searchTextChanged();
    if (!same) {
        invalidateFilter();
        listChanged();
    }
}

bool MediaEmployeePicker::matches(const FleetEntry &entry, const QString &search)
{
    const QString text = search.trimmed();
    if (text.isEmpty())
        return true;
    return entry.employee.contains(text, Qt::CaseInsensitive) ||
           entry.dept.contains(text, Qt::CaseInsensitive) ||
           entry.vm.contains(text, Qt::CaseInsensitive);
}

bool MediaEmployeePicker::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // Reads entries() by source row, so the model's rows must line up with its entries list;
    // out-of-range rows are rejected.
    if (!m_fleet || sourceRow < 0 || sourceRow >= m_fleet->entries().size())
        return false;
    return matches(m_fleet->entries().at(sourceRow), m_searchText);
}

bool MediaEmployeePicker::fleetEmpty() const
{
    return !m_fleet || m_fleet->entries().isEmpty();
}

const FleetEntry *MediaEmployeePicker::chosenEntry() const
{
    if (!m_fleet)
        return nullptr;
    const FleetEntry *first = nullptr;
    // Walks the rows in proxy order. With no click it returns the first row, it returns the
    // clicked entry if that entry is visible, otherwise the first visible row, and nullptr when no
    // row is visible.
    for (int row = 0; row < rowCount(); ++row) {
        const int sourceRow = mapToSource(index(row, 0)).row();
        if (sourceRow < 0 || sourceRow >= m_fleet->entries().size())
            continue;
        const FleetEntry *entry = &m_fleet->entries().at(sourceRow);
        if (!first)
            first = entry;
        if (m_clicked.isEmpty() || entry->id == m_clicked)
            return entry;
    }
    return first;
}

QString MediaEmployeePicker::chosenId() const
{
    const FleetEntry *entry = chosenEntry();
    return entry ? entry->id : QString();
}

QString MediaEmployeePicker::chosenEmployee() const
{
    const FleetEntry *entry = chosenEntry();
    return entry ? entry->employee : QString();
}

QString MediaEmployeePicker::chosenDetail() const
{
    const FleetEntry *entry = chosenEntry();
    // For example, vm "VM-12" and dept "Sales" give "VM-12 · Sales".
    return entry ? entry->vm + QStringLiteral(" · ") + entry->dept : QString();
}

QString MediaEmployeePicker::resultText() const
{
    // Empty while the search is blank; otherwise 1 gives "— 1 result" and 3 gives "— 3 results".
    if (m_searchText.trimmed().isEmpty())
        return {};
    const int n = rowCount();
    return QStringLiteral("— %1 %2").arg(n).arg(n == 1 ? QStringLiteral("result")
                                                       : QStringLiteral("results"));
}

void MediaEmployeePicker::choose(const QString &vmId)
{
    // An id that is not in the list is still stored, and the choice then falls back to the first
    // visible row.
    if (m_clicked == vmId)
        return;
    m_clicked = vmId;
    listChanged();
}

void MediaEmployeePicker::listChanged()
{
    emit countChanged();
    const QString chosen = chosenId();
    // Compared with the last emitted id so that refilters that keep the same choice do not re-emit
    // chosenChanged, while chosenTextChanged always fires because the name or detail can change
    // under the same id.
    if (chosen != m_lastChosen) {
        m_lastChosen = chosen;
        emit chosenChanged();
    }
    emit chosenTextChanged();
}

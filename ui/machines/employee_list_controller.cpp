/*
 * Backs the Employees table for QML: it owns a MachineRowsModel in employee search mode and passes
 * the fleet, search text and department on to it, while deriving department chips and the figures
 * from the fleet's entries and the break summary. Structural changes of the rows model, search
 * changes, fleet swaps and the fleet's countChanged all raise countsChanged so the row count and
 * its texts are read again. Two process-wide URLs, set through the static register calls, let
 * other areas plug in a history drawer and an accounts panel.
 */
#include "machines/employee_list_controller.h"

#include "machines/machine_list_rules.h"

namespace {

// Function-local statics shared by every controller; an empty URL means nothing was registered,
// which is what the has… properties test.
QUrl &registeredHistoryDrawer()
{
    static QUrl source;
    return source;
}

QUrl &registeredAccountsPanel()
{
    static QUrl source;
    return source;
}

} // namespace

EmployeeListController::EmployeeListController(QObject *parent)
    : QObject(parent)
    , m_rows(new MachineRowsModel(MachineRowsModel::Search::Employees, this))
{
    // Every insert, removal, reset or relayout of the filtered rows can change rowCount,
    // resultText and footerText, which all notify through countsChanged.
    const auto counts = [this] { emit countsChanged(); };
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, counts);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, counts);
    connect(m_rows, &QAbstractItemModel::modelReset, this, counts);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, counts);
}

void EmployeeListController::registerHistoryDrawer(const QUrl &source)
{
    registeredHistoryDrawer() = source;
}

QUrl EmployeeListController::historyDrawerSource()
{
    return registeredHistoryDrawer();
}

void EmployeeListController::registerAccountsPanel(const QUrl &source)
{
    registeredAccountsPanel() = source;
}

QUrl EmployeeListController::accountsPanelSource()
{
    return registeredAccountsPanel();
}

void EmployeeListController::setHistoryVmId(const QString &id)
{
    // Setting the same id again emits nothing.
    if (id == m_historyVmId)
        return;
    m_historyVmId = id;
    emit historyVmIdChanged();
}

void EmployeeListController::toggleHistory(const QString &id)
{
    // The open id closes the drawer (empty id); any other id switches to it directly.
    setHistoryVmId(id == m_historyVmId ? QString() : id);
}

void EmployeeListController::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    // Every connection from the old fleet to this controller is dropped first, so a fleet that is
    // no longer shown cannot update the figures.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    m_rows->setFleet(fleet);
    if (fleet) {
        // A reset is the only fleet signal that rebuilds the department chips here; dataChanged
        // recomputes only the figures.
        connect(fleet, &QAbstractItemModel::modelReset, this, [this] {
            updateDepartments();
            updateFigures();
        });
        connect(fleet, &QAbstractItemModel::dataChanged, this,
                &EmployeeListController::updateFigures);
        connect(fleet, &FleetModel::countChanged, this, &EmployeeListController::countsChanged);
    }
    // Recomputed at once for the new fleet; with no fleet the chips fall back to "All" alone and
    // the figures are taken over no entries.
    updateDepartments();
    updateFigures();
    emit fleetChanged();
    emit countsChanged();
}

void EmployeeListController::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    m_rows->setSearchText(text);
    emit searchTextChanged();
    // A new search changes which rows pass, hence the counts.
    emit countsChanged();
}

void EmployeeListController::setBreakSummary(const QVariantMap &summary)
{
    if (m_breakSummary == summary)
        return;
    m_breakSummary = summary;
    emit breakSummaryChanged();
    updateFigures();
}

void EmployeeListController::setDepartment(const QString &department)
{
    // An empty department maps to "All", so setDepartment("") after "All" changes nothing and
    // emits nothing.
    const QString value = department.isEmpty() ? QStringLiteral("All") : department;
    if (m_department == value)
        return;
    m_department = value;
    m_rows->setDepartment(value);
    emit departmentChanged();
}

void EmployeeListController::updateFigures()
{
    // With no fleet the figures are computed from an empty list, still with the current break
    // summary.
    const machines::EmployeeFigures figures = machines::employeeFigures(
        m_fleet ? m_fleet->entries() : QList<FleetEntry>{}, m_breakSummary);
    // Equal figures emit nothing, so pushes that change nothing the figures depend on cause no
    // rebinding.
    if (figures == m_figures)
        return;
    m_figures = figures;
    emit fleetFiguresChanged();
}

void EmployeeListController::updateDepartments()
{
    // "All" is always the first chip, before the fleet's departments.
    QStringList chips{QStringLiteral("All")};
    if (m_fleet)
        chips << machines::departmentsOf(m_fleet->entries());
    if (chips == m_departmentChips)
        return;
    m_departmentChips = chips;
    emit departmentChipsChanged();
}

QStringList EmployeeListController::departmentChips() const
{
    return m_departmentChips;
}

QVariantMap EmployeeListController::figures() const
{
    return m_figures.toVariantMap();
}

QString EmployeeListController::subtitle() const
{
    return machines::employeeSubtitle(m_figures.workstations, m_figures.online);
}

QString EmployeeListController::resultText() const
{
    // Depends on the search text as well as the count, which is why searchTextChanged is followed
    // by countsChanged.
    return machines::resultCountText(rowCount(), m_searchText);
}

QString EmployeeListController::footerText() const
{
    // The filtered count against all fleet rows; 0 stands for the total while no fleet is set.
    return machines::employeeFooter(rowCount(), m_fleet ? m_fleet->rowCount() : 0);
}

QVariantMap EmployeeListController::breakToday(const QString &id) const
{
    // An id missing from the summary passes an empty map.
    return machines::breakToday(m_breakSummary.value(id).toMap()).toVariantMap();
}

#pragma once

#include "live/fleet_model.h"
#include "machines/machine_list_rules.h"
#include "machines/machine_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// The Employees list: the same workstations by the employee who uses them. Rows of the chosen
// department that match the search, the department chips, the five figures and the texts
// around the table. Everything follows the fleet and the break summary it is given.
class EmployeeListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The live state's break summaries keyed by workstation id.
    Q_PROPERTY(
        QVariantMap breakSummary READ breakSummary WRITE setBreakSummary NOTIFY breakSummaryChanged)
    // "All" or one department.
    Q_PROPERTY(QString department READ department WRITE setDepartment NOTIFY departmentChanged)
    Q_PROPERTY(MachineRowsModel *rows READ rows CONSTANT)
    // "All" and the fleet's departments, sorted.
    Q_PROPERTY(QStringList departmentChips READ departmentChips NOTIFY departmentChipsChanged)
    // {workstations, online, onBreak, offline, departments}
    Q_PROPERTY(QVariantMap figures READ figures NOTIFY fleetFiguresChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY fleetFiguresChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY countsChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY countsChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY countsChanged)
    // The view of an employee's monitoring history that another area registered (empty: none,
    // and no "Activity" action), and the workstation whose history is open ("" when none).
    Q_PROPERTY(QUrl historyDrawerSource READ historyDrawerSource CONSTANT)
    Q_PROPERTY(bool hasHistoryDrawer READ hasHistoryDrawer CONSTANT)
    Q_PROPERTY(QString historyVmId READ historyVmId WRITE setHistoryVmId NOTIFY historyVmIdChanged)
    // The panel of employee accounts that another area registered, shown above the rows (empty:
    // none).
    Q_PROPERTY(QUrl accountsPanelSource READ accountsPanelSource CONSTANT)
    Q_PROPERTY(bool hasAccountsPanel READ hasAccountsPanel CONSTANT)

public:
    explicit EmployeeListController(QObject *parent = nullptr);

    // The view the rows' "Activity" opens, made with the property `entry` (the fleet entry as
    // a map) and closed on its signal `closeRequested()`. Call before the Employees view is made.
    static void registerHistoryDrawer(const QUrl &source);
    static QUrl historyDrawerSource();
    static bool hasHistoryDrawer() { return !historyDrawerSource().isEmpty(); }
    // The panel placed between the figures and the rows, made with the properties `fleet` and
    // `role`; it says with its property `shown` whether it takes room. Call before the
    // Employees view is made.
    static void registerAccountsPanel(const QUrl &source);
    static QUrl accountsPanelSource();
    static bool hasAccountsPanel() { return !accountsPanelSource().isEmpty(); }

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QVariantMap breakSummary() const { return m_breakSummary; }
    void setBreakSummary(const QVariantMap &summary);
    QString department() const { return m_department; }
    void setDepartment(const QString &department);
    MachineRowsModel *rows() const { return m_rows; }
    QStringList departmentChips() const;
    QVariantMap figures() const;
    QString subtitle() const;
    int rowCount() const { return m_rows->rowCount(); }
    QString resultText() const;
    QString footerText() const;

    QString historyVmId() const { return m_historyVmId; }
    void setHistoryVmId(const QString &id);
    // "Activity" of a row: opens that workstation's history, or closes it when it is open.
    Q_INVOKABLE void toggleHistory(const QString &id);

    // "Break Today" of a workstation: {text, badge, badgeTone}.
    Q_INVOKABLE QVariantMap breakToday(const QString &id) const;

signals:
    void fleetChanged();
    void searchTextChanged();
    void breakSummaryChanged();
    void departmentChanged();
    void fleetFiguresChanged();
    void departmentChipsChanged();
    void countsChanged();
    void historyVmIdChanged();

private:
    // Figures follow loads, status pushes and the break summary; the departments only loads.
    void updateFigures();
    void updateDepartments();

    QPointer<FleetModel> m_fleet;
    MachineRowsModel *m_rows;
    QString m_searchText;
    QVariantMap m_breakSummary;
    QString m_department = QStringLiteral("All");
    QString m_historyVmId;
    machines::EmployeeFigures m_figures;
    QStringList m_departmentChips{QStringLiteral("All")};
};

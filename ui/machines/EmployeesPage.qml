import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Live

// The Employees page, fed by the shell: the fleet, the search text, the signed-in role and
// the break summary.
EmployeesView {
    objectName: "employeesPage"
    fleet: LiveState.fleet
    searchText: ConsoleShell.searchText
    role: AppState.role
    breakSummary: LiveState.breakSummary
}

import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Live

// The console's first page, fed by the shell: the fleet, the search text and the signed-in
// administrator's record.
DashboardView {
    objectName: "dashboardPage"
    fleet: LiveState.fleet
    searchText: ConsoleShell.searchText
    administrator: AppState.administrator
}

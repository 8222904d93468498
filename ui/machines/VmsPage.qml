import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Live

// The Virtual Machines page, fed by the shell: the fleet, the search text, the signed-in role
// and the lockout and maintenance lists.
VmsView {
    objectName: "vmsPage"
    fleet: LiveState.fleet
    searchText: ConsoleShell.searchText
    role: AppState.role
    lockedIds: LiveState.lockedVmIds
    maintenanceIds: LiveState.maintenanceVmIds
}

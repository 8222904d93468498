import QtQuick
import VeltraTeam.People
import VeltraTeam.Shell

// The Administrators page, fed by the shell: the signed-in administrator's capability set (the
// access dialog's data-permissions editor drops it after a change).
AdministratorsView {
    objectName: "administratorsPage"
    capabilities: ConsoleShell.capabilities
}

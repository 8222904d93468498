import QtQuick
import VeltraTeam.Policies
import VeltraTeam.Shell

// The Settings page, fed by the shell: the signed-in role and capability set.
SettingsView {
    objectName: "settingsPage"
    role: AppState.role
    capabilities: ConsoleShell.capabilities
    Component.onCompleted: ConsoleShell.capabilities.ensureLoaded()
}

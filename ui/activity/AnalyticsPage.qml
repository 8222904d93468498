import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Live
import VeltraTeam.Activity

// The Analytics page, fed by the shell: the live fleet and the signed-in role.
AnalyticsView {
    objectName: "analyticsPage"
    fleet: LiveState.fleet
    role: AppState.role
}

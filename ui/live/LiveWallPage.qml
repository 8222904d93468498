import QtQuick
import VeltraTeam.Live

// The Live Monitoring section, fed by the shell's fleet.
LiveWallView {
    objectName: "liveWallPage"
    fleet: LiveState.fleet
}

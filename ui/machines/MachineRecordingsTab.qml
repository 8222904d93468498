import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Media

// The drawer's recordings: the recordings panel of this workstation and its employee.
Item {
    id: root

    property string vmId
    property var controller

    implicitHeight: 620

    RecordingsPanelView {
        anchors.fill: parent
        vmId: root.vmId
        employeeName: root.controller ? root.controller.entry.employee || "" : ""
        canDelete: ConsoleShell.capabilities.loaded
                   && ConsoleShell.capabilities.has("DeleteRecordings")
        archiveInsideHost: MediaArchiveSync.insideHost
        archiveHasFolder: MediaArchiveSync.hasFolder
        archiveRunning: MediaArchiveSync.running
        archiveFolder: MediaArchiveSync.folder
        Component.onCompleted: ConsoleShell.capabilities.ensureLoaded()
    }
}

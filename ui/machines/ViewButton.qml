import QtQuick
import VeltraTeam.Design
import VeltraTeam.Machines
import VeltraTeam.Live

// A row's live-view button ("View", "View VM"): enabled only while the workstation is
// connected, with the hint "Open live stream", else "VM is " and the status (shown on the
// disabled button too); a spinner and "Connecting" while it connects.
HintArea {
    id: root

    property string vmId
    property string status
    property string text: "View"

    readonly property var _face: MachineFaces.viewAction(status, text)

    hint: _face.hint

    Button {
        objectName: "viewButton"
        compact: true
        tone: "primary"
        text: root._face.text
        enabled: root._face.enabled
        busy: root._face.connecting
        busyText: root._face.text
        Accessible.name: root._face.text
        Accessible.description: root._face.hint
        onClicked: LiveViewLauncher.open(root.vmId)
    }
}

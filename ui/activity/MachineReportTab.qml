import QtQuick
import VeltraTeam.Activity

// The drawer's report: the end-of-day report of this workstation.
Item {
    id: root

    property string vmId
    property var controller

    implicitHeight: view.implicitHeight

    ReportView {
        id: view
        width: parent.width
        vmId: root.vmId
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The voice call to the employee's microphone: start it, cancel it while it rings, hang up.
Rectangle {
    id: root

    required property ViewerController controller
    readonly property int callState: controller.call.state

    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 16
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 6

        RowLayout {
            spacing: Theme.spacingSm

            Button {
                objectName: "viewerCallStart"
                visible: root.callState === ViewerCall.Idle
                iconName: "call"
                text: "Voice call"
                compact: true
                enabled: root.controller.session.connected
                Accessible.name: "Start voice call"
                onClicked: root.controller.call.start()
            }

            Label {
                objectName: "viewerCallLabel"
                visible: root.callState !== ViewerCall.Idle
                text: root.callState === ViewerCall.Ringing ? "Calling…" : "On call"
                font.weight: Font.DemiBold
                color: root.callState === ViewerCall.Ringing ? Theme.warning.text : Theme.success.text
            }

            StatusBadge {
                objectName: "viewerEmployeeMuted"
                visible: root.callState === ViewerCall.Connected && root.controller.call.employeeMuted
                tone: "warning"
                compact: true
                text: "Employee muted"

                HoverHandler { id: mutedHover }
                Tooltip {
                    text: "The employee has muted their microphone"
                    visible: mutedHover.hovered
                }
            }

            Button {
                objectName: "viewerCallCancel"
                visible: root.callState === ViewerCall.Ringing
                iconName: "call_end"
                compact: true
                tone: "quiet"
                text: ""
                Accessible.name: "Cancel call"
                onClicked: root.controller.call.hangUp()

                Tooltip {
                    text: "Cancel call"
                    visible: parent.hovered // qmllint disable type
                }
            }

            Button {
                objectName: "viewerCallHangUp"
                visible: root.callState === ViewerCall.Connected
                iconName: "call_end"
                tone: "danger"
                compact: true
                text: "Hang up"
                onClicked: root.controller.call.hangUp()
            }
        }

        Label {
            objectName: "viewerCallStatus"
            Layout.maximumWidth: 260
            visible: text.length > 0
            text: root.controller.call.status
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.textMuted
        }
    }
}

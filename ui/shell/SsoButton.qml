import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// One single-sign-on connection: its mark and its name.
T.Button {
    id: control

    // { id, displayName, mark, accessibleName } as the sign-in controller lists it.
    required property var connection

    objectName: "ssoButton"
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Theme.controlHeight + 6
    leftPadding: 14
    rightPadding: 14
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: connection.displayName
    Accessible.name: connection.accessibleName
    opacity: enabled ? 1 : 0.55

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10

            Image {
                objectName: "ssoMark"
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                sourceSize.width: 36
                sourceSize.height: 36
                source: "marks/" + control.connection.mark + ".svg"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth - 28)
                text: control.text
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        radius: Theme.radiusMd
        color: control.down ? Theme.selected : control.hovered ? Theme.hover : Theme.panel
        border.width: 1
        border.color: Theme.borderStrong

        FocusRing {
            visible: control.visualFocus
        }
    }
}

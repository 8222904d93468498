import QtQuick
import QtQuick.Controls.Basic

// One single-sign-on connection: its mark and its name.
Button {
    id: control

    // { id, displayName, mark, accessibleName } as the sign-in controller lists it.
    required property var connection

    objectName: "ssoButton"
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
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
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.connection.displayName
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "#0f172a"
                elide: Text.ElideRight
                width: Math.min(implicitWidth, control.availableWidth - 28)
            }
        }
    }

    background: Rectangle {
        radius: 10
        color: control.down ? "#eef2ff" : control.hovered ? "#f8fafc" : "#ffffff"
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? "#6366f1" : "#d8dee9"
    }
}

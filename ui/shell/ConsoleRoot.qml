import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VeltraTeam.Shell

// The console's frame for a signed-in administrator: who is signed in, and Sign Out.
Rectangle {
    objectName: "consoleRoot"
    color: "#f5f7fb"

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: "#ffffff"
        border.color: "#e2e8f0"

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 16

            Text {
                text: "VeltraTeam"
                color: "#0f172a"
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Item {
                Layout.fillWidth: true
            }
            Column {
                Text {
                    objectName: "administratorName"
                    anchors.right: parent.right
                    text: AppState.administratorName
                    color: "#0f172a"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "administratorRole"
                    anchors.right: parent.right
                    text: AppState.roleLabel
                    color: "#64748b"
                    font.pixelSize: 12
                }
            }
            Button {
                id: signOut
                objectName: "signOutButton"
                text: "Sign Out"
                enabled: !AppState.signingOut
                onClicked: AppState.signOut()
                Accessible.name: text
                contentItem: Text {
                    text: signOut.text
                    color: "#b42318"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 36
                    radius: 8
                    color: signOut.down ? "#fee2e2" : signOut.hovered ? "#fef2f2" : "#ffffff"
                    border.color: signOut.visualFocus ? "#6366f1" : "#fecaca"
                    border.width: signOut.visualFocus ? 2 : 1
                }
            }
        }
    }
}

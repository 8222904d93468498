import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design

// The console's frame for a signed-in administrator: who is signed in, and Sign Out.
Rectangle {
    objectName: "consoleRoot"
    color: Theme.window

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: Theme.panel
        border.color: Theme.border

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 16

            Label {
                text: "VeltraTeam"
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Item {
                Layout.fillWidth: true
            }
            Column {
                Label {
                    objectName: "administratorName"
                    anchors.right: parent.right
                    text: AppState.administratorName
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "administratorRole"
                    anchors.right: parent.right
                    text: AppState.roleLabel
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            Button {
                objectName: "signOutButton"
                tone: "dangerOutline"
                iconName: "logout"
                text: "Sign Out"
                busy: AppState.signingOut
                onClicked: AppState.signOut()
            }
        }
    }
}

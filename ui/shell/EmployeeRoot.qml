import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design

// The employee workspace's frame: the signed-in employee and Sign Out; without a session,
// the way back to signing in.
Rectangle {
    objectName: "employeeRoot"
    color: Theme.window

    LoadingIndicator {
        objectName: "employeeLoading"
        anchors.centerIn: parent
        visible: AppState.employeeState === AppState.EmployeeState.Loading
        text: "Loading…"
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        visible: AppState.employeeState === AppState.EmployeeState.SignedIn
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
            Label {
                objectName: "employeeName"
                text: AppState.employeeName
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "employeeSignOut"
                tone: "dangerOutline"
                iconName: "logout"
                text: "Sign Out"
                onClicked: AppState.signOutEmployee()
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: AppState.employeeState === AppState.EmployeeState.SignedOut
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Employee Portal"
            font.pixelSize: Theme.fontSizeDisplay
            font.weight: Font.Bold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Sign in to your workspace"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeLarge
        }
        Button {
            objectName: "employeeSignIn"
            Layout.alignment: Qt.AlignHCenter
            tone: "primary"
            text: "Sign In"
            onClicked: AppState.openAddress("/")
        }
    }
}

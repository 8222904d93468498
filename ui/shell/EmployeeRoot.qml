import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VeltraTeam.Shell

// The employee workspace's frame: the signed-in employee and Sign Out; without a session,
// the way back to signing in.
Rectangle {
    objectName: "employeeRoot"
    color: "#f5f7fb"

    Text {
        objectName: "employeeLoading"
        anchors.centerIn: parent
        visible: AppState.employeeState === AppState.EmployeeState.Loading
        text: "Loading…"
        color: "#64748b"
        font.pixelSize: 15
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        visible: AppState.employeeState === AppState.EmployeeState.SignedIn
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
            Text {
                objectName: "employeeName"
                text: AppState.employeeName
                color: "#0f172a"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "employeeSignOut"
                text: "Sign Out"
                onClicked: AppState.signOutEmployee()
                Accessible.name: text
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: AppState.employeeState === AppState.EmployeeState.SignedOut
        spacing: 12

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Employee Portal"
            color: "#0f172a"
            font.pixelSize: 26
            font.weight: Font.Bold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Sign in to your workspace"
            color: "#475569"
            font.pixelSize: 15
        }
        Button {
            objectName: "employeeSignIn"
            Layout.alignment: Qt.AlignHCenter
            text: "Sign In"
            onClicked: AppState.openAddress("/")
            Accessible.name: text
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design
import VeltraTeam.Workspace

// What the window shows at the employee's address, as the window's state decides: the
// password-reset screen, the own record being read (or why it could not be), the portal's
// sign-in screen, the first-login password or the workspace.
Rectangle {
    id: root
    objectName: "workspaceRoot"
    color: Theme.window

    Loader {
        objectName: "employeeScreen"
        anchors.fill: parent
        sourceComponent: {
            switch (AppState.employeeState) {
            case AppState.EmployeeState.Resetting:
                return resetScreen;
            case AppState.EmployeeState.Loading:
                return loadingScreen;
            case AppState.EmployeeState.MustChangePassword:
                return firstLoginScreen;
            case AppState.EmployeeState.Workspace:
                return workspaceFrame;
            default:
                return portalScreen;
            }
        }
    }

    Component {
        id: resetScreen
        ResetPasswordScreen {
        }
    }
    Component {
        id: portalScreen
        EmployeePortalScreen {
        }
    }
    Component {
        id: firstLoginScreen
        FirstLoginScreen {
        }
    }
    Component {
        id: workspaceFrame
        WorkspaceFrame {
        }
    }
    Component {
        id: loadingScreen
        Item {
            LoadingIndicator {
                objectName: "employeeLoading"
                anchors.centerIn: parent
                visible: AppState.employeeError.length === 0
                text: "Loading…"
            }
            ColumnLayout {
                objectName: "employeeLoadFailed"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 48)
                visible: AppState.employeeError.length > 0
                spacing: 16
                ErrorBox {
                    objectName: "employeeLoadError"
                    Layout.fillWidth: true
                    text: AppState.employeeError
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 12
                    Button {
                        objectName: "employeeRetry"
                        tone: "primary"
                        iconName: "refresh"
                        text: "Try again"
                        onClicked: AppState.retryEmployee()
                    }
                    Button {
                        objectName: "employeeLoadSignOut"
                        tone: "quiet"
                        text: "Sign Out"
                        onClicked: AppState.signOutEmployee()
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design
import VeltraTeam.Workspace

// "Choose your password": the temporary password is replaced before the workspace opens.
PortalFrame {
    id: screen

    readonly property FirstLoginController controller: FirstLoginController {
        appState: AppState
    }

    objectName: "firstLogin"
    title: "Choose your password"
    subtitle: "Your account was set up with a temporary password. Pick your own to continue."

    Component.onCompleted: Qt.callLater(() => currentField.forceActiveFocus()) // qmllint disable type

    PasswordField {
        id: currentField
        objectName: "mc-current"
        Layout.fillWidth: true
        label: "Temporary password"
        placeholderText: "The one you were given"
        text: screen.controller.current
        onTextEdited: screen.controller.current = text
        onAccepted: screen.controller.submit()
    }
    PasswordField {
        objectName: "mc-new"
        Layout.fillWidth: true
        label: "New password"
        placeholderText: "At least 12 characters"
        text: screen.controller.fresh
        onTextEdited: screen.controller.fresh = text
        onAccepted: screen.controller.submit()
    }
    PasswordField {
        objectName: "mc-confirm"
        Layout.fillWidth: true
        label: "Confirm new password"
        placeholderText: "Repeat your new password"
        text: screen.controller.confirm
        onTextEdited: screen.controller.confirm = text
        onAccepted: screen.controller.submit()
    }

    NoticeBanner {
        objectName: "mc-error"
        Layout.fillWidth: true
        tone: "error"
        text: screen.controller.error
        dismissible: false
        autoDismiss: false
    }

    Button {
        objectName: "mc-submit"
        Layout.fillWidth: true
        tone: "primary"
        text: "Set password & continue"
        busy: screen.controller.busy
        busyText: "Saving…"
        onClicked: screen.controller.submit()
    }
    AuthLink {
        objectName: "mc-sign-out"
        Layout.alignment: Qt.AlignHCenter
        text: "Sign out"
        onClicked: AppState.signOutEmployee()
    }
}

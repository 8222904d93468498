import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design
import VeltraTeam.Workspace

// "Set a new password": completes a reset from an e-mailed link (the address's `reset` key).
PortalFrame {
    id: screen

    readonly property ResetPasswordController controller: ResetPasswordController {
        appState: AppState
    }

    objectName: "resetPassword"
    title: "Set a new password"

    Component.onCompleted: Qt.callLater(() => newField.forceActiveFocus()) // qmllint disable type

    PasswordField {
        id: newField
        objectName: "rp-new"
        visible: !screen.controller.done
        Layout.fillWidth: true
        label: "New password"
        placeholderText: "At least 12 characters"
        text: screen.controller.fresh
        onTextEdited: screen.controller.fresh = text
        onAccepted: screen.controller.submit()
    }
    PasswordField {
        objectName: "rp-confirm"
        visible: !screen.controller.done
        Layout.fillWidth: true
        label: "Confirm new password"
        placeholderText: "Re-enter it"
        text: screen.controller.confirm
        onTextEdited: screen.controller.confirm = text
        onAccepted: screen.controller.submit()
    }
    NoticeBanner {
        objectName: "rp-error"
        Layout.fillWidth: true
        tone: "error"
        text: screen.controller.error
        dismissible: false
        autoDismiss: false
    }
    Button {
        objectName: "rp-submit"
        visible: !screen.controller.done
        Layout.fillWidth: true
        tone: "primary"
        text: "Set new password"
        busy: screen.controller.busy
        busyText: "Saving…"
        onClicked: screen.controller.submit()
    }
    AuthLink {
        objectName: "rp-back"
        visible: !screen.controller.done
        Layout.alignment: Qt.AlignHCenter
        backArrow: true
        text: "Back to sign in"
        onClicked: screen.controller.leave()
    }

    NoticeBanner {
        objectName: "rp-done"
        Layout.fillWidth: true
        tone: "success"
        text: screen.controller.done ? "Your password has been reset. You can now sign in with your new password." : ""
        dismissible: false
        autoDismiss: false
    }
    Button {
        id: goButton
        objectName: "rp-go"
        visible: screen.controller.done
        Layout.fillWidth: true
        tone: "primary"
        text: "Go to sign in"
        onClicked: screen.controller.leave()
        onVisibleChanged: if (visible)
            forceActiveFocus()
    }
}

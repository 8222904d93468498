import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design
import VeltraTeam.Workspace

// "Employee Portal": the employee's sign-in, the reset-link request and self-registration.
// The fields and the calls live in the PortalController; Enter in any field submits.
PortalFrame {
    id: screen

    readonly property PortalController controller: PortalController {
        appState: AppState
    }
    readonly property bool registering: controller.mode === PortalController.Register
    readonly property bool requesting: controller.mode === PortalController.ResetRequest

    objectName: "employeePortal"
    title: "Employee Portal"
    subtitle: controller.subtitle

    function focusFirst() {
        (registering ? nameField : emailField).forceActiveFocus();
    }
    Component.onCompleted: Qt.callLater(focusFirst) // qmllint disable type
    Connections {
        target: screen.controller
        function onModeChanged() {
            Qt.callLater(screen.focusFirst); // qmllint disable type
        }
    }

    TextField {
        id: nameField
        objectName: "ep-name"
        visible: screen.registering
        Layout.fillWidth: true
        label: "Full name"
        placeholderText: "Jane Doe"
        text: screen.controller.name
        onTextEdited: screen.controller.name = text
        onAccepted: screen.controller.submit()
    }
    TextField {
        id: emailField
        objectName: "ep-email"
        Layout.fillWidth: true
        label: "Email"
        placeholderText: "jane.doe@company.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        text: screen.controller.email
        onTextEdited: screen.controller.email = text
        onAccepted: screen.controller.submit()
    }
    PasswordField {
        objectName: "ep-password"
        visible: !screen.requesting
        Layout.fillWidth: true
        label: "Password"
        placeholderText: screen.registering ? "At least 12 characters" : "••••••••••••"
        text: screen.controller.password
        onTextEdited: screen.controller.password = text
        onAccepted: screen.controller.submit()
    }
    ColumnLayout {
        visible: screen.registering
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: "ep-vm"
            Layout.fillWidth: true
            label: "Workstation code"
            placeholderText: "e.g. VM-0042"
            text: screen.controller.vmCode
            onTextEdited: screen.controller.vmCode = text
            onAccepted: screen.controller.submit()
            input.Accessible.description: vmHint.text
        }
        Label {
            id: vmHint
            objectName: "ep-vm-hint"
            Layout.fillWidth: true
            text: "The code your administrator gave you for your machine."
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.WordWrap
        }
    }
    TextField {
        objectName: "ep-job"
        visible: screen.registering
        Layout.fillWidth: true
        label: "Job title (optional)"
        placeholderText: "Frontend Engineer"
        text: screen.controller.jobTitle
        onTextEdited: screen.controller.jobTitle = text
        onAccepted: screen.controller.submit()
    }

    AuthLink {
        objectName: "ep-forgot"
        visible: screen.controller.mode === PortalController.SignIn
        text: "Forgot your password?"
        onClicked: screen.controller.mode = PortalController.ResetRequest
    }

    NoticeBanner {
        objectName: "ep-info"
        Layout.fillWidth: true
        tone: "info"
        text: screen.controller.info
        dismissible: false
        autoDismiss: false
    }
    NoticeBanner {
        objectName: "ep-error"
        Layout.fillWidth: true
        tone: "error"
        text: screen.controller.error
        dismissible: false
        autoDismiss: false
    }

    Button {
        objectName: "ep-submit"
        Layout.fillWidth: true
        tone: "primary"
        text: screen.controller.submitLabel
        busy: screen.controller.busy
        busyText: "Please wait…"
        onClicked: screen.controller.submit()
    }

    Row {
        objectName: "ep-switch"
        Layout.alignment: Qt.AlignHCenter
        spacing: 2
        Label {
            objectName: "ep-switch-text"
            anchors.verticalCenter: parent.verticalCenter
            text: screen.controller.mode === PortalController.SignIn ? "New here? " : screen.registering ? "Already have an account? " : "Remembered it? "
            color: Theme.textMuted
        }
        AuthLink {
            objectName: "ep-switch-link"
            anchors.verticalCenter: parent.verticalCenter
            text: screen.controller.mode === PortalController.SignIn ? "Register" : "Sign in"
            onClicked: screen.controller.mode = screen.controller.mode === PortalController.SignIn ? PortalController.Register : PortalController.SignIn
        }
    }
}

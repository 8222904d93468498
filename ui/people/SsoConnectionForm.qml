import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.People

// The form of one single-sign-on connection ("New connection" / "Edit connection"), fields in
// the order the dialog shows them. Each field starts from the controller and writes back as
// it is edited; the client secret starts empty (editing: blank keeps the stored one).
ColumnLayout {
    id: root

    required property SsoController controller

    objectName: "ssoForm"
    spacing: 12

    Label {
        objectName: "ssoFormTitle"
        Layout.fillWidth: true
        text: root.controller.formTitle
        font.weight: Font.DemiBold
    }

    SelectField {
        objectName: "ssoOrganization"
        Layout.fillWidth: true
        label: "Organisation"
        model: root.controller.organizationChoices
        textRole: "text"
        valueRole: "value"
        // Follows the value once the entries are there.
        currentIndex: count > 0 ? Math.max(0, indexOfValue(root.controller.organizationId)) : -1
        onActivated: root.controller.organizationId = currentValue
    }
    TextField {
        objectName: "ssoDisplayName"
        Layout.fillWidth: true
        label: "Display name (shown on the login page)"
        placeholderText: "Acme Entra ID"
        Component.onCompleted: text = root.controller.displayName
        onTextEdited: root.controller.displayName = text
    }
    TextField {
        objectName: "ssoAuthority"
        Layout.fillWidth: true
        label: "Authority (issuer URL)"
        placeholderText: "https://login.microsoftonline.com/<tenant-id>/v2.0"
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        Component.onCompleted: text = root.controller.authority
        onTextEdited: root.controller.authority = text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        TextField {
            objectName: "ssoClientId"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: "Client ID"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            Component.onCompleted: text = root.controller.clientId
            onTextEdited: root.controller.clientId = text
        }
        PasswordField {
            objectName: "ssoClientSecret"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: root.controller.secretLabel
            placeholderText: root.controller.secretPlaceholder
            // Starts empty: a stored secret is never shown.
            onTextEdited: root.controller.clientSecret = text
        }
    }
    TextField {
        objectName: "ssoDomains"
        Layout.fillWidth: true
        label: "Allowed email domains (comma-separated, optional)"
        placeholderText: "acme.com, acme.co.uk"
        inputMethodHints: Qt.ImhNoAutoUppercase
        Component.onCompleted: text = root.controller.allowedEmailDomains
        onTextEdited: root.controller.allowedEmailDomains = text
    }
    SelectField {
        objectName: "ssoDefaultRole"
        Layout.fillWidth: true
        label: "Default role for new users (JIT)"
        model: root.controller.roleChoices
        textRole: "text"
        valueRole: "value"
        // Follows the value once the entries are there.
        currentIndex: count > 0 ? Math.max(0, indexOfValue(root.controller.defaultRole)) : -1
        onActivated: root.controller.defaultRole = currentValue
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 20
        CheckBox {
            objectName: "ssoJitBox"
            text: "Auto-create users (JIT)"
            checked: root.controller.jitProvisioningEnabled
            onToggled: root.controller.jitProvisioningEnabled = checked
        }
        CheckBox {
            objectName: "ssoEnabledBox"
            text: "Enabled"
            checked: root.controller.connectionEnabled
            onToggled: root.controller.connectionEnabled = checked
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "ssoCancel"
            text: "Cancel"
            enabled: !root.controller.saving
            onClicked: root.controller.cancelForm()
        }
        Button {
            objectName: "ssoSave"
            tone: "primary"
            text: "Save"
            busy: root.controller.saving
            busyText: "Saving…"
            onClicked: root.controller.save()
        }
    }
}

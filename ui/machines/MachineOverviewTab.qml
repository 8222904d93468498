import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines

// The drawer's overview: agent setup with the enrolment token, the workstation's
// specifications, its security, and for a Super Administrator the uninstall password and the
// danger zone.
ColumnLayout {
    id: root

    required property MachineDetailController controller
    readonly property var entry: controller.entry

    spacing: 22

    DrawerSection {
        Layout.fillWidth: true
        title: "AGENT SETUP"
        actions: [
            Button {
                objectName: "generateTokenButton"
                compact: true
                tone: "primary"
                iconName: "key"
                text: "Generate enrollment token"
                busy: root.controller.tokenBusy
                busyText: "Generating…"
                onClicked: root.controller.generateToken()
            }
        ]

        Rectangle {
            objectName: "enrolledNote"
            Layout.fillWidth: true
            visible: root.controller.enrolled && root.controller.token.length === 0
            implicitHeight: enrolledText.implicitHeight + 20
            radius: Theme.radiusMd
            color: Theme.warning.soft
            border.width: 1
            border.color: Theme.warning.border
            Label {
                id: enrolledText
                anchors.fill: parent
                anchors.margins: 10
                text: "This VM already has an agent installed. Generating a token does not disturb it — its key is only replaced when a machine actually redeems the token during setup."
                color: Theme.warning.text
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            objectName: "tokenBox"
            Layout.fillWidth: true
            visible: root.controller.token.length > 0
            implicitHeight: tokenColumn.implicitHeight + 24
            radius: Theme.radiusMd
            color: Theme.success.soft
            border.width: 1
            border.color: Theme.success.border
            ColumnLayout {
                id: tokenColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Label {
                    objectName: "tokenHeading"
                    Layout.fillWidth: true
                    text: root.controller.tokenHeading
                    color: Theme.success.text
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: "Paste these into the VeltraTeam installer's \"Enrollment Details\" step on the employee's machine. The token is single-use and short-lived: run setup while it is still valid, and generate a fresh one if it lapses. Nothing is invalidated by generating another."
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
                DetailRow {
                    objectName: "tokenVmIdRow"
                    Layout.fillWidth: true
                    label: "Virtual Machine ID"
                    value: root.controller.vmId
                    mono: true
                    copyable: true
                }
                DetailRow {
                    objectName: "tokenRow"
                    Layout.fillWidth: true
                    label: "Enrollment Token"
                    value: root.controller.token
                    mono: true
                    copyable: true
                }
                DetailRow {
                    objectName: "tokenAddressRow"
                    Layout.fillWidth: true
                    label: "API Address"
                    value: root.controller.apiAddress
                    mono: true
                    copyable: true
                }
            }
        }

        ErrorBox {
            objectName: "tokenError"
            text: root.controller.tokenError
        }
    }

    DrawerSection {
        Layout.fillWidth: true
        title: "VM SPECIFICATIONS"
        DetailRow { Layout.fillWidth: true; label: "VM Name"; value: root.entry.vm ?? "" }
        DetailRow { Layout.fillWidth: true; label: "VM ID"; value: root.entry.vmId ?? "" }
        DetailRow { Layout.fillWidth: true; label: "Tailscale IP"; value: root.entry.ip ?? ""; mono: true }
        DetailRow { Layout.fillWidth: true; label: "Operating System"; value: root.entry.os ?? "" }
        DetailRow { Layout.fillWidth: true; label: "Agent Version"; value: root.entry.agent ?? "" }
        DetailRow { Layout.fillWidth: true; label: "Department"; value: root.entry.dept ?? "" }
        DetailRow { Layout.fillWidth: true; label: "Last Heartbeat"; value: root.entry.hb ?? "" }
        DetailRow { Layout.fillWidth: true; label: "Last Seen"; value: root.entry.lastSeen ?? "" }
    }

    DrawerSection {
        Layout.fillWidth: true
        title: "SECURITY"
        DetailRow { Layout.fillWidth: true; label: "Connection Encryption"; value: "TLS"; iconName: "check_circle" }
        DetailRow { Layout.fillWidth: true; label: "Private Network"; value: "Tailscale VPN"; iconName: "check_circle" }
        DetailRow { Layout.fillWidth: true; label: "Stream Type"; value: "View · audio/control on consent"; iconName: "check_circle" }
        DetailRow {
            objectName: "agentAuthenticationRow"
            Layout.fillWidth: true
            label: "Agent Authentication"
            value: root.controller.connected ? "Verified" : "Unavailable"
            iconName: root.controller.connected ? "check_circle" : "cancel"
            iconTone: root.controller.connected ? "success" : "danger"
        }
    }

    DrawerSection {
        objectName: "uninstallPasswordSection"
        Layout.fillWidth: true
        visible: root.controller.superAdministrator
        title: "UNINSTALL PASSWORD"

        Label {
            Layout.fillWidth: true
            text: "Required to uninstall this machine's agent. Only a Super Administrator can see or change it — the employee must ask you for it. The agent picks up a change within a few minutes."
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
        }

        Label {
            objectName: "passwordLoading"
            visible: root.controller.passwordState === MachineDetailController.NotRead
                     || root.controller.passwordState === MachineDetailController.Loading
            text: "Loading…"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }

        // A failed read: the error and a retry; never "Not set", never "Clear".
        RowLayout {
            objectName: "passwordFailure"
            Layout.fillWidth: true
            visible: root.controller.passwordState === MachineDetailController.Failed
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "passwordErrorText"
                    Layout.fillWidth: true
                    text: "Could not load the uninstall password."
                    color: Theme.danger.text
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "passwordErrorDetail"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.controller.passwordError
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeCaption
                    wrapMode: Text.Wrap
                }
            }
            Button {
                objectName: "passwordRetryButton"
                compact: true
                iconName: "refresh"
                text: "Retry"
                onClicked: root.controller.retryPassword()
            }
        }

        // The value, when read and not being edited.
        RowLayout {
            objectName: "passwordView"
            Layout.fillWidth: true
            visible: root.controller.passwordState === MachineDetailController.Loaded
                     && !root.controller.editingPassword
            spacing: 8
            Label {
                objectName: "passwordValue"
                Layout.fillWidth: true
                text: !root.controller.hasPassword ? "Not set — no password required to uninstall"
                      : root.controller.passwordRevealed ? root.controller.password
                      : root.controller.passwordBullets
                color: root.controller.hasPassword ? Theme.text : Theme.textMuted
                font.family: root.controller.hasPassword ? Theme.monoFontFamily : Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.WrapAnywhere
            }
            HintArea {
                visible: root.controller.hasPassword
                hint: root.controller.passwordRevealed ? "Hide" : "Reveal"
                ToggleSwitch {
                    objectName: "revealSwitch"
                    accessibleName: root.controller.passwordRevealed ? "Hide" : "Reveal"
                    checked: root.controller.passwordRevealed
                    onToggled: root.controller.passwordRevealed = checked
                }
            }
            Button {
                objectName: "passwordCopyButton"
                visible: root.controller.hasPassword
                compact: true
                tone: "ghost"
                iconName: "content_copy"
                text: "Copy"
                onClicked: root.controller.copyPassword()
            }
            Button {
                objectName: "passwordEditButton"
                compact: true
                text: root.controller.hasPassword ? "Change" : "Set"
                onClicked: root.controller.editPassword()
            }
        }

        ColumnLayout {
            objectName: "passwordEditor"
            Layout.fillWidth: true
            visible: root.controller.editingPassword
            spacing: 8
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                placeholderText: "At least 6 characters"
                accessibleName: "Uninstall password"
                text: root.controller.passwordEdit
                onTextEdited: root.controller.passwordEdit = text
                onAccepted: root.controller.savePassword()
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "passwordSaveButton"
                    compact: true
                    tone: "primary"
                    text: "Save"
                    busy: root.controller.savingPassword
                    busyText: "Saving…"
                    enabled: root.controller.canSavePassword
                    onClicked: root.controller.savePassword()
                }
                Button {
                    objectName: "passwordCancelButton"
                    compact: true
                    text: "Cancel"
                    enabled: !root.controller.savingPassword
                    onClicked: root.controller.cancelPasswordEdit()
                }
                Button {
                    objectName: "passwordClearButton"
                    visible: root.controller.hasPassword
                    compact: true
                    tone: "dangerOutline"
                    text: "Clear"
                    enabled: !root.controller.savingPassword
                    onClicked: root.controller.clearPassword()
                }
            }
            ErrorBox {
                objectName: "passwordSaveError"
                text: root.controller.passwordSaveError
            }
        }
    }

    DrawerSection {
        objectName: "dangerZone"
        Layout.fillWidth: true
        visible: root.controller.superAdministrator
        title: "DANGER ZONE"

        ErrorBox {
            objectName: "actionError"
            text: root.controller.actionError
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: dangerColumn.implicitHeight + 24
            radius: Theme.radiusMd
            color: Theme.danger.soft
            border.width: 1
            border.color: Theme.danger.border
            ColumnLayout {
                id: dangerColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Label {
                    text: "Delete this machine"
                    color: Theme.danger.text
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: "Permanently removes " + (root.entry.vm ?? "") + " and its monitoring data (sessions, recordings, activity, policies). The audit trail is kept. This cannot be undone. Any employee must be reassigned or removed first."
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "deleteMachineButton"
                    visible: !root.controller.confirmingDelete
                    compact: true
                    tone: "danger"
                    iconName: "delete"
                    text: "Delete machine"
                    onClicked: root.controller.askDelete()
                }
                RowLayout {
                    objectName: "deleteQuestion"
                    visible: root.controller.confirmingDelete
                    spacing: 8
                    Label {
                        text: "Are you sure?"
                        color: Theme.danger.text
                        font.weight: Font.DemiBold
                    }
                    Button {
                        objectName: "confirmDeleteButton"
                        compact: true
                        tone: "danger"
                        text: "Yes, delete permanently"
                        busy: root.controller.deleting
                        busyText: "Deleting…"
                        onClicked: root.controller.confirmDelete()
                    }
                    Button {
                        objectName: "cancelDeleteButton"
                        compact: true
                        text: "Cancel"
                        enabled: !root.controller.deleting
                        onClicked: root.controller.cancelDelete()
                    }
                }
            }
        }
    }
}

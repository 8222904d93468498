import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// "Reset Password" of one administrator: a new temporary password typed twice (shown as
// typed), then the confirmation. Enter in a field submits.
DialogFrame {
    id: root

    // The administrator: a row of the page's table.
    property var administrator: ({})
    readonly property alias form: form

    objectName: "resetPasswordDialog"
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 22
    closePolicy: form.saving ? T.Popup.NoAutoClose
                             : T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onAboutToShow: form.reset()
    onOpened: newField.forceActiveFocus(Qt.TabFocusReason)

    ResetPasswordForm {
        id: form
        administratorId: root.administrator.id ?? "" // qmllint disable type
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: "Reset Password"

        AdminDialogHeader {
            Layout.fillWidth: true
            title: "Reset Password"
            subtitle: (root.administrator.displayName ?? "") + " · " + (root.administrator.email ?? "") // qmllint disable type
            iconName: "lock_reset"
            closeEnabled: !form.saving
            onCloseRequested: root.close()
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !form.done
            spacing: 14

            TextField {
                id: newField
                objectName: "resetNew"
                Layout.fillWidth: true
                label: "NEW PASSWORD"
                placeholderText: "Min 8 characters"
                text: form.password
                errorText: form.passwordError
                enabled: !form.saving
                onTextEdited: form.password = text
                onAccepted: form.submit()
            }
            TextField {
                objectName: "resetConfirm"
                Layout.fillWidth: true
                label: "CONFIRM PASSWORD"
                text: form.confirmation
                errorText: form.confirmationError
                enabled: !form.saving
                onTextEdited: form.confirmation = text
                onAccepted: form.submit()
            }
            ErrorBox {
                objectName: "resetError"
                Layout.fillWidth: true
                text: form.errorText
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "resetCancel"
                    text: "Cancel"
                    enabled: !form.saving
                    onClicked: root.close()
                }
                Button {
                    objectName: "resetSubmit"
                    tone: "primary"
                    text: "Reset Password"
                    busy: form.saving
                    busyText: "Saving…"
                    onClicked: form.submit()
                }
            }
        }

        ColumnLayout {
            objectName: "resetDone"
            Layout.fillWidth: true
            visible: form.done
            spacing: 10

            RowLayout {
                spacing: 10
                Icon {
                    name: "check_circle"
                    size: 22
                    color: Theme.success.text
                }
                Label {
                    objectName: "resetDoneTitle"
                    text: "Password reset successfully"
                    font.weight: Font.DemiBold
                    color: Theme.success.text
                }
            }
            Label {
                Layout.fillWidth: true
                text: "They'll be required to change it on next login."
                color: Theme.textMuted
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            Button {
                id: closeButton
                objectName: "resetClose"
                Layout.alignment: Qt.AlignRight
                text: "Close"
                onClicked: root.close()
            }
        }
    }

    Connections {
        target: form
        function onStateChanged() {
            if (form.done)
                closeButton.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
}

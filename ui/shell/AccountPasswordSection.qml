import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Shell

// "Change Password": the form with its requirements and messages, then the confirmation once
// the change went through.
ColumnLayout {
    id: root

    required property AccountController account

    objectName: "passwordSection"
    spacing: 14

    // Done: the change went through.
    ColumnLayout {
        objectName: "passwordUpdated"
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        visible: root.account.passwordUpdated
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 52
            implicitHeight: 52
            radius: 26
            color: Theme.success.soft

            Icon {
                anchors.centerIn: parent
                name: "check_circle"
                size: 30
                color: Theme.success.text
            }
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Password Updated!"
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Your password has been changed successfully. All other sessions have been terminated."
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: Theme.textMuted
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !root.account.passwordUpdated
        spacing: 14

        AccountSectionHeading { text: "UPDATE PASSWORD" }
        PasswordField {
            objectName: "currentPasswordField"
            Layout.fillWidth: true
            focus: true
            label: "CURRENT PASSWORD"
            placeholderText: "Enter current password"
            text: root.account.currentPassword
            errorText: root.account.currentPasswordError
            onTextEdited: root.account.currentPassword = text
            onAccepted: root.account.submitPassword()
        }
        PasswordField {
            objectName: "newPasswordField"
            Layout.fillWidth: true
            label: "NEW PASSWORD"
            placeholderText: "Min 8 characters"
            text: root.account.newPassword
            errorText: root.account.newPasswordError
            onTextEdited: root.account.newPassword = text
            onAccepted: root.account.submitPassword()
        }
        PasswordField {
            objectName: "confirmPasswordField"
            Layout.fillWidth: true
            label: "CONFIRM PASSWORD"
            placeholderText: "Repeat new password"
            text: root.account.confirmPassword
            errorText: root.account.confirmPasswordError
            onTextEdited: root.account.confirmPassword = text
            onAccepted: root.account.submitPassword()
        }

        Rectangle {
            objectName: "passwordRequirements"
            Layout.fillWidth: true
            implicitHeight: requirements.implicitHeight + 24
            radius: Theme.radiusMd
            color: Theme.primary.soft
            border.width: 1
            border.color: Theme.primary.border

            ColumnLayout {
                id: requirements
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 6

                Label {
                    text: "PASSWORD REQUIREMENTS"
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: Theme.primary.text
                }
                Repeater {
                    model: root.account.passwordRequirements
                    delegate: Row {
                        id: requirement
                        required property string modelData
                        spacing: 8
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "check"
                            size: 14
                            color: Theme.primary.text
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: requirement.modelData
                            font.pixelSize: Theme.fontSizeSmall
                            color: Theme.dark ? Theme.text : Theme.textMuted
                        }
                    }
                }
            }
        }

        NoticeBanner {
            objectName: "passwordErrorBox"
            Layout.fillWidth: true
            tone: "error"
            text: root.account.passwordError
            dismissible: false
            autoDismiss: false
        }

        Button {
            objectName: "updatePasswordButton"
            Layout.fillWidth: true
            tone: "primary"
            iconName: "lock_reset"
            text: "Update Password"
            busyText: "Updating…"
            busy: root.account.passwordBusy
            onClicked: root.account.submitPassword()
        }
    }
}

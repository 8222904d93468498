import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// An employee account's drawer: 480 px from the right edge over the dimmed page. Its head
// (avatar, name, e-mail, the chips), the "ACCOUNT" section with what the account's status
// offers, and below a divider the note on the workstation's guard controls. The close button,
// a click on the dimmed page or Escape closes it, and it closes by itself when its account
// leaves the list; closing forgets a generated password, the notice and the error.
//
//     AccountDrawer { id: drawer; accounts: controller }
//     … drawer.accountId = row.id; drawer.open()
T.Popup {
    id: root

    property EmployeeAccountsController accounts
    property alias accountId: actions.accountId
    readonly property alias actions: actions
    readonly property alias confirmDialog: confirmDialog
    readonly property var account: actions.account

    // The confirmation on offer: "approve", "reject" or "disable".
    property string _confirming

    function _ask(action) {
        root._confirming = action
        confirmDialog.open()
    }

    objectName: "accountDrawer"
    parent: T.Overlay.overlay
    x: parent ? parent.width - width : 0
    y: 0
    width: Math.min(480, parent ? parent.width : 480)
    height: parent ? parent.height : 600
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    T.Overlay.modal: Rectangle {
        color: Theme.backdrop
    }

    enter: Transition {
        NumberAnimation { property: "x"; from: root.parent ? root.parent.width : 0; to: root.parent ? root.parent.width - root.width : 0; duration: Theme.reducedMotion ? 0 : Theme.durationNormal; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reducedMotion ? 0 : Theme.durationFast }
    }

    // The slide-in sets x; the right edge holds again once it is in.
    onOpened: x = Qt.binding(() => parent ? parent.width - width : 0)
    onClosed: {
        opacity = 1
        actions.forget()
    }

    EmployeeAccountDrawer {
        id: actions
        accounts: root.accounts
        onPresentChanged: {
            if (!present && root.visible)
                root.close()
        }
        onConfirmDone: confirmDialog.succeed()
        onConfirmFailed: message => confirmDialog.fail(message)
    }

    background: Rectangle {
        color: Theme.panel
        border.width: 1
        border.color: Theme.border
    }

    contentItem: Flickable {
        id: scroller
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {}

        Accessible.role: Accessible.Dialog
        Accessible.name: root.account.displayName ?? "" // qmllint disable type

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 16

            // Head: who, and the chips.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Avatar {
                    name: root.account.displayName ?? "" // qmllint disable type
                    source: root.account.avatarUrl ?? "" // qmllint disable type
                    size: 44
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "drawerName"
                        Layout.fillWidth: true
                        text: root.account.displayName ?? "" // qmllint disable type
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "drawerEmail"
                        Layout.fillWidth: true
                        text: root.account.email ?? "" // qmllint disable type
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
                IconButton {
                    objectName: "drawerClose"
                    Layout.alignment: Qt.AlignTop
                    iconName: "close"
                    label: "Close"
                    onClicked: root.close()
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8

                StatusBadge {
                    objectName: "drawerStatus"
                    tone: root.account.statusTone ?? "neutral" // qmllint disable type
                    text: root.account.statusLabel ?? "" // qmllint disable type
                }
                Rectangle {
                    objectName: "drawerMustChange"
                    visible: root.account.mustChangePassword === true // qmllint disable type
                    implicitWidth: mustChange.implicitWidth + 18
                    implicitHeight: 24
                    radius: 12
                    color: Theme.warning.soft
                    border.width: 1
                    border.color: Theme.warning.border

                    Row {
                        id: mustChange
                        anchors.centerIn: parent
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "vpn_key"
                            size: 14
                            color: Theme.warning.text
                        }
                        Label {
                            objectName: "drawerMustChangeText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Must change password"
                            color: Theme.warning.text
                            font.pixelSize: Theme.fontSizeSmall
                            font.weight: Font.Medium
                        }
                    }
                }
                Rectangle {
                    implicitWidth: machine.implicitWidth + 18
                    implicitHeight: 24
                    radius: 12
                    color: Theme.sunken
                    border.width: 1
                    border.color: Theme.border

                    Label {
                        id: machine
                        objectName: "drawerMachine"
                        anchors.centerIn: parent
                        text: root.account.machineLabel ?? "" // qmllint disable type
                        font.family: Theme.monoFontFamily
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }

            FieldCaption {
                objectName: "accountSection"
                text: "ACCOUNT"
            }

            TemporaryPasswordPanel {
                objectName: "drawerPassword"
                Layout.fillWidth: true
                visible: actions.temporaryPassword.length > 0
                name: root.account.displayName ?? "" // qmllint disable type
                password: actions.temporaryPassword
                onCopyRequested: actions.copyPassword()
                onDoneClicked: actions.dismissPassword()
            }

            ColumnLayout {
                objectName: "accountButtons"
                Layout.fillWidth: true
                visible: actions.temporaryPassword.length === 0
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    visible: actions.buttons.approve || actions.buttons.reject // qmllint disable type
                    spacing: 10
                    Button {
                        objectName: "approveButton"
                        Layout.fillWidth: true
                        visible: actions.buttons.approve // qmllint disable type
                        tone: "success"
                        filled: true
                        iconName: "check_circle"
                        text: "Approve"
                        enabled: !actions.busy
                        onClicked: root._ask("approve")
                    }
                    Button {
                        objectName: "rejectButton"
                        Layout.fillWidth: true
                        visible: actions.buttons.reject // qmllint disable type
                        tone: "danger"
                        iconName: "block"
                        text: "Reject"
                        enabled: !actions.busy
                        onClicked: root._ask("reject")
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: actions.buttons.generatePassword || actions.buttons.emailResetLink // qmllint disable type
                    spacing: 10
                    Button {
                        objectName: "generatePasswordButton"
                        Layout.fillWidth: true
                        visible: actions.buttons.generatePassword // qmllint disable type
                        tone: "accent"
                        filled: true
                        iconName: "vpn_key"
                        text: "Generate password"
                        busy: actions.running === "generate"
                        busyText: "…"
                        enabled: !actions.busy
                        onClicked: actions.generatePassword()
                    }
                    Button {
                        objectName: "emailResetButton"
                        Layout.fillWidth: true
                        visible: actions.buttons.emailResetLink // qmllint disable type
                        tone: "primary"
                        iconName: "mail"
                        text: "Email reset link"
                        busy: actions.running === "reset"
                        busyText: "…"
                        enabled: !actions.busy
                        onClicked: actions.emailResetLink()
                    }
                }

                Button {
                    objectName: "disableButton"
                    Layout.fillWidth: true
                    visible: actions.buttons.disable // qmllint disable type
                    tone: "dangerOutline"
                    iconName: "person_off"
                    text: "Disable account"
                    enabled: !actions.busy
                    onClicked: root._ask("disable")
                }

                Label {
                    objectName: "disabledText"
                    Layout.fillWidth: true
                    visible: actions.buttons.disabledText // qmllint disable type
                    text: actions.disabledText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }

            Label {
                objectName: "drawerNotice"
                Layout.fillWidth: true
                visible: text.length > 0
                text: actions.notice
                color: Theme.success.text
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                Accessible.role: Accessible.AlertMessage
            }
            Label {
                objectName: "drawerError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: actions.errorText
                color: Theme.danger.text
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                Accessible.role: Accessible.AlertMessage
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 1
                color: Theme.border
            }

            // The workstation's guard controls are set with its policies.
            Label {
                objectName: "guardNote"
                Layout.fillWidth: true
                text: "This workstation's GitHub Guard controls are set under Policies."
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }
    }

    ActionConfirmDialog {
        id: confirmDialog
        objectName: "accountConfirmDialog"
        readonly property var _confirmation: {
            root.account // read again when the account changes (its name is in the texts)
            return root._confirming.length > 0 ? actions.confirmation(root._confirming) : ({})
        }
        title: _confirmation.title ?? "" // qmllint disable type
        subject: _confirmation.subject ?? "" // qmllint disable type
        text: _confirmation.text ?? "" // qmllint disable type
        confirmText: _confirmation.confirmText ?? "" // qmllint disable type
        busyText: _confirmation.busyText ?? "" // qmllint disable type
        tone: _confirmation.tone ?? "primary" // qmllint disable type
        onConfirmed: actions.confirm(root._confirming)
        onDone: close()
    }
}

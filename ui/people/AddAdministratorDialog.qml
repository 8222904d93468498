import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// "Add Administrator": the form, then the confirmation. Every check is made at once and shown
// under its field; Enter in a field submits. A placement that failed after creating the
// account is said on the confirmation.
DialogFrame {
    id: root

    readonly property alias form: form

    // An administrator was created; the page reloads its list.
    signal changed()

    function _indexOf(entries, value) {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].value === value)
                return i
        }
        return 0
    }

    objectName: "addAdministratorDialog"
    width: Math.min(580, (parent ? parent.width : 580) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    height: Math.min(implicitHeight, (parent ? parent.height : 900) - 48)
    padding: 22
    closePolicy: form.saving ? T.Popup.NoAutoClose
                             : T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onAboutToShow: form.reset()
    onOpened: nameField.forceActiveFocus(Qt.TabFocusReason)

    AddAdministratorForm {
        id: form
        onCreated: root.changed()
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: "Add Administrator"

        AdminDialogHeader {
            Layout.fillWidth: true
            title: "Add Administrator"
            subtitle: form.done ? "" : "Grant portal access to a new admin"
            iconName: "person_add"
            closeEnabled: !form.saving
            onCloseRequested: root.close()
        }

        // The form; it scrolls when the window is short.
        Flickable {
            id: scroller
            objectName: "addForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: fields.implicitHeight
            visible: !form.done
            contentWidth: width
            contentHeight: fields.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: fields
                width: scroller.width
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    TextField {
                        id: nameField
                        objectName: "newName"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        label: "FULL NAME *"
                        placeholderText: "Jane Doe"
                        text: form.name
                        errorText: form.nameError
                        enabled: !form.saving
                        onTextEdited: form.name = text
                        onAccepted: form.submit()
                    }
                    TextField {
                        id: emailField
                        objectName: "newEmail"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        label: "WORK EMAIL *"
                        placeholderText: "jane.doe@company.com"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        text: form.email
                        errorText: form.emailError
                        enabled: !form.saving
                        onTextEdited: form.email = text
                        onAccepted: form.submit()
                    }
                }

                FieldCaption {
                    text: "ROLE *"
                }
                ColumnLayout {
                    objectName: "roleGroup"
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Role"

                    Repeater {
                        model: [
                            { role: "SuperAdministrator", label: "Super Administrator", tone: "accent" },
                            { role: "Administrator", label: "Administrator", tone: "primary" },
                            { role: "ReadOnlyMonitor", label: "Read-Only Monitor", tone: "neutral" }
                        ]
                        delegate: RoleChoice {
                            required property var modelData
                            objectName: "role:" + modelData.role
                            Layout.fillWidth: true
                            text: modelData.label
                            tone: modelData.tone
                            chips: form.roleChips
                            checked: form.role === modelData.role
                            enabled: !form.saving
                            onClicked: form.role = modelData.role
                        }
                    }
                }

                TextField {
                    id: passwordField
                    objectName: "newPassword"
                    Layout.fillWidth: true
                    label: "TEMPORARY PASSWORD *"
                    placeholderText: "Min 8 characters"
                    text: form.password
                    errorText: form.passwordError
                    enabled: !form.saving
                    onTextEdited: form.password = text
                    onAccepted: form.submit()
                }
                Label {
                    objectName: "passwordHint"
                    Layout.fillWidth: true
                    Layout.topMargin: -8
                    text: "The admin will be required to change this on first login."
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }

                SelectField {
                    id: organisation
                    objectName: "newOrganisation"
                    Layout.fillWidth: true
                    label: "ORGANISATION"
                    model: form.organizations
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: root._indexOf(form.organizations, form.shownOrganizationId)
                    enabled: form.organizationEnabled
                    onActivated: form.organizationId = currentValue
                }
                Label {
                    objectName: "organisationHint"
                    Layout.fillWidth: true
                    Layout.topMargin: -8
                    text: form.organizationHint
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }

            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !form.done
            spacing: 14

            ErrorBox {
                objectName: "addError"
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
                    objectName: "addCancel"
                    text: "Cancel"
                    enabled: !form.saving
                    onClicked: root.close()
                }
                Button {
                    objectName: "addSubmit"
                    tone: "primary"
                    text: "Add Administrator"
                    busy: form.saving
                    busyText: "Saving…"
                    onClicked: form.submit()
                }
            }
        }

        // The confirmation.
        ColumnLayout {
            objectName: "addSuccess"
            Layout.fillWidth: true
            visible: form.done
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 56
                implicitHeight: 56
                radius: 28
                color: Theme.success.soft

                Icon {
                    anchors.centerIn: parent
                    name: "check_circle"
                    size: 30
                    color: Theme.success.text
                }
            }
            Label {
                objectName: "addSuccessTitle"
                Layout.alignment: Qt.AlignHCenter
                text: "Administrator Added!"
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
            }
            // "<name> now has <role label> access. They must change their password on first
            // login." with the name and the label in bold, the label in its role's colour.
            Flow {
                objectName: "addSuccessLine"
                Layout.fillWidth: true
                spacing: 4 // a word space: the line wraps between words

                Label {
                    objectName: "createdName"
                    text: form.createdName
                    font.weight: Font.Bold
                }
                Repeater {
                    model: ["now", "has"]
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        color: Theme.textMuted
                    }
                }
                Label {
                    objectName: "createdRole"
                    text: form.createdRoleLabel
                    font.weight: Font.Bold
                    color: Theme.tone(form.createdRoleTone).text
                }
                Repeater {
                    model: "access. They must change their password on first login.".split(" ")
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        color: Theme.textMuted
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: form.placementError.length > 0
                implicitHeight: placement.implicitHeight + 20
                radius: Theme.radiusMd
                color: Theme.warning.soft
                border.width: 1
                border.color: Theme.warning.border

                Label {
                    id: placement
                    objectName: "placementError"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    text: form.placementError
                    color: Theme.warning.text
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    Accessible.role: Accessible.AlertMessage
                }
            }
            Button {
                id: doneButton
                objectName: "addDone"
                Layout.alignment: Qt.AlignRight
                tone: "primary"
                text: "Done"
                onClicked: root.close()
            }
        }
    }

    Connections {
        target: form
        function onCreated() { doneButton.forceActiveFocus(Qt.OtherFocusReason) }
    }
}

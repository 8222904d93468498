import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// "Add employee": name, e-mail, job title and the workstation, then the temporary password the
// service answered, shown once. Enter in a field submits; Escape, the close button or a click
// beside the dialog closes it (not while the account is being created). Closing forgets the
// password.
DialogFrame {
    id: root

    property EmployeeAccountsController accounts
    readonly property alias form: form

    function _indexOf(entries, value) {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].value === value)
                return i
        }
        return 0
    }

    objectName: "addEmployeeDialog"
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    height: Math.min(implicitHeight, (parent ? parent.height : 900) - 48)
    padding: 22
    closePolicy: form.saving ? T.Popup.NoAutoClose
                             : T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onAboutToShow: form.reset()
    onOpened: nameField.forceActiveFocus(Qt.TabFocusReason)
    onClosed: form.reset()

    AddEmployeeForm {
        id: form
        accounts: root.accounts
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: "Add employee"

        AdminDialogHeader {
            Layout.fillWidth: true
            title: "Add employee"
            iconName: "person_add"
            iconTone: "accent"
            closeEnabled: !form.saving
            onCloseRequested: root.close()
        }

        ColumnLayout {
            objectName: "addEmployeeForm"
            Layout.fillWidth: true
            visible: !form.done
            spacing: 14

            TextField {
                id: nameField
                objectName: "employeeName"
                Layout.fillWidth: true
                label: "FULL NAME"
                placeholderText: "Jordan Rivera"
                text: form.name
                enabled: !form.saving
                onTextEdited: form.name = text
                onAccepted: form.submit()
            }
            TextField {
                objectName: "employeeEmail"
                Layout.fillWidth: true
                label: "EMAIL"
                placeholderText: "jordan.rivera@company.com"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: form.email
                enabled: !form.saving
                onTextEdited: form.email = text
                onAccepted: form.submit()
            }
            TextField {
                objectName: "employeeJobTitle"
                Layout.fillWidth: true
                label: "JOB TITLE (optional)"
                placeholderText: "Software Engineer"
                text: form.jobTitle
                enabled: !form.saving
                onTextEdited: form.jobTitle = text
                onAccepted: form.submit()
            }
            SelectField {
                objectName: "employeeMachine"
                Layout.fillWidth: true
                label: "ASSIGNED MACHINE"
                model: root.accounts ? root.accounts.machineChoices : []
                textRole: "text"
                valueRole: "value"
                currentIndex: root._indexOf(root.accounts ? root.accounts.machineChoices : [],
                                            form.machineId)
                enabled: !form.saving
                onActivated: form.machineId = currentValue
            }
            Label {
                objectName: "machineHint"
                Layout.fillWidth: true
                Layout.topMargin: -8
                text: "The employee's activity and their GitHub Guard policy key on this machine."
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }

            ErrorBox {
                objectName: "addEmployeeError"
                Layout.fillWidth: true
                text: form.errorText
            }

            Button {
                objectName: "createEmployee"
                Layout.fillWidth: true
                tone: "primary"
                iconName: "vpn_key"
                text: "Create account & generate password"
                busy: form.saving
                busyText: "Creating…"
                onClicked: form.submit()
            }
            Label {
                objectName: "createExplanation"
                Layout.fillWidth: true
                text: "The account is created active with a one-time temporary password shown next, for you to hand over. The employee changes it on first sign-in."
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }

        TemporaryPasswordPanel {
            id: passwordPanel
            objectName: "addEmployeePassword"
            Layout.fillWidth: true
            visible: form.done
            name: form.createdName
            password: form.temporaryPassword
            onCopyRequested: form.copyPassword()
            onDoneClicked: root.close()
        }
    }

    Connections {
        target: form
        function onCreated() { passwordPanel.doneButton.forceActiveFocus(Qt.OtherFocusReason) }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Machines

// The registration wizard ("Add Virtual Machine") over a RegistrationController: the step
// indicator, the three steps and the success page. While the registration runs nothing closes
// it (Escape, a click beside it, Cancel, Back and the close button all do nothing).
DialogFrame {
    id: root

    required property RegistrationController controller

    readonly property var _steps: ["Employee Info", "VM Configuration", "Review"]

    objectName: "registrationWizard"
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 24
    closePolicy: controller.busy ? T.Popup.NoAutoClose
                                 : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    Connections {
        target: root.controller
        function onIsOpenChanged() {
            if (root.controller.isOpen)
                root.open()
            else
                root.close()
        }
    }
    // Closed from here (Escape, a click beside it): the controller follows.
    onClosed: root.controller.close()

    contentItem: ColumnLayout {
        spacing: 18

        Accessible.role: Accessible.Dialog
        Accessible.name: "Add Virtual Machine"

        // Title.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 38
                implicitHeight: 38
                radius: Theme.radiusMd
                color: Theme.primary.soft
                Icon {
                    anchors.centerIn: parent
                    name: "add_to_queue"
                    size: 20
                    color: Theme.primary.text
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "wizardTitle"
                    Layout.fillWidth: true
                    text: "Add Virtual Machine"
                    font.pixelSize: Theme.fontSizeTitle
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "Register a new employee VM to the network"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            IconButton {
                objectName: "wizardClose"
                Layout.alignment: Qt.AlignTop
                iconName: "close"
                label: "Close"
                enabled: !root.controller.busy
                onClicked: root.controller.close()
            }
        }

        // Step indicator.
        RowLayout {
            objectName: "stepIndicator"
            Layout.fillWidth: true
            visible: !root.controller.done
            spacing: 8
            Repeater {
                model: root._steps
                delegate: RowLayout {
                    id: stepItem
                    required property var modelData
                    required property int index
                    readonly property int number: index + 1
                    readonly property bool past: root.controller.step > number
                    readonly property bool current: root.controller.step === number
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle {
                        implicitWidth: 24
                        implicitHeight: 24
                        radius: 12
                        color: stepItem.past ? Theme.success.solid
                             : stepItem.current ? Theme.primary.solid : Theme.sunken
                        border.width: stepItem.past || stepItem.current ? 0 : 1
                        border.color: Theme.border
                        Icon {
                            objectName: "stepTick"
                            anchors.centerIn: parent
                            visible: stepItem.past
                            name: "check"
                            size: 16
                            color: Theme.success.onSolid
                        }
                        Label {
                            anchors.centerIn: parent
                            visible: !stepItem.past
                            text: stepItem.number
                            color: stepItem.current ? Theme.primary.onSolid : Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.weight: Font.DemiBold
                            elide: Text.ElideNone
                        }
                    }
                    Label {
                        objectName: "stepLabel"
                        Layout.fillWidth: true
                        text: stepItem.modelData
                        color: stepItem.current ? Theme.text : Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: stepItem.current ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }

        // Step 1: the employee.
        ColumnLayout {
            objectName: "wizardStep1"
            Layout.fillWidth: true
            visible: !root.controller.done && root.controller.step === 1
            spacing: 14
            TextField {
                objectName: "employeeField"
                Layout.fillWidth: true
                label: "FULL NAME *"
                placeholderText: "e.g. Jane Smith"
                text: root.controller.employee
                errorText: root.controller.employeeError
                onTextEdited: root.controller.employee = text
                onAccepted: root.controller.next()
            }
            TextField {
                objectName: "emailField"
                Layout.fillWidth: true
                label: "WORK EMAIL *"
                placeholderText: "jane.smith@company.com"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: root.controller.email
                errorText: root.controller.emailError
                onTextEdited: root.controller.email = text
                onAccepted: root.controller.next()
            }
            SelectField {
                objectName: "deptField"
                Layout.fillWidth: true
                label: "DEPARTMENT"
                model: root.controller.departments
                currentIndex: root.controller.departments.indexOf(root.controller.dept) // qmllint disable type
                onActivated: index => root.controller.dept = root.controller.departments[index]
            }
        }

        // Step 2: the machine.
        ColumnLayout {
            objectName: "wizardStep2"
            Layout.fillWidth: true
            visible: !root.controller.done && root.controller.step === 2
            spacing: 14
            TextField {
                objectName: "vmField"
                Layout.fillWidth: true
                label: "VM NAME *"
                placeholderText: root.controller.vmPlaceholder
                text: root.controller.vm
                errorText: root.controller.vmError
                onTextEdited: root.controller.vm = text
                onAccepted: root.controller.next()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                TextField {
                    objectName: "ipField"
                    Layout.fillWidth: true
                    label: "TAILSCALE IP *"
                    placeholderText: "100.64.x.x"
                    text: root.controller.ip
                    errorText: root.controller.ipError
                    onTextEdited: root.controller.ip = text
                    onAccepted: root.controller.next()
                }
                Label {
                    Layout.fillWidth: true
                    text: "Tailscale VPN range: 100.64.0.0/10"
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            SelectField {
                objectName: "osField"
                Layout.fillWidth: true
                label: "OPERATING SYSTEM"
                model: root.controller.operatingSystems
                currentIndex: root.controller.operatingSystems.indexOf(root.controller.os) // qmllint disable type
                onActivated: index => root.controller.os = root.controller.operatingSystems[index]
            }
            TextField {
                objectName: "agentField"
                Layout.fillWidth: true
                label: "AGENT VERSION"
                text: root.controller.agent
                errorText: root.controller.agentError
                onTextEdited: root.controller.agent = text
                onAccepted: root.controller.next()
            }
        }

        // Step 3: review.
        ColumnLayout {
            objectName: "wizardStep3"
            Layout.fillWidth: true
            visible: !root.controller.done && root.controller.step === 3
            spacing: 12
            Label {
                text: "REVIEW & CONFIRM"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: review.implicitHeight + 28
                radius: Theme.radiusMd
                color: Theme.sunken
                border.width: 1
                border.color: Theme.border
                ColumnLayout {
                    id: review
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Avatar {
                            initials: root.controller.initials
                            name: root.controller.employee
                            size: 38
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Label {
                                objectName: "reviewEmployee"
                                Layout.fillWidth: true
                                text: root.controller.employee.trim()
                                font.weight: Font.DemiBold
                            }
                            Label {
                                objectName: "reviewEmail"
                                Layout.fillWidth: true
                                text: root.controller.email.trim()
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                            Label {
                                objectName: "reviewDept"
                                Layout.fillWidth: true
                                text: root.controller.dept
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.border
                    }
                    Repeater {
                        model: [
                            { label: "VM Name", value: root.controller.vm.trim() },
                            { label: "Tailscale IP", value: root.controller.ip.trim() },
                            { label: "Operating System", value: root.controller.os },
                            { label: "Agent Version", value: root.controller.agent.trim() },
                            { label: "Initial Status", value: "Connecting (awaiting agent)" }
                        ]
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 12
                            Label {
                                Layout.preferredWidth: 140
                                text: parent.modelData.label
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                            Label {
                                objectName: "reviewValue"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                text: parent.modelData.value
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: note.implicitHeight + 20
                radius: Theme.radiusMd
                color: Theme.primary.soft
                border.width: 1
                border.color: Theme.primary.border
                Text {
                    id: note
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    // Fixed texts only: nothing typed or received goes through this markup.
                    textFormat: Text.StyledText
                    text: "The VM will appear in <b>Connecting</b> status until the VeltraTeam agent establishes a secure Tailscale tunnel."
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            Label {
                objectName: "requestError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.controller.requestError
                color: Theme.danger.text
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }

        // Success.
        ColumnLayout {
            objectName: "wizardSuccess"
            Layout.fillWidth: true
            visible: root.controller.done
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 56
                implicitHeight: 56
                radius: 28
                color: Theme.success.soft
                Icon {
                    anchors.centerIn: parent
                    name: "check_circle"
                    size: 32
                    color: Theme.success.text
                }
            }
            Label {
                objectName: "successTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "VM Added Successfully!"
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "successName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.controller.registeredName + " has been registered."
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                // A fixed text.
                textFormat: Text.StyledText
                text: "It will appear as <b>Connecting</b> until the agent comes online."
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        // Buttons.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                objectName: "wizardBack"
                visible: !root.controller.done
                text: root.controller.step === 1 ? "Cancel" : "← Back"
                enabled: !root.controller.busy
                onClicked: root.controller.back()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "wizardNext"
                visible: !root.controller.done && root.controller.step < 3
                tone: "primary"
                text: "Continue →"
                onClicked: root.controller.next()
            }
            Button {
                objectName: "wizardSubmit"
                visible: !root.controller.done && root.controller.step === 3
                tone: "primary"
                text: "Add VM"
                busy: root.controller.busy
                busyText: "Adding VM…"
                onClicked: root.controller.submit()
            }
            Button {
                objectName: "wizardDone"
                visible: root.controller.done
                tone: "primary"
                text: "Done"
                onClicked: root.controller.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// "VM Access Permissions" of one administrator: the grants in force, each with "Revoke", and
// the form of a new grant for one workstation or a whole department.
DialogFrame {
    id: root

    // The administrator: a row of the page's table.
    property var administrator: ({})
    readonly property alias grants: grants

    // A grant was made or revoked; the page reloads its list.
    signal changed()

    function _indexOf(entries, value) {
        for (let i = 0; i < entries.length; ++i) {
            if ((entries[i].value ?? entries[i]) === value)
                return i
        }
        return -1
    }

    objectName: "workstationAccessDialog"
    width: Math.min(600, (parent ? parent.width : 600) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 900) - 48)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 22
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onOpened: closeButton.forceActiveFocus(Qt.OtherFocusReason)

    WorkstationAccess {
        id: grants
        administratorId: root.visible ? (root.administrator.id ?? "") : "" // qmllint disable type
        onChanged: root.changed()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.role: Accessible.Dialog
        Accessible.name: "VM Access Permissions"

        AdminDialogHeader {
            Layout.fillWidth: true
            title: "VM Access Permissions"
            subtitle: (root.administrator.displayName ?? "") + " · " + (root.administrator.email ?? "") // qmllint disable type
            iconName: "key"
            onCloseRequested: root.close()
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: scroller.width - 12
                spacing: 12

                FieldCaption {
                    text: "CURRENT ACCESS"
                }
                Label {
                    objectName: "grantsLoading"
                    visible: grants.loading
                    text: "Loading…"
                    color: Theme.textMuted
                }
                Label {
                    objectName: "grantsEmpty"
                    visible: !grants.loading && grants.grants.length === 0
                    text: "No specific access granted yet."
                    color: Theme.textMuted
                }
                Repeater {
                    model: grants.loading ? [] : grants.grants

                    delegate: Rectangle {
                        id: grantRow

                        required property var modelData

                        objectName: "grantRow"
                        Layout.fillWidth: true
                        implicitHeight: grantText.implicitHeight + 20
                        radius: Theme.radiusMd
                        color: Theme.sunken
                        border.width: 1
                        border.color: Theme.border

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 8
                            spacing: 8

                            ColumnLayout {
                                id: grantText
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    objectName: "grantTitle"
                                    Layout.fillWidth: true
                                    text: grantRow.modelData.title
                                    font.weight: Font.Medium
                                }
                                Label {
                                    objectName: "grantRights"
                                    Layout.fillWidth: true
                                    text: grantRow.modelData.rights
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontSizeSmall
                                }
                            }
                            Button {
                                objectName: "grantRevoke"
                                tone: "dangerOutline"
                                compact: true
                                text: "Revoke"
                                busy: grants.revoking === grantRow.modelData.id
                                enabled: grants.revoking.length === 0 && !grants.granting
                                onClicked: grants.revoke(grantRow.modelData.id)
                            }
                        }
                    }
                }

                FieldCaption {
                    Layout.topMargin: 6
                    text: "GRANT NEW ACCESS"
                }
                TabStrip {
                    objectName: "grantTarget"
                    Layout.fillWidth: true
                    accessibleName: "Grant access to"
                    model: [{ key: "vm", label: "Specific VM" }, { key: "department", label: "Whole Department" }]
                    currentKey: grants.target
                    onActivated: key => grants.target = key
                }
                SelectField {
                    objectName: "grantMachine"
                    Layout.fillWidth: true
                    visible: grants.target === "vm"
                    accessibleName: "Workstation"
                    model: grants.machines
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: root._indexOf(grants.machines, grants.machineId)
                    enabled: !grants.granting
                    onActivated: grants.machineId = currentValue
                }
                SelectField {
                    objectName: "grantDepartment"
                    Layout.fillWidth: true
                    visible: grants.target === "department"
                    accessibleName: "Department"
                    model: grants.departments
                    currentIndex: root._indexOf(grants.departments, grants.department)
                    enabled: !grants.granting
                    onActivated: grants.department = currentText
                }
                RowLayout {
                    spacing: 20
                    CheckBox {
                        objectName: "grantCanView"
                        text: "Can View"
                        checked: grants.canView
                        enabled: !grants.granting
                        onToggled: grants.canView = checked
                    }
                    CheckBox {
                        objectName: "grantCanExport"
                        text: "Can Export Logs"
                        checked: grants.canExportLogs
                        enabled: !grants.granting
                        onToggled: grants.canExportLogs = checked
                    }
                }
            }
        }

        ErrorBox {
            objectName: "grantsError"
            Layout.fillWidth: true
            text: grants.errorText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: closeButton
                objectName: "grantsClose"
                text: "Close"
                onClicked: root.close()
            }
            Button {
                objectName: "grantSubmit"
                tone: "primary"
                text: "Grant Access"
                busy: grants.granting
                busyText: "Granting…"
                enabled: grants.canGrant
                onClicked: grants.grant()
            }
        }
    }
}

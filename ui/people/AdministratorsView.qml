import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People
import VeltraTeam.Shell

// The Administrators page's content, fed by its owner with the signed-in capability set: the
// header with its three buttons, the four figures and the table of accounts with their
// actions. One dialog of the page is open at a time; every change a dialog reports reloads
// the lists.
Item {
    id: root

    property CapabilitySet capabilities
    readonly property alias controller: admins
    readonly property alias addDialog: addDialog
    readonly property alias accessDialog: accessDialog
    readonly property alias grantsDialog: grantsDialog
    readonly property alias resetDialog: resetDialog
    readonly property alias statusDialog: statusDialog

    // The row a dialog was opened for.
    property var _subject: ({})

    // Opens one of the page's dialogs, closing any other first.
    function openDialog(dialog, row) {
        for (const other of [addDialog, accessDialog, grantsDialog, resetDialog, statusDialog,
                             organisationsDialog, singleSignOnDialog]) {
            if (other !== dialog && other.visible)
                other.close()
        }
        root._subject = row ?? ({})
        dialog.open()
    }

    objectName: "administratorsView"

    AdministratorsController {
        id: admins
        onStatusChanged: statusDialog.succeed()
        onStatusFailed: message => statusDialog.fail(message)
    }

    LoadingIndicator {
        objectName: "administratorsLoading"
        anchors.centerIn: parent
        visible: admins.loading
        text: "Loading administrators…"
    }

    Label {
        objectName: "administratorsError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        visible: !admins.loading && admins.errorText.length > 0
        text: admins.errorText
        color: Theme.danger.text
        font.pixelSize: Theme.fontSizeHeading
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        Accessible.role: Accessible.AlertMessage
    }

    Flickable {
        id: scroller
        objectName: "administratorsContent"
        anchors.fill: parent
        visible: !admins.loading && admins.errorText.length === 0
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 20

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "administratorsTitle"
                        text: "Administrators"
                        font.pixelSize: Theme.fontSizeHeading
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                    }
                    Label {
                        objectName: "administratorsLine"
                        Layout.fillWidth: true
                        text: admins.headerLine
                        color: Theme.textMuted
                    }
                }
                Button {
                    objectName: "organisationsButton"
                    iconName: "corporate_fare"
                    text: "Organisations"
                    onClicked: root.openDialog(organisationsDialog)
                }
                Button {
                    objectName: "singleSignOnButton"
                    iconName: "vpn_key"
                    text: "Single Sign-On"
                    onClicked: root.openDialog(singleSignOnDialog)
                }
                Button {
                    objectName: "addAdministratorButton"
                    tone: "primary"
                    iconName: "person_add"
                    text: "Add Administrator"
                    onClicked: root.openDialog(addDialog)
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: root.width >= 900 ? 4 : 2
                columnSpacing: 16
                rowSpacing: 16
                StatCard {
                    objectName: "figureAdministrators"
                    Layout.fillWidth: true
                    label: "Administrators"
                    iconName: "group"
                    tone: "primary"
                    value: admins.total
                    footnote: "dashboard accounts"
                }
                StatCard {
                    objectName: "figureActive"
                    Layout.fillWidth: true
                    label: "Active"
                    iconName: "verified_user"
                    tone: "success"
                    value: admins.active
                    footnote: "can sign in"
                    appearDelay: 60
                }
                StatCard {
                    objectName: "figureDisabled"
                    Layout.fillWidth: true
                    label: "Disabled"
                    iconName: "block"
                    tone: "danger"
                    value: admins.disabled
                    footnote: "access revoked"
                    appearDelay: 120
                }
                StatCard {
                    objectName: "figureOrganisations"
                    Layout.fillWidth: true
                    label: "Organisations"
                    iconName: "corporate_fare"
                    tone: "accent"
                    value: admins.organizationCount
                    footnote: "tenants"
                    appearDelay: 180
                }
            }

            DataTable {
                id: table
                objectName: "administratorsTable"
                Layout.fillWidth: true
                accessibleName: "Administrators"
                rows: admins.rows
                emptyText: "No administrators yet."
                footerText: admins.footerText
                rowHeight: 72
                rowTone: row => row.disabled ? "danger" : ""
                columns: [
                    { key: "displayName", title: "Administrator", width: Math.round(table.width * 0.22), delegate: administratorCell },
                    { key: "email", title: "Email", fill: 1 },
                    { key: "roleLabel", title: "Role", width: 140, delegate: roleCell },
                    { key: "organizationId", title: "Organisation", width: 160, delegate: organisationCell },
                    { key: "statusLabel", title: "Status", width: 90, delegate: statusCell },
                    { key: "lastLogin", title: "Last Login", width: 140 },
                    { key: "id", title: "", width: 220, delegate: actionsCell }
                ]
            }
        }
    }

    Component {
        id: administratorCell
        RowLayout {
            id: cell
            required property var row
            required property var value
            required property int rowIndex
            objectName: "administratorCell"
            width: parent ? parent.width : 0
            spacing: 10
            opacity: row.disabled ? 0.55 : 1

            Avatar {
                name: cell.row.displayName
                size: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "administratorName"
                    Layout.fillWidth: true
                    text: cell.row.displayName
                    font.weight: Font.Medium
                }
                Rectangle {
                    objectName: "organisationChip"
                    visible: cell.row.organizationName.length > 0
                    Layout.maximumWidth: cell.width - 42
                    implicitWidth: chipText.implicitWidth + 14
                    implicitHeight: 18
                    radius: 9
                    color: Theme.accent.soft
                    Label {
                        id: chipText
                        anchors.fill: parent
                        anchors.leftMargin: 7
                        anchors.rightMargin: 7
                        verticalAlignment: Text.AlignVCenter
                        text: cell.row.organizationName
                        color: Theme.accent.text
                        font.pixelSize: Theme.fontSizeCaption
                    }
                }
            }
        }
    }

    Component {
        id: roleCell
        Label {
            required property var row
            required property var value
            required property int rowIndex
            objectName: "roleLabel"
            text: row.roleLabel
            color: Theme.tone(row.roleTone).text
            font.weight: Font.DemiBold
        }
    }

    Component {
        id: statusCell
        Label {
            required property var row
            required property var value
            required property int rowIndex
            objectName: "statusLabel"
            text: row.statusLabel
            color: Theme.tone(row.statusTone).text
            font.weight: Font.DemiBold
        }
    }

    Component {
        id: organisationCell
        Item {
            id: cell
            required property var row
            required property var value
            required property int rowIndex
            readonly property var _entries: [{ value: "", text: "Unassigned" }].concat(admins.organizations)
            width: parent ? parent.width : 0
            implicitHeight: row.superAdministrator ? allTenants.implicitHeight : picker.implicitHeight

            Label {
                id: allTenants
                objectName: "allTenants"
                visible: cell.row.superAdministrator
                anchors.verticalCenter: parent.verticalCenter
                text: "All tenants"
                font.italic: true
                color: Theme.textMuted
            }
            HintArea {
                visible: !cell.row.superAdministrator
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                hint: "Assign this administrator to an organisation (tenant)"

                SelectField {
                    id: picker
                    objectName: "inlineOrganisation"
                    width: cell.width
                    accessibleName: "Organisation of " + cell.row.displayName
                    model: cell._entries
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: {
                        for (let i = 0; i < cell._entries.length; ++i) {
                            if (cell._entries[i].value === cell.row.organizationId)
                                return i
                        }
                        return 0
                    }
                    onActivated: {
                        if (currentValue !== cell.row.organizationId)
                            admins.place(cell.row.id, currentValue)
                    }
                }
            }
        }
    }

    Component {
        id: actionsCell
        Flow {
            id: cell
            required property var row
            required property var value
            required property int rowIndex
            objectName: "administratorActions"
            width: parent ? parent.width : 0
            spacing: 6

            Button {
                objectName: "accessAction"
                compact: true
                text: "Access"
                onClicked: root.openDialog(accessDialog, cell.row)
            }
            Button {
                objectName: "permissionsAction"
                compact: true
                text: "Permissions"
                onClicked: root.openDialog(grantsDialog, cell.row)
            }
            Button {
                objectName: "resetAction"
                compact: true
                text: "Reset Password"
                onClicked: root.openDialog(resetDialog, cell.row)
            }
            Button {
                objectName: "disableAction"
                visible: cell.row.canDisable
                compact: true
                tone: "dangerOutline"
                text: "Disable"
                onClicked: root.openDialog(statusDialog, cell.row)
            }
            Button {
                objectName: "reenableAction"
                visible: cell.row.canReenable
                compact: true
                tone: "success"
                filled: true
                text: "Re-enable"
                onClicked: root.openDialog(statusDialog, cell.row)
            }
        }
    }

    AddAdministratorDialog {
        id: addDialog
        onChanged: admins.reload()
    }

    ResetPasswordDialog {
        id: resetDialog
        administrator: root._subject
    }

    AccessDialog {
        id: accessDialog
        administrator: root._subject
        signedInCapabilities: root.capabilities
        onChanged: admins.reload()
    }

    WorkstationAccessDialog {
        id: grantsDialog
        administrator: root._subject
        onChanged: admins.reload()
    }

    ActionConfirmDialog {
        id: statusDialog
        objectName: "statusDialog"
        readonly property bool _enabling: root._subject.disabled === true
        title: _enabling ? "Re-enable Administrator?" : "Disable Administrator?"
        tone: _enabling ? "primary" : "danger"
        subject: root._subject.displayName ?? "" // qmllint disable type
        text: _enabling
              ? "This will restore " + (root._subject.displayName ?? "") + "'s access. They'll be able to log in immediately." // qmllint disable type
              : (root._subject.displayName ?? "") + " will immediately lose access. All active sessions will be terminated." // qmllint disable type
        confirmText: _enabling ? "Re-enable" : "Disable Access"
        onConfirmed: admins.changeStatus(root._subject.id, _enabling)
        onDone: close()
    }

    OrganizationsDialog {
        id: organisationsDialog
        onChanged: admins.reload()
    }

    SingleSignOnDialog {
        id: singleSignOnDialog
        onChanged: admins.reload()
    }
}

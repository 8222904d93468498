import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live
import VeltraTeam.People

// "Employee accounts & GitHub Guard" on the Employees page: the employees' portal logins with
// their status, machine and last sign-in; "Manage" opens an account's drawer, and a Super
// Administrator adds and deletes accounts. An administrator the service refuses the list to
// sees nothing of it (`shown` is false and the page gives it no room).
Item {
    id: root

    property FleetModel fleet
    // The signed-in role: SuperAdministrator, Administrator or ReadOnlyMonitor.
    property string role

    readonly property bool shown: !accounts.hidden
    readonly property alias controller: accounts
    readonly property alias addDialog: addDialog
    readonly property alias drawer: drawer
    readonly property alias deleteDialog: deleteDialog

    // The row offered for deletion.
    property var _deleting: ({})

    function openAccount(id) {
        drawer.accountId = id
        drawer.open()
    }

    function offerDeletion(row) {
        root._deleting = row
        deleteDialog.open()
    }

    objectName: "employeeAccountsPanel"
    visible: shown
    implicitHeight: shown ? card.implicitHeight : 0

    EmployeeAccountsController {
        id: accounts
        fleet: root.fleet
        role: root.role
        onDeleted: id => {
            if (root._deleting.id === id) // qmllint disable type
                deleteDialog.succeed()
        }
        onDeleteFailed: message => deleteDialog.fail(message)
    }

    Rectangle {
        id: card
        anchors.fill: parent
        implicitHeight: column.implicitHeight + 36
        radius: Theme.radiusLg
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 18
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 38
                    implicitHeight: 38
                    radius: Theme.radiusMd
                    color: Theme.accent.soft

                    Icon {
                        anchors.centerIn: parent
                        name: "badge"
                        size: 20
                        color: Theme.accent.text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "accountsTitle"
                        Layout.fillWidth: true
                        text: "Employee accounts & GitHub Guard"
                        font.pixelSize: Theme.fontSizeTitle
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                    }
                    Label {
                        objectName: "accountsSubtitle"
                        Layout.fillWidth: true
                        text: "Create logins, hand over passwords, and set each person's guard controls."
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
                Button {
                    objectName: "addEmployeeButton"
                    Layout.alignment: Qt.AlignTop
                    visible: accounts.superAdministrator
                    tone: "primary"
                    iconName: "person_add"
                    text: "Add employee"
                    onClicked: addDialog.open()
                }
            }

            LoadingIndicator {
                objectName: "accountsLoading"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: accounts.loading
                text: "Loading accounts…"
            }

            ErrorBox {
                objectName: "accountsError"
                Layout.fillWidth: true
                visible: !accounts.loading && text.length > 0
                text: accounts.errorText
            }

            ColumnLayout {
                objectName: "accountsEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                visible: !accounts.loading && accounts.errorText.length === 0 && accounts.count === 0
                spacing: 4

                Label {
                    objectName: "accountsEmptyTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: accounts.emptyTitle
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "accountsEmptyText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: accounts.emptyText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }

            DataTable {
                id: table
                objectName: "accountsTable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: implicitHeight
                Layout.minimumHeight: Math.min(implicitHeight, 140)
                visible: !accounts.loading && accounts.count > 0
                accessibleName: "Employee accounts"
                rows: accounts.rows
                rowHeight: 60
                columns: [
                    { key: "displayName", title: "Employee", fill: 2, delegate: employeeCell },
                    { key: "statusLabel", title: "Status", width: 150, delegate: statusCell },
                    { key: "machineLabel", title: "Machine", fill: 1, delegate: machineCell },
                    { key: "lastSignIn", title: "Last sign-in", width: 130 },
                    { key: "id", title: "", width: accounts.superAdministrator ? 190 : 100,
                      align: "right", delegate: actionsCell }
                ]
            }
        }
    }

    Component {
        id: employeeCell
        RowLayout {
            id: cell
            required property var row
            required property var value
            required property int rowIndex
            objectName: "accountCell"
            width: parent ? parent.width : 0
            spacing: 10

            Avatar {
                name: cell.row.displayName
                source: cell.row.avatarUrl
                size: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "accountName"
                    Layout.fillWidth: true
                    text: cell.row.displayName
                    font.weight: Font.Medium
                }
                Label {
                    objectName: "accountEmail"
                    Layout.fillWidth: true
                    text: cell.row.email
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
        }
    }

    Component {
        id: statusCell
        ColumnLayout {
            id: cell
            required property var row
            required property var value
            required property int rowIndex
            spacing: 3

            StatusBadge {
                objectName: "accountStatus"
                compact: true
                tone: cell.row.statusTone
                text: cell.row.statusLabel
            }
            Label {
                objectName: "tempPasswordMark"
                visible: cell.row.mustChangePassword
                text: "temp password"
                color: Theme.warning.text
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.Medium
            }
        }
    }

    Component {
        id: machineCell
        Label {
            required property var row
            required property var value
            required property int rowIndex
            objectName: "accountMachine"
            width: parent ? parent.width : 0
            text: row.machineLabel
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeSmall
        }
    }

    Component {
        id: actionsCell
        Row {
            id: cell
            required property var row
            required property var value
            required property int rowIndex
            spacing: 6

            Button {
                // The account's name, for who reads the row (tests among them).
                readonly property string accountName: cell.row.displayName
                objectName: "manageAction"
                compact: true
                text: "Manage"
                Accessible.name: "Manage " + cell.row.displayName
                onClicked: root.openAccount(cell.row.id)
            }
            HintArea {
                visible: accounts.superAdministrator
                hint: "Delete " + cell.row.displayName
                Button {
                    readonly property string accountName: cell.row.displayName
                    objectName: "deleteAction"
                    compact: true
                    tone: "dangerOutline"
                    iconName: "delete"
                    text: "Delete"
                    Accessible.name: "Delete " + cell.row.displayName
                    onClicked: root.offerDeletion(cell.row)
                }
            }
        }
    }

    AddEmployeeDialog {
        id: addDialog
        accounts: accounts
    }

    AccountDrawer {
        id: drawer
        accounts: accounts
    }

    DeleteDialog {
        id: deleteDialog
        objectName: "deleteEmployeeDialog"
        title: "Delete employee"
        subject: root._deleting.deleteSubject ?? "" // qmllint disable type
        text: root._deleting.deleteText ?? "" // qmllint disable type
        confirmText: "Yes, delete permanently"
        onConfirmed: accounts.deleteAccount(root._deleting.id) // qmllint disable type
        onDeleted: {
            if (drawer.accountId === root._deleting.id) // qmllint disable type
                drawer.close()
            close()
        }
    }
}

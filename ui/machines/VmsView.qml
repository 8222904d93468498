import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines
import VeltraTeam.Live

// The Virtual Machines section: every workstation of the fleet with its technical state,
// filtered by status and by the top bar's search, with the registration wizard, deletion
// (Super Administrators) and the detail drawer of the chosen workstation.
Item {
    id: root

    property FleetModel fleet
    property string searchText
    // The signed-in role: SuperAdministrator, Administrator or ReadOnlyMonitor.
    property string role
    // Ids of the workstations in the lockout and the maintenance lists.
    property var lockedIds: []
    property var maintenanceIds: []

    readonly property bool superAdmin: role === "SuperAdministrator"
    readonly property alias list: list
    readonly property alias registration: registration
    readonly property alias deleteDialog: deleteDialog
    readonly property alias wizard: wizard
    // Where the detail drawer of `list.detailVmId` goes: it closes with `list.detailVmId = ""`
    // (also when the workstation is deleted from the list).
    readonly property alias drawerSlot: drawerSlot

    objectName: "vmsView"

    MachineListController {
        id: list
        fleet: root.fleet
        searchText: root.searchText
        onDeleteCandidateChanged: {
            if (Object.keys(deleteCandidate).length > 0)
                deleteDialog.open()
        }
        onDeleted: deleteDialog.succeed()
        onDeleteFailed: message => deleteDialog.fail(message)
    }

    RegistrationController {
        id: registration
        fleet: root.fleet
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "vmsTitle"
                text: "Virtual Machines"
                font.pixelSize: Theme.fontSizeHeading
                font.weight: Font.DemiBold
                elide: Text.ElideNone
                Accessible.role: Accessible.Heading
            }
            Label {
                objectName: "vmsResultCount"
                Layout.fillWidth: true
                visible: text.length > 0
                text: list.resultText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeLarge
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: list.statusChips
                    delegate: FilterChip {
                        required property var modelData
                        objectName: "statusChip"
                        text: modelData.text
                        tone: modelData.tone
                        active: list.statusFilter === modelData.value
                        onClicked: list.statusFilter = modelData.value
                    }
                }
            }
            Button {
                objectName: "addVmButton"
                Layout.alignment: Qt.AlignTop
                tone: "primary"
                iconName: "add"
                text: "Add VM"
                onClicked: registration.open()
            }
        }

        MachineTable {
            id: table
            objectName: "vmsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            titles: ["Employee", "VM Name", "VM ID", "Tailscale IP", "OS", "Agent", "Status",
                     "CPU", "RAM", "Network", "Last Seen", "Actions"]
            minWidths: [150, 100, 76, 106, 100, 62, 118, 92, 92, 82, 96,
                        root.superAdmin ? 240 : 176]
            // The machine name, VM ID, address, agent and status stay whole.
            fixedColumns: [1, 2, 3, 5, 6]
            model: list.rows
            loading: root.fleet ? root.fleet.loading : false
            // With nothing loaded, the failed load says why.
            emptyText: root.fleet && root.fleet.count === 0 && root.fleet.loadErrorMessage.length > 0
                       ? root.fleet.loadErrorMessage : "No VMs match the current filter"
            delegate: VmsRow {
                id: vmRow
                width: table.listView.width
                widths: table.widths
                superAdmin: root.superAdmin
                locked: root.lockedIds.indexOf(vmRow.model.id) >= 0
                maintenance: root.maintenanceIds.indexOf(vmRow.model.id) >= 0
                open: list.detailVmId.length > 0 && list.detailVmId === vmRow.model.id
                last: vmRow.index === table.count - 1
                onDetailsClicked: id => list.toggleDetails(id)
                onDeleteClicked: id => list.offerDelete(id)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "vmsFooter"
                Layout.fillWidth: true
                text: list.footerText
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
            StatusLegend {}
        }
    }

    // The detail drawer of the workstation in `list.detailVmId`, over the list: made anew for
    // each workstation (nothing read for one is shown for another), gone when the id clears.
    Item {
        id: drawerSlot
        objectName: "drawerSlot"
        anchors.fill: parent

        Repeater {
            model: list.detailVmId.length > 0 ? [list.detailVmId] : []

            MachineDrawer {
                required property string modelData

                vmId: modelData
                role: root.role
                fleet: root.fleet
                onCloseRequested: list.detailVmId = ""
                onDeleted: {
                    list.detailVmId = ""
                    if (root.fleet)
                        root.fleet.reload()
                }
            }
        }
    }

    DeleteDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: "Delete machine"
        subject: list.deleteSubject
        text: "Permanently removes this machine and its monitoring data (sessions, recordings, activity, policies). The audit trail is kept. This cannot be undone. An employee account attached to it must be deleted first, from Employees."
        confirmText: "Yes, delete permanently"
        onConfirmed: list.deleteMachine(list.deleteCandidate.id) // qmllint disable type
        onDeleted: close()
        onClosed: list.clearDeleteCandidate()
    }

    RegistrationWizard {
        id: wizard
        controller: registration
    }
}

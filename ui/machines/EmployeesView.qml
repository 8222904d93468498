import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines
import VeltraTeam.Live

// The Employees section: the workstations by the employee who uses them, with today's breaks,
// filtered by department and by the top bar's search; Administrators and Super Administrators
// can register a workstation from here.
Item {
    id: root

    property FleetModel fleet
    property string searchText
    // The signed-in role: SuperAdministrator, Administrator or ReadOnlyMonitor.
    property string role
    // The live state's break summaries keyed by workstation id.
    property var breakSummary: ({})

    readonly property bool canRegister: role === "SuperAdministrator" || role === "Administrator"
    readonly property alias list: list
    readonly property alias registration: registration
    readonly property alias wizard: wizard

    objectName: "employeesView"

    EmployeeListController {
        id: list
        fleet: root.fleet
        searchText: root.searchText
        breakSummary: root.breakSummary
    }

    RegistrationController {
        id: registration
        fleet: root.fleet
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "employeesTitle"
                    text: "Employees"
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "employeesResultCount"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: list.resultText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeLarge
                }
            }
            Label {
                objectName: "employeesSubtitle"
                Layout.fillWidth: true
                text: list.subtitle
                color: Theme.textMuted
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: list.departmentChips
                    delegate: FilterChip {
                        required property var modelData
                        objectName: "departmentChip"
                        text: modelData
                        active: list.department === modelData
                        onClicked: list.department = modelData
                    }
                }
            }
            Button {
                objectName: "addWorkstationButton"
                Layout.alignment: Qt.AlignTop
                visible: root.canRegister
                tone: "primary"
                iconName: "add"
                text: "Add Workstation"
                onClicked: registration.open()
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.width >= 1100 ? 5 : root.width >= 640 ? 3 : 1
            columnSpacing: 16
            rowSpacing: 16
            StatCard {
                objectName: "figureWorkstations"
                Layout.fillWidth: true
                label: "Workstations"
                iconName: "computer"
                tone: "primary"
                value: list.figures.workstations ?? 0 // qmllint disable type
                footnote: "enrolled machines"
            }
            StatCard {
                objectName: "figureOnline"
                Layout.fillWidth: true
                label: "Online"
                iconName: "wifi"
                tone: "success"
                value: list.figures.online ?? 0 // qmllint disable type
                footnote: "of " + (list.figures.workstations ?? 0) + " reporting" // qmllint disable type
                appearDelay: 60
            }
            StatCard {
                objectName: "figureOnBreak"
                Layout.fillWidth: true
                label: "On Break"
                iconName: "free_breakfast"
                tone: "warning"
                value: list.figures.onBreak ?? 0 // qmllint disable type
                footnote: "right now"
                appearDelay: 120
            }
            StatCard {
                objectName: "figureOffline"
                Layout.fillWidth: true
                label: "Offline"
                iconName: "wifi_off"
                tone: "neutral"
                value: list.figures.offline ?? 0 // qmllint disable type
                footnote: "not reporting"
                appearDelay: 180
            }
            StatCard {
                objectName: "figureDepartments"
                Layout.fillWidth: true
                label: "Departments"
                iconName: "apartment"
                tone: "primary"
                value: list.figures.departments ?? 0 // qmllint disable type
                footnote: "across the estate"
                appearDelay: 240
            }
        }

        // The employee accounts panel another area registered; it takes no room while it
        // hides itself (an administrator without the right to the accounts).
        Loader {
            id: accounts
            objectName: "accountsPanelLoader"
            Layout.fillWidth: true
            Layout.maximumHeight: Math.max(260, Math.round(root.height * 0.45))
            visible: status === Loader.Ready && (item.shown ?? true) // qmllint disable type
            active: list.hasAccountsPanel
            Component.onCompleted: {
                if (active)
                    setSource(list.accountsPanelSource, { fleet: root.fleet, role: root.role })
            }
            Binding {
                target: accounts.item
                property: "fleet"
                value: root.fleet
                when: accounts.status === Loader.Ready
            }
            Binding {
                target: accounts.item
                property: "role"
                value: root.role
                when: accounts.status === Loader.Ready
            }
        }

        MachineTable {
            id: table
            objectName: "employeesTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            titles: ["Employee", "Email", "Department", "Assigned VM", "VM Status", "Break Today",
                     "Last Seen", "Actions"]
            minWidths: [200, 170, 120, 150, 150, 170, 150, 230]
            model: list.rows
            loading: root.fleet ? root.fleet.loading : false
            // With nothing loaded, the failed load says why.
            emptyText: root.fleet && root.fleet.count === 0 && root.fleet.loadErrorMessage.length > 0
                       ? root.fleet.loadErrorMessage : "No employees match the current filter"
            delegate: EmployeeRow {
                id: employeeRow
                width: table.listView.width
                widths: table.widths
                breakToday: {
                    list.breakSummary // re-read when the summary changes
                    return list.breakToday(employeeRow.model.id)
                }
                last: employeeRow.index === table.count - 1
                hasHistory: list.hasHistoryDrawer
                historyOpen: list.historyVmId === employeeRow.model.id
                onHistoryClicked: list.toggleHistory(employeeRow.model.id)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "employeesFooter"
                Layout.fillWidth: true
                text: list.footerText
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
            StatusLegend {}
        }
    }

    RegistrationWizard {
        id: wizard
        controller: registration
    }

    // The monitoring history of the row whose "Activity" was clicked (another area's view).
    Loader {
        id: history
        objectName: "historyDrawerLoader"
        anchors.fill: parent
        z: 100
        readonly property var entry: {
            if (!root.fleet || list.historyVmId.length === 0)
                return null
            root.fleet.count // read again when the fleet changes
            const row = root.fleet.indexOfId(list.historyVmId)
            return row >= 0 ? root.fleet.get(row) : null
        }
        active: entry !== null && list.hasHistoryDrawer
        onActiveChanged: {
            if (active)
                setSource(list.historyDrawerSource, { entry: history.entry })
            else
                source = ""
        }
        onEntryChanged: {
            if (item && entry)
                item.entry = entry
        }
        Connections {
            target: history.item
            ignoreUnknownSignals: true
            function onCloseRequested() { list.historyVmId = "" }
        }
    }
}

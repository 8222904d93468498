import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The overview dashboard: a greeting, the fleet in four figures, the administrator's profile,
// the last week's tracked time, what needs attention, every machine as a card, and rule-based
// insights about the fleet. Each section is its own view over the one DashboardModel.
Flickable {
    id: root

    property FleetModel fleet
    property string searchText
    // The signed-in administrator's record ({displayName, email, role, avatarUrl,
    // lastLoginUtc}).
    property var administrator: ({})

    readonly property alias model: dash
    readonly property int wideColumns: width >= 1180 ? 4 : width >= 640 ? 2 : 1

    contentHeight: page.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: ScrollBar {}

    DashboardModel {
        id: dash
        fleet: root.fleet
        searchText: root.searchText
        administrator: root.administrator
    }
    Component.onCompleted: dash.loadActivity()

    ColumnLayout {
        id: page
        x: 24
        y: 24
        width: root.width - 48
        spacing: 20

        DashboardGreeting {
            Layout.fillWidth: true
            dashboard: dash
        }

        DashboardFigures {
            Layout.fillWidth: true
            columns: root.wideColumns
            dashboard: dash
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.wideColumns
            columnSpacing: 16
            rowSpacing: 16

            DashboardProfilePanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                dashboard: dash
            }
            DashboardActivityPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                dashboard: dash
            }
            DashboardFocusPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                dashboard: dash
            }
            DashboardAttentionPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                dashboard: dash
            }
        }

        DashboardMachineGrid {
            id: machines
            Layout.fillWidth: true
            dashboard: dash
            visibleTop: root.contentY - page.y - y
            visibleHeight: root.height
        }

        DashboardIntelligencePanel {
            Layout.fillWidth: true
            columns: root.width >= 760 ? 2 : 1
            dashboard: dash
        }
    }
}

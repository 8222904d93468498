import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// "Virtual Machines": every machine that matches the search as a card, or why there is none.
ColumnLayout {
    id: root

    required property DashboardModel dashboard
    // The part of this section the page shows (its own coordinates): cards outside it hold
    // their spinners and pulses still.
    property real visibleTop: 0
    property real visibleHeight: height

    spacing: 20

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 0
        Label {
            text: "Virtual Machines"
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            elide: Text.ElideNone
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "resultsText"
            Layout.fillWidth: true
            visible: root.dashboard.searching
            text: root.dashboard.resultsText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeTitle
        }
    }

    Rectangle {
        objectName: "machinesEmpty"
        visible: root.dashboard.matchCount === 0
        Layout.fillWidth: true
        implicitHeight: emptyColumn.implicitHeight + 56
        radius: Theme.radiusLg
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "search_off"
                size: 30
                color: Theme.textSubtle
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No VMs found"
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "noResultsText"
                // An empty fleet without a search has no text to quote.
                visible: root.dashboard.searching
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                // The search text comes escaped: only the bold tag is markup.
                textFormat: Text.StyledText
                text: root.dashboard.noResultsMarkup
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBody
                Accessible.role: Accessible.StaticText
                Accessible.name: root.dashboard.noResultsText
            }
        }
    }

    GridLayout {
        id: grid
        objectName: "machineGrid"
        visible: root.dashboard.matchCount > 0
        Layout.fillWidth: true
        columns: Math.max(1, Math.floor((root.width + columnSpacing) / (280 + columnSpacing)))
        columnSpacing: 16
        rowSpacing: 16

        Repeater {
            model: root.dashboard.machines
            delegate: MachineCard {
                required property int index
                required property var model
                objectName: "machineCard"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 280
                entry: model.entry
                face: model.face
                cpuGauge: model.cpuGauge
                ramGauge: model.ramGauge
                captureLabel: model.captureLabel
                appearDelay: Math.min(index, 14) * 45
                onScreen: {
                    const top = grid.y + y - root.visibleTop
                    return top + height > 0 && top < root.visibleHeight
                }
                onViewRequested: vmId => LiveViewLauncher.open(vmId)
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live
import VeltraTeam.Media

// The page of a media browser: the heading (with the number of results under a search), what
// the page shows, "Save to this computer", then the employees on the left and the chosen
// employee's panel on the right. The panel is made anew whenever another employee is chosen;
// it gets `vmId` and `employeeName`.
//
//     MediaEmployeePage {
//         title: "Screen Recordings"; subtitle: "…"
//         emptyText: "Recordings appear here once an enrolled machine uploads them."
//         noneChosenText: "Select an employee to view recordings."
//         panel: Component { RecordingsPanelView { … } }
//     }
Item {
    id: root

    property FleetModel fleet
    property string searchText
    property string title
    property string subtitle
    property string emptyText
    property string noneChosenText
    property Component panel
    // The archive panel can be left out (tests of the page alone).
    property bool showArchivePanel: true
    readonly property alias picker: picker
    readonly property Item panelItem: {
        const loader = panelRepeater.count > 0 ? panelRepeater.itemAt(0) as Loader : null
        return loader ? loader.item : null
    }

    MediaEmployeePicker {
        id: picker
        fleet: root.fleet
        searchText: root.searchText
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 8
                Label {
                    objectName: "mediaPageTitle"
                    text: root.title
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "mediaPageResults"
                    visible: text.length > 0
                    text: picker.resultText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeLarge
                    elide: Text.ElideNone
                }
            }
            Label {
                objectName: "mediaPageSubtitle"
                Layout.fillWidth: true
                text: root.subtitle
                color: Theme.textMuted
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }

        SaveToComputerPanel {
            Layout.fillWidth: true
            Layout.maximumWidth: 1200
            visible: root.showArchivePanel
        }

        ColumnLayout {
            objectName: "mediaPageNoFleet"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: picker.fleetEmpty
            spacing: 6
            Item {
                Layout.fillHeight: true
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "No employees enrolled yet"
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.emptyText
                color: Theme.textMuted
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            Item {
                Layout.fillHeight: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !picker.fleetEmpty
            spacing: 16

            Rectangle {
                Layout.preferredWidth: 280
                Layout.alignment: Qt.AlignTop
                Layout.preferredHeight: Math.min(parent.height, employeesColumn.implicitHeight + 2)
                radius: Theme.radiusLg
                color: Theme.panel
                border.color: Theme.border
                border.width: 1

                ColumnLayout {
                    id: employeesColumn
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        Label {
                            text: "EMPLOYEES"
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "mediaEmployeeCount"
                            text: picker.count
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    Label {
                        objectName: "mediaNoMatch"
                        Layout.fillWidth: true
                        Layout.margins: 12
                        visible: picker.count === 0
                        text: "No employees match the search"
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                    ListView {
                        id: employees
                        objectName: "mediaEmployees"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: Math.min(contentHeight, 560)
                        Layout.maximumHeight: 560
                        clip: true
                        model: picker
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}

                        delegate: MediaEmployeeRow {
                            width: ListView.view.width
                            chosen: workstationId === picker.chosenId
                            onChosenRequested: picker.choose(workstationId)
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12

                Label {
                    objectName: "mediaNoneChosen"
                    Layout.fillWidth: true
                    visible: picker.chosenId.length === 0
                    text: root.noneChosenText
                    color: Theme.textMuted
                }
                ColumnLayout {
                    visible: picker.chosenId.length > 0
                    spacing: 2
                    Label {
                        objectName: "mediaChosenEmployee"
                        text: picker.chosenEmployee
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                        elide: Text.ElideNone
                    }
                    Label {
                        objectName: "mediaChosenDetail"
                        text: picker.chosenDetail
                        color: Theme.textMuted
                        elide: Text.ElideNone
                    }
                }
                Item {
                    id: panelSlot
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Repeater {
                        id: panelRepeater
                        model: picker.chosenId.length > 0 ? [picker.chosenId] : []

                        Loader {
                            required property string modelData
                            width: panelSlot.width
                            height: panelSlot.height
                            sourceComponent: root.panel
                            onLoaded: {
                                item.employeeName = Qt.binding(() => picker.chosenEmployee)
                                item.vmId = modelData
                            }
                        }
                    }
                }
            }
        }
    }
}

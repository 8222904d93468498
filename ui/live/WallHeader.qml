import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The wall's title, its Grid/Tabs switch and, in the grid view, the pager, the page sizes and
// "Equal grid". Where the controls would leave the title too little room (small windows) they
// go under it.
GridLayout {
    id: root

    required property LiveWallController wall
    // The title's column keeps at least this much beside the controls.
    readonly property int titleRoom: 360
    readonly property bool stacked: width < controls.implicitWidth + columnSpacing + titleRoom

    columns: stacked ? 1 : 2
    columnSpacing: 16
    rowSpacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Label {
            objectName: "wallTitle"
            Layout.fillWidth: true
            text: "Live Monitoring"
            font.pixelSize: Theme.fontSizeHeading
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }
        Label {
            Layout.fillWidth: true
            text: "Authorized, audited sessions · audio & remote control only with the employee's consent"
            color: Theme.textMuted
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }

    RowLayout {
        id: controls
        objectName: "wallControls"
        Layout.alignment: Qt.AlignTop | (root.stacked ? Qt.AlignLeft : Qt.AlignRight)
        spacing: 12

        // "Grid" / "Tabs".
        Segmented {
            objectName: "viewSwitch"
            accessibleName: "Wall view"
            options: [{ key: "grid", label: "Grid", iconName: "grid_view" },
                      { key: "tabs", label: "Tabs", iconName: "tab" }]
            current: root.wall.view
            onChosen: key => root.wall.view = key
        }

        Row {
            objectName: "pager"
            visible: root.wall.pagerShown
            spacing: 6

            Button {
                objectName: "pagePrevious"
                compact: true
                anchors.verticalCenter: parent.verticalCenter
                text: "‹"
                enabled: root.wall.canGoBack
                Accessible.name: "Previous page"
                onClicked: root.wall.previousPage()
            }
            Label {
                objectName: "pageRange"
                anchors.verticalCenter: parent.verticalCenter
                text: root.wall.rangeText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.Medium
                elide: Text.ElideNone
            }
            Button {
                objectName: "pageNext"
                compact: true
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                enabled: root.wall.canGoForward
                Accessible.name: "Next page"
                onClicked: root.wall.nextPage()
            }
        }

        Segmented {
            objectName: "pageSizes"
            visible: root.wall.view === "grid"
            accessibleName: "Tiles per page"
            options: root.wall.pageSizes.map(size => ({ key: String(size), label: String(size) })) // qmllint disable type
            current: String(root.wall.pageSize)
            onChosen: key => root.wall.pageSize = Number(key)
        }

        ToggleSwitch {
            objectName: "equalGrid"
            visible: root.wall.view === "grid" && root.wall.equalGridOffered
            text: "Equal grid"
            checked: root.wall.equalGrid
            onToggled: root.wall.equalGrid = checked
        }
    }

    // A row of joined buttons, the current one highlighted.
    component Segmented: Rectangle {
        id: segmented

        property var options: []
        property string current
        property string accessibleName
        signal chosen(string key)

        implicitWidth: segmentRow.implicitWidth + 6
        implicitHeight: Theme.controlHeight
        radius: Theme.radiusMd
        color: Theme.sunken
        border.width: 1
        border.color: Theme.border
        Accessible.role: Accessible.Grouping
        Accessible.name: accessibleName

        Row {
            id: segmentRow
            anchors.centerIn: parent
            spacing: 2

            Repeater {
                model: segmented.options
                delegate: T.AbstractButton {
                    id: segment
                    required property var modelData
                    readonly property bool selected: segmented.current === modelData.key
                    objectName: segmented.objectName + "-" + modelData.key
                    implicitWidth: Math.max(Theme.controlHeightSmall,
                                            segmentContent.implicitWidth + 20)
                    implicitHeight: Theme.controlHeight - 8
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    checkable: false
                    text: modelData.label
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: segmented.chosen(modelData.key)

                    background: Rectangle {
                        radius: Theme.radiusSm
                        color: segment.selected ? Theme.primary.solid
                               : segment.hovered ? Theme.hover : "transparent"
                        FocusRing {
                            visible: segment.visualFocus
                        }
                    }
                    contentItem: Item {
                        implicitWidth: segmentContent.implicitWidth
                        implicitHeight: segmentContent.implicitHeight
                        Row {
                            id: segmentContent
                            anchors.centerIn: parent
                            spacing: 5
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: (segment.modelData.iconName ?? "").length > 0
                                name: segment.modelData.iconName ?? ""
                                size: 16
                                color: segment.selected ? Theme.primary.onSolid : Theme.textMuted
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: segment.modelData.label
                                color: segment.selected ? Theme.primary.onSolid : Theme.text
                                font.pixelSize: Theme.fontSizeSmall
                                font.weight: Font.Medium
                                elide: Text.ElideNone
                            }
                        }
                    }
                }
            }
        }
    }
}

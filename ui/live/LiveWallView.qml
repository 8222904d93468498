import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The live monitoring wall: the fleet as live tiles, a page of them at a time in a grid or one
// at a time in tabs. Tiles stream only when asked to; a tile that leaves (another page, the
// other view, another section) ends its session.
Flickable {
    id: root

    property FleetModel fleet

    readonly property alias wall: wallState

    contentHeight: page.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: ScrollBar {}

    LiveWallController {
        id: wallState
        fleet: root.fleet
        // Tiles stay where they are while the administrator aims at one.
        orderHeld: gridHover.hovered || root.focusInGrid
    }

    // A control of a tile has the keyboard focus.
    readonly property bool focusInGrid: {
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item === grid)
                return true
        }
        return false
    }

    ColumnLayout {
        id: page
        x: 24
        y: 24
        width: root.width - 48
        spacing: 20

        WallHeader {
            Layout.fillWidth: true
            wall: wallState
        }

        // The grid's tiles and the tab's tile exist only while their view is shown: leaving a
        // view ends their sessions.
        ColumnLayout {
            objectName: "gridView"
            visible: wallState.view === "grid"
            Layout.fillWidth: true
            spacing: 16

            Rectangle {
                objectName: "wallEmpty"
                visible: wallState.fleetEmpty
                Layout.fillWidth: true
                implicitHeight: 160
                radius: Theme.radiusLg
                color: Theme.panel
                border.width: 1
                border.color: Theme.border

                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 8
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "videocam_off"
                        size: 30
                        color: Theme.textSubtle
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "No VMs registered yet"
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                        elide: Text.ElideNone
                    }
                }
            }

            Flow {
                id: grid
                objectName: "wallGrid"
                Layout.fillWidth: true
                spacing: 16
                // The featured layout's second row holds three tiles: where three do not fit
                // at their narrowest (small windows) the tiles take equal columns.
                readonly property string layoutKind: wallState.layout === "featured"
                                                     && wallState.columnsFor(width, spacing) < 3
                                                     ? "auto" : wallState.layout
                readonly property int columns: layoutKind === "single" ? 1
                                               : wallState.columnsFor(width, spacing)
                // Featured: the first two tiles share the first row, the other three the second.
                function tileWidth(index) {
                    if (layoutKind === "featured") {
                        const perRow = index < 2 ? 2 : 3
                        return Math.floor((width - (perRow - 1) * spacing) / perRow)
                    }
                    return Math.floor((width - (columns - 1) * spacing) / columns)
                }

                HoverHandler {
                    id: gridHover
                }

                Repeater {
                    model: wallState.tiles
                    delegate: LiveTile {
                        required property int index
                        required property var model
                        objectName: "liveTile"
                        entry: model.entry
                        big: grid.layoutKind === "single"
                             || (grid.layoutKind === "featured" && index < 2)
                        width: grid.tileWidth(index)
                        height: implicitHeight
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "tabsView"
            visible: wallState.view === "tabs"
            Layout.fillWidth: true
            spacing: 16

            WallTabStrip {
                Layout.fillWidth: true
                wall: wallState
            }

            LoadingIndicator {
                objectName: "tabsLoading"
                visible: !wallState.tabsReady
                Layout.alignment: Qt.AlignHCenter
                text: "Loading…"
            }

            Rectangle {
                objectName: "tabsEmpty"
                visible: wallState.tabsReady && wallState.activeTabId.length === 0
                Layout.fillWidth: true
                implicitHeight: 180
                radius: Theme.radiusLg
                color: Theme.panel
                border.width: 1
                border.color: Theme.border

                ColumnLayout {
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 6
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "tab"
                        size: 30
                        color: Theme.textSubtle
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "No VMs open"
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                        elide: Text.ElideNone
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Use “Open VM” to add machines as tabs."
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }
            }

            // The active tab's big tile, built anew for every tab.
            Repeater {
                model: wallState.view === "tabs" && wallState.activeTabId.length > 0
                       ? [wallState.activeTabId] : []
                delegate: LiveTile {
                    objectName: "tabTile"
                    visible: Object.keys(entry).length > 0
                    entry: wallState.activeEntry
                    big: true
                    Layout.fillWidth: true
                    Layout.maximumWidth: 1100
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                }
            }
        }
    }
}

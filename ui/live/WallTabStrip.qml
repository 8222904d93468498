import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The tabs view's strip: a chip per open workstation (status colour, machine name, close
// button) and "Open VM" with the workstations not yet open.
Flow {
    id: root

    required property LiveWallController wall

    spacing: 8

    Repeater {
        model: root.wall.tabChips
        delegate: T.AbstractButton {
            id: chip
            required property var modelData
            readonly property bool active: root.wall.activeTabId === modelData.id
            objectName: "tabChip"
            implicitWidth: chipRow.implicitWidth + 22
            implicitHeight: Theme.controlHeight
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData.vm
            Accessible.checked: active
            onClicked: root.wall.activateTab(modelData.id)

            background: Rectangle {
                radius: Theme.radiusMd
                color: chip.active ? Theme.selected : chip.hovered ? Theme.hover : Theme.panel
                border.width: 1
                border.color: chip.active ? Theme.primary.solid : Theme.border
                FocusRing {
                    visible: chip.visualFocus
                }
            }
            contentItem: Item {
                RowLayout {
                    id: chipRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    spacing: 8
                    Rectangle {
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: Theme.tone(chip.modelData.statusTone).solid
                    }
                    Label {
                        objectName: "tabChipName"
                        text: chip.modelData.vm
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: chip.active ? Font.DemiBold : Font.Medium
                        elide: Text.ElideNone
                    }
                    IconButton {
                        objectName: "tabClose"
                        implicitWidth: 22
                        implicitHeight: 22
                        iconName: "close"
                        iconSize: 15
                        label: "Close " + chip.modelData.vm
                        showTooltip: false
                        onClicked: root.wall.closeTab(chip.modelData.id)
                    }
                }
            }
        }
    }

    Item {
        visible: root.wall.tabsReady && root.wall.unopenedEntries.length > 0
        implicitWidth: openButton.implicitWidth
        implicitHeight: openButton.implicitHeight

        Button {
            id: openButton
            objectName: "openVmButton"
            iconName: "add"
            text: "Open VM"
            onClicked: root.wall.openMenuOpen = !root.wall.openMenuOpen
        }

        T.Popup {
            id: menu
            objectName: "openVmMenu"
            y: openButton.height + 4
            width: 300
            implicitHeight: Math.min(menuList.contentHeight + topPadding + bottomPadding, 360)
            padding: 4
            visible: root.wall.openMenuOpen
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
            onClosed: root.wall.openMenuOpen = false

            contentItem: ListView {
                id: menuList
                clip: true
                model: root.wall.unopenedEntries
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollIndicator.vertical: ScrollIndicator {}
                delegate: T.ItemDelegate {
                    id: option
                    required property var modelData
                    objectName: "openVmEntry"
                    width: ListView.view.width
                    implicitHeight: 44
                    hoverEnabled: true
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: modelData.vm
                    onClicked: root.wall.openTab(modelData.id)

                    background: Rectangle {
                        radius: Theme.radiusSm
                        color: option.hovered || option.down ? Theme.hover : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        Item {
                            implicitWidth: 2
                        }
                        Rectangle {
                            implicitWidth: 8
                            implicitHeight: 8
                            radius: 4
                            color: Theme.tone(option.modelData.statusTone).solid
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                Layout.fillWidth: true
                                text: option.modelData.vm
                                font.pixelSize: Theme.fontSizeSmall
                                font.weight: Font.DemiBold
                            }
                            Label {
                                Layout.fillWidth: true
                                text: option.modelData.employee
                                color: Theme.textSubtle
                                font.pixelSize: Theme.fontSizeCaption
                            }
                        }
                    }
                }
            }

            background: Rectangle {
                radius: Theme.radiusMd
                color: Theme.raised
                border.color: Theme.border

                ElevationShadow {
                    baseRadius: Theme.radiusMd
                    depth: 5
                }
            }
        }
    }
}

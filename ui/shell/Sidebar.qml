import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design

// The console's sidebar: the brand, the pages this administrator may open (the current one
// highlighted), the account menu at the foot, and the circular collapse toggle on its edge.
// Collapsed, it shows icons only, with each label as a tooltip.
Rectangle {
    id: root

    property bool collapsed: false
    // The drawer of a narrow window has no collapse toggle.
    property bool showCollapseToggle: true
    // The account menu placed at the foot.
    property alias footer: footerSlot.data

    implicitWidth: collapsed ? 68 : 240
    color: Theme.sidebar

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.border
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 18
        anchors.bottomMargin: 12
        spacing: 0

        Row {
            objectName: "brand"
            Layout.leftMargin: root.collapsed ? 15 : 18
            Layout.bottomMargin: 22
            spacing: 10

            BrandMark {
                size: 38
            }
            Column {
                visible: !root.collapsed
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Label {
                    text: "VeltraTeam"
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Label {
                    text: "WORK VISIBLE. TEAMS STRONGER."
                    color: Theme.textSubtle
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.2
                }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: pageColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: pageColumn
                objectName: "sidebarPages"
                width: parent.width
                spacing: 2

                Repeater {
                    model: ConsoleShell.sidebarPages

                    delegate: SidebarItem {
                        required property var modelData
                        objectName: "nav_" + modelData.id
                        width: pageColumn.width
                        pageId: modelData.id
                        label: modelData.label
                        iconName: modelData.icon
                        collapsed: root.collapsed
                        current: ConsoleShell.currentPage === modelData.id
                        onActivated: ConsoleShell.choosePage(modelData.id)
                    }
                }
            }
        }

        Item {
            id: footerSlot
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            implicitHeight: childrenRect.height
        }
    }

    // The circular toggle sitting on the sidebar's right edge.
    Rectangle {
        id: collapseToggle
        objectName: "collapseToggle"
        readonly property string label: root.collapsed ? "Expand sidebar" : "Collapse sidebar"
        visible: root.showCollapseToggle
        x: root.width - width / 2
        y: 28
        z: 2
        width: 24
        height: 24
        radius: 12
        color: toggleArea.containsMouse ? Theme.hover : Theme.panel
        border.color: activeFocus ? Theme.focusRing : Theme.borderStrong
        border.width: activeFocus ? 2 : 1
        activeFocusOnTab: true

        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: ConsoleShell.toggleSidebar()
        Keys.onSpacePressed: ConsoleShell.toggleSidebar()
        Keys.onReturnPressed: ConsoleShell.toggleSidebar()

        Icon {
            anchors.centerIn: parent
            name: root.collapsed ? "chevron_right" : "chevron_left"
            size: 16
            color: Theme.textMuted
        }
        MouseArea {
            id: toggleArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: ConsoleShell.toggleSidebar()
        }
        Tooltip {
            text: collapseToggle.label
            visible: toggleArea.containsMouse
        }
    }
}

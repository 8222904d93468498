import QtQuick
import VeltraTeam.Design

// One page in the sidebar: icon and label, highlighted when current; collapsed, the icon
// alone with the label as its tooltip. Enter or Space opens it.
Rectangle {
    id: root

    property string pageId
    property string label
    property string iconName
    property bool collapsed: false
    property bool current: false

    signal activated()

    implicitHeight: 40
    color: "transparent"
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        radius: Theme.radiusMd
        color: root.current ? Theme.primary.soft : (area.containsMouse ? Theme.hover : "transparent")
        border.color: root.activeFocus ? Theme.focusRing : "transparent"
        border.width: root.activeFocus ? Theme.focusRingWidth : 0

        Rectangle {
            visible: root.current
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: 20
            radius: 2
            color: Theme.primary.solid
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: root.collapsed ? (parent.width - icon.width) / 2 : 14
            spacing: 12

            Icon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 20
                color: root.current ? Theme.primary.text : Theme.textMuted
            }
            Label {
                visible: !root.collapsed
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                color: root.current ? Theme.primary.text : Theme.text
                font.weight: root.current ? Font.DemiBold : Font.Medium
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
    Tooltip {
        text: root.label
        visible: root.collapsed && area.containsMouse
    }
}

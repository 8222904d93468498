import QtQuick
import VeltraTeam.Design

// A soft shadow under a raised box (dialogs, drop-down lists), drawn as widening faint rings
// below its parent. Put it inside the box's background.
Item {
    id: root

    property real baseRadius: Theme.radiusLg
    property int depth: 8

    anchors.fill: parent
    z: -1

    Repeater {
        model: root.depth
        delegate: Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1)
            anchors.topMargin: -(index + 1) + 3
            anchors.bottomMargin: -(index + 1) * 1.5 - 2
            radius: root.baseRadius + index + 1
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.shadow.r, Theme.shadow.g, Theme.shadow.b,
                                  Theme.shadow.a * Math.pow((root.depth - index) / root.depth, 2))
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A thin bar that shows where a list is scrolled to while it moves.
T.ScrollIndicator {
    id: root

    implicitWidth: 6
    implicitHeight: 6
    padding: 2

    contentItem: Rectangle {
        implicitWidth: 4
        implicitHeight: 4
        radius: 2
        color: Theme.textDisabled
        opacity: root.active ? 0.9 : 0
        visible: root.size < 1

        Behavior on opacity {
            NumberAnimation { duration: Theme.durationNormal }
        }
    }
}

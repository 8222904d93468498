import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// The console's scroll bar: thin, widening under the pointer.
//
//     Flickable { T.ScrollBar.vertical: ScrollBar {} }
T.ScrollBar {
    id: root

    implicitWidth: 10
    implicitHeight: 10
    padding: 2
    minimumSize: 0.08
    visible: policy === T.ScrollBar.AlwaysOn || size < 1
    hoverEnabled: true

    contentItem: Rectangle {
        implicitWidth: root.hovered || root.pressed ? 6 : 4
        implicitHeight: root.hovered || root.pressed ? 6 : 4
        radius: 3
        color: root.pressed ? Theme.textSubtle : Theme.textDisabled
        opacity: root.active || root.hovered ? 1 : 0.55
    }
}

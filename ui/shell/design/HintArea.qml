import QtQuick
import VeltraTeam.Design

// Shows `hint` as a tooltip while the pointer rests on what it wraps, whether that is enabled
// or not: a disabled control takes no hover, so the hover is read here, on a wrapper around it.
// Use it for every hint a disabled button must still give.
//
//     HintArea {
//         hint: entry.connected ? "Open live stream" : "VM is " + entry.status
//         Button { text: "View"; enabled: entry.connected }
//     }
//
// The wrapper takes the size of what it wraps (one item).
Item {
    id: root

    property string hint
    readonly property bool hovered: hover.hovered
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    HoverHandler {
        id: hover
    }

    Tooltip {
        objectName: "hintTooltip"
        text: root.hint
        visible: hover.hovered && root.hint.length > 0
    }
}

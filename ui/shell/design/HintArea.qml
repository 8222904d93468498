import QtQuick
import VeltraTeam.Design

// Shows a hint over a control also while the control is disabled (a disabled control gets no
// hover of its own). Wrap the control; the area takes its size.
//
//     HintArea {
//         hint: "Open live stream"
//         Button { text: "View"; enabled: entry.status === "connected" }
//     }
Item {
    id: root

    property string hint
    default property alias content: holder.data
    readonly property Item control: holder.children.length > 0 ? holder.children[0] : null
    readonly property bool hovered: hover.hovered

    implicitWidth: control ? control.implicitWidth : 0
    implicitHeight: control ? control.implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.fill = holder
        }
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

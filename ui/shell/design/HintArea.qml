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
    // The wrapped control (a var: its hover is read whatever its type).
    readonly property var control: holder.children.length > 0 ? holder.children[0] : null
    readonly property bool controlEnabled: control !== null && control.enabled
    // The enabled control's own hover, else the hover over the disabled one.
    readonly property bool hovered: controlEnabled ? (control.hovered ?? false) : overDisabled.containsMouse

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

    // Over the control while it is disabled: it takes no button, so it never eats a click.
    MouseArea {
        id: overDisabled
        anchors.fill: parent
        enabled: !root.controlEnabled
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    Tooltip {
        objectName: "hintTooltip"
        text: root.hint
        visible: root.hovered && root.hint.length > 0
    }
}

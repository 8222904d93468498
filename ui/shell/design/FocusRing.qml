import QtQuick
import VeltraTeam.Design

// The keyboard-focus outline drawn just outside a control. Put it inside the control's
// background and bind `visible` to the control's visualFocus.
Rectangle {
    // The radius of the shape it surrounds.
    property real baseRadius: Theme.radiusMd

    anchors.fill: parent
    anchors.margins: -3
    radius: baseRadius + 3
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
}

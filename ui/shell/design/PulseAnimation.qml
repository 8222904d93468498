import QtQuick
import VeltraTeam.Design

// `pulse`: fades its target out and in while `active` (status dots of machines that are
// connecting). Still under reduced motion; the target is left fully visible when it stops.
//
//     PulseAnimation { target: dot; active: root.pulsing }
SequentialAnimation {
    id: root

    property Item target
    property bool active: false

    running: active && !Theme.reducedMotion && target !== null
    loops: Animation.Infinite

    onRunningChanged: {
        if (!running && target)
            target.opacity = 1
    }

    NumberAnimation {
        target: root.target
        property: "opacity"
        from: 1
        to: 0.3
        duration: Theme.pulseDuration / 2
        easing.type: Easing.InOutSine
    }
    NumberAnimation {
        target: root.target
        property: "opacity"
        from: 0.3
        to: 1
        duration: Theme.pulseDuration / 2
        easing.type: Easing.InOutSine
    }
}

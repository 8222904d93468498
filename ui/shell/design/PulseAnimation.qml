import QtQuick
import VeltraTeam.Design

// `pulse`: fades its target out and in while `active` (status dots of machines that are
// connecting). Still under reduced motion and while the target is hidden; the target is left
// fully visible when it stops. It writes the target's opacity, so the target must not bind
// its own. It moves on the motion clock's ticks (MotionClock), not at the display's rate.
//
//     PulseAnimation { target: dot; active: root.pulsing }
MotionTicker {
    id: root

    property Item target
    property bool active: false
    // 1, down to 0.3 halfway through the period, and back.
    readonly property real level: 0.65 + 0.35 * Math.cos(2 * Math.PI * phase)

    running: active && !Theme.reducedMotion && target !== null && target.visible
    period: Theme.pulseDuration

    onLevelChanged: {
        if (target)
            target.opacity = level
    }
}

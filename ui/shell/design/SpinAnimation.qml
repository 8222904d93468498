import QtQuick
import VeltraTeam.Design

// `spin`: turns round and round while running (spinners): the spinning item takes `angle` as
// its rotation. It keeps turning under reduced motion, since it tells that work is going on.
// It moves on the motion clock's ticks (MotionClock), not at the display's rate.
//
//     Canvas { id: ring; rotation: turn.angle }
//     SpinAnimation { id: turn; running: ring.visible }
MotionTicker {
    readonly property real angle: phase * 360

    period: Theme.spinDuration
}

import QtQuick
import VeltraTeam.Design

// `spin`: turns its target round and round while running (spinners). It keeps turning under
// reduced motion, since it tells that work is going on.
RotationAnimator {
    from: 0
    to: 360
    duration: Theme.spinDuration
    loops: Animation.Infinite
}

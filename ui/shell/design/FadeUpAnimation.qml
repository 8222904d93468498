import QtQuick
import VeltraTeam.Design

// `fadeUp`: an item appears by fading in while rising a few pixels, after `delay`
// milliseconds (cards appearing one after another). It starts by itself; under reduced motion
// the item simply shows.
//
// The animation writes only properties of its own, never the item's: an animation that wrote
// the item's `opacity` would remove whatever binding the item has there (a dimmed card would
// end at full opacity). The item takes `opacity` (times its own) and `offset`:
//
//     Rectangle {
//         id: card
//         opacity: appear.opacity * (dimmed ? 0.62 : 1)
//         transform: appear.offset
//         FadeUpAnimation { id: appear; delay: index * 60 }
//     }
SequentialAnimation {
    id: root

    property int delay: 0
    property bool autoStart: true
    // How far the item has faded in: 0 while hidden, 1 once shown.
    readonly property real opacity: fade.opacity
    readonly property Translate offset: Translate {}

    // The animated values live in an object of the animation's own.
    property QtObject _fade: QtObject {
        id: fade
        property real opacity: 1
    }

    Component.onCompleted: {
        if (autoStart)
            start()
    }

    function _hide() {
        if (!Theme.reducedMotion) {
            fade.opacity = 0
            offset.y = Theme.fadeUpDistance
        }
    }

    ScriptAction {
        script: root._hide()
    }
    PauseAnimation {
        // A delegate that is being removed reports the index -1.
        duration: Theme.reducedMotion ? 0 : Math.max(0, root.delay)
    }
    ParallelAnimation {
        NumberAnimation {
            target: fade
            property: "opacity"
            to: 1
            duration: Theme.reducedMotion ? 0 : Theme.fadeUpDuration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: root.offset
            property: "y"
            to: 0
            duration: Theme.reducedMotion ? 0 : Theme.fadeUpDuration
            easing.type: Easing.OutCubic
        }
    }
}

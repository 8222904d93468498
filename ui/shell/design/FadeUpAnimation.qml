import QtQuick
import VeltraTeam.Design

// `fadeUp`: its target appears by fading in while rising a few pixels, after `delay`
// milliseconds (cards appearing one after another). It starts by itself; under reduced motion
// the target simply shows. The target must take the offset as its transform:
//
//     Rectangle {
//         id: card
//         transform: appear.offset
//         FadeUpAnimation { id: appear; target: card; delay: index * 60 }
//     }
SequentialAnimation {
    id: root

    property Item target
    property int delay: 0
    property bool autoStart: true
    readonly property Translate offset: Translate {}

    Component.onCompleted: {
        if (autoStart && target)
            start()
    }

    function _hide() {
        if (!Theme.reducedMotion && target) {
            target.opacity = 0
            offset.y = Theme.fadeUpDistance
        }
    }

    ScriptAction {
        script: root._hide()
    }
    PauseAnimation {
        duration: Theme.reducedMotion ? 0 : root.delay
    }
    ParallelAnimation {
        NumberAnimation {
            target: root.target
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

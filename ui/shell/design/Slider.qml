import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A slider in the console's colours: a thin track filled in the primary tone up to a round
// handle; the handle grows while pressed, focus shows a ring. Arrow keys move it.
//
//     Slider { from: 0; to: player.duration; value: player.position; onMoved: player.seek(value) }
T.Slider {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding, 120)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)
    padding: 6

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: 4
        radius: 2
        color: Theme.neutral.softHover

        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.enabled ? Theme.primary.solid : Theme.textDisabled
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 14
        implicitHeight: 14
        width: control.pressed ? 16 : 14
        height: width
        radius: width / 2
        color: Theme.raised
        border.color: control.enabled ? Theme.primary.solid : Theme.textDisabled
        border.width: 2

        FocusRing {
            baseRadius: width / 2
            visible: control.visualFocus
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// The frame every modal dialog shares: centred over the window on a dimmed backdrop, a raised
// panel with its shadow, fading and growing in, fading out (at once with reduced motion).
// Dialogs set their size, padding, close policy and content.
//
//     DialogFrame {
//         width: Math.min(460, (parent ? parent.width : 460) - 32)
//         contentItem: ColumnLayout { … }
//     }
T.Popup {
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true

    T.Overlay.modal: Rectangle {
        color: Theme.backdrop
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reducedMotion ? 0 : Theme.durationNormal }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: Theme.reducedMotion ? 0 : Theme.durationNormal; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reducedMotion ? 0 : Theme.durationFast }
    }

    background: Rectangle {
        radius: Theme.radiusLg
        color: Theme.raised
        border.width: 1
        border.color: Theme.border

        ElevationShadow {}
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A square button that shows only an icon (close, dismiss, clear). `label` is what screen
// readers say and what the tooltip shows.
//
//     IconButton { iconName: "close"; label: "Close"; onClicked: dialog.close() }
T.AbstractButton {
    id: root

    property string iconName
    property string label
    // The tooltip, when it says less than `label` (which screen readers keep).
    property string title
    property int iconSize: 18
    // "neutral", or a tone name that colours the icon ("danger" for a bin).
    property string tone: "neutral"
    property bool showTooltip: true

    readonly property color _foreground: tone === "neutral"
                                         ? (hovered && enabled ? Theme.text : Theme.textMuted)
                                         : Theme.tone(tone).text

    implicitWidth: Theme.controlHeightSmall
    implicitHeight: Theme.controlHeightSmall
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.name: label

    contentItem: Icon {
        name: root.iconName
        size: root.iconSize
        color: root._foreground
    }

    background: Rectangle {
        radius: Theme.radiusMd
        color: root.enabled && (root.hovered || root.down)
               ? (root.tone === "neutral" ? Theme.hover : Theme.tone(root.tone).soft)
               : "transparent"

        FocusRing {
            visible: root.visualFocus
        }
    }

    Tooltip {
        text: root.title.length > 0 ? root.title : root.label
        visible: root.showTooltip && root.hovered && text.length > 0
    }
}

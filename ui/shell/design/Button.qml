import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// The console's button.
//
// tone: "primary" (the main action, blue), "quiet" (secondary, outlined), "danger" (red),
//       "ghost" (no frame, for toolbars) or "dangerOutline" (red outline; see
//       DeleteOutlineButton).
// busy: shows a spinner and `busyText` and takes no clicks until it clears.
// filled: drawn solid in its tone (primary and danger are; a chosen filter chip of another
//         tone can be too).
//
//     Button { tone: "primary"; text: "Save"; busy: controller.saving; busyText: "Saving…" }
T.Button {
    id: root

    property string tone: "quiet"
    property string iconName
    property bool busy: false
    property string busyText: text
    // Smaller height and padding, for tables and toolbars.
    property bool compact: false
    property bool filled: tone === "primary" || tone === "danger"

    readonly property bool _filled: filled
    readonly property ToneColors _tone: Theme.tone(tone === "dangerOutline" ? "danger" : tone)
    readonly property color _foreground: {
        if (_filled)
            return _tone.onSolid
        if (tone === "dangerOutline")
            return _tone.text
        if (tone === "ghost")
            return hovered && enabled ? Theme.text : Theme.textMuted
        return Theme.text
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: compact ? Theme.controlHeightSmall : Theme.controlHeight
    leftPadding: text.length > 0 ? (compact ? 10 : 14) : (compact ? 6 : 9)
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled || busy ? 1 : 0.45

    font.family: Theme.fontFamily
    font.pixelSize: compact ? Theme.fontSizeSmall : Theme.fontSizeBody
    font.weight: Font.Medium

    Accessible.role: Accessible.Button
    Accessible.name: busy ? busyText : text

    // Busy means no clicks, whatever `enabled` says otherwise.
    Binding {
        target: root
        property: "enabled"
        value: false
        when: root.busy
        restoreMode: Binding.RestoreBindingOrValue
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6

            LoadingIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.busy
                size: root.compact ? 12 : 14
                color: root._foreground
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.busy && root.iconName.length > 0
                name: root.iconName
                size: root.compact ? 16 : 18
                color: root._foreground
            }
            Label {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                text: root.busy ? root.busyText : root.text
                font: root.font
                color: root._foreground
                elide: Text.ElideNone
            }
        }
    }

    background: Rectangle {
        implicitWidth: root.compact ? Theme.controlHeightSmall : Theme.controlHeight
        implicitHeight: root.compact ? Theme.controlHeightSmall : Theme.controlHeight
        radius: Theme.radiusMd
        color: {
            const active = root.enabled && !root.busy
            if (root._filled) {
                if (active && root.down)
                    return root._tone.solidPressed
                return active && root.hovered ? root._tone.solidHover : root._tone.solid
            }
            if (root.tone === "dangerOutline")
                return active && (root.hovered || root.down) ? root._tone.soft : "transparent"
            if (root.tone === "ghost")
                return active && (root.hovered || root.down) ? Theme.hover : "transparent"
            if (active && root.down)
                return Theme.selected
            return active && root.hovered ? Theme.hover : Theme.panel
        }
        border.width: root._filled || root.tone === "ghost" ? 0 : 1
        border.color: root.tone === "dangerOutline" ? root._tone.solid : Theme.borderStrong

        Behavior on color {
            enabled: !Theme.reducedMotion
            ColorAnimation { duration: Theme.durationFast }
        }

        FocusRing {
            visible: root.visualFocus
        }
    }
}

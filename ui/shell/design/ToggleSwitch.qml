import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// An on/off switch with an optional text after it. `toggled()` tells of the user's change;
// `checked` holds the state.
//
//     ToggleSwitch { text: "Enabled"; checked: rule.enabled; onToggled: rule.setEnabled(checked) }
T.Switch {
    id: root

    property string accessibleName: text

    // The text's own left padding makes room for the indicator.
    implicitWidth: (text.length > 0 ? implicitContentWidth : implicitIndicatorWidth) + leftPadding
                   + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding
                    + bottomPadding
    padding: 2
    spacing: 10
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        x: root.leftPadding
        y: (root.height - height) / 2
        implicitWidth: 36
        implicitHeight: 20
        radius: height / 2
        color: root.checked ? (root.hovered ? Theme.primary.solidHover : Theme.primary.solid)
                            : (root.hovered ? Theme.textDisabled : Theme.borderStrong)

        Rectangle {
            width: 16
            height: 16
            radius: 8
            y: 2
            x: root.checked ? parent.width - width - 2 : 2
            color: "#ffffff"
            border.width: root.checked ? 0 : 1
            border.color: Qt.rgba(0, 0, 0, 0.08)

            Behavior on x {
                enabled: !Theme.reducedMotion
                NumberAnimation { duration: Theme.durationFast; easing.type: Easing.OutCubic }
            }
        }

        FocusRing {
            visible: root.visualFocus
            baseRadius: 10
        }
    }

    contentItem: Label {
        leftPadding: root.indicator.width + root.spacing
        visible: root.text.length > 0
        text: root.text
        font: root.font
    }
}

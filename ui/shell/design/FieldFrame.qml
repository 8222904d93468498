import QtQuick
import VeltraTeam.Design

// The box behind text, password, search and select fields: outlined, blue while focused,
// red when the field holds an error.
Rectangle {
    id: root

    property bool focused: false
    property bool hovered: false
    property bool invalid: false
    property bool showFocusRing: false

    implicitWidth: 200
    implicitHeight: Theme.controlHeight
    radius: Theme.radiusMd
    color: enabled ? Theme.panel : Theme.sunken
    border.width: 1
    border.color: {
        if (invalid)
            return Theme.danger.solid
        if (focused)
            return Theme.primary.solid
        return hovered && enabled ? Theme.textDisabled : Theme.borderStrong
    }

    // A soft halo while focused, in the error colour when the field is invalid.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: parent.radius + 3
        color: "transparent"
        border.width: 3
        border.color: root.invalid ? Theme.danger.soft : Theme.primary.soft
        visible: root.focused && !root.showFocusRing
    }

    FocusRing {
        visible: root.showFocusRing
    }
}

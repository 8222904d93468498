import QtQuick
import VeltraTeam.Design

// A data-permission switch drawn in its group's tone (deletion red, VeltraDNS blue). It does
// not flip itself: `clicked()` asks for the change and `checked` follows the stored set, so a
// refused change leaves the switch where it was.
ToggleSwitch {
    id: root

    property string tone: "primary"

    checkable: false

    Binding {
        target: root.indicator
        property: "color"
        value: root.checked ? (root.hovered ? Theme.tone(root.tone).solidHover
                                            : Theme.tone(root.tone).solid)
                            : (root.hovered ? Theme.textDisabled : Theme.borderStrong)
    }
}

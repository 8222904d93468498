import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A result chip of the audit trail: its text, filled in the result's colour (`tone`) while its
// term is the applied search.
T.AbstractButton {
    id: chip

    property bool active: false
    property string tone: "neutral"

    readonly property ToneColors _tone: Theme.tone(tone)

    implicitWidth: chipLabel.implicitWidth + 24
    implicitHeight: Theme.controlHeightSmall
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checked: active

    background: Rectangle {
        objectName: "chipFill"
        radius: height / 2
        color: chip.active ? chip._tone.solid : chip.hovered ? Theme.hover : Theme.panel
        border.width: 1
        border.color: chip.active ? chip._tone.solid : chip._tone.border
        FocusRing {
            visible: chip.visualFocus
        }
    }
    contentItem: Label {
        id: chipLabel
        objectName: "chipText"
        text: chip.text
        horizontalAlignment: Text.AlignHCenter
        color: chip.active ? chip._tone.onSolid : chip._tone.text
        font.pixelSize: Theme.fontSizeSmall
        font.weight: chip.active ? Font.DemiBold : Font.Medium
        elide: Text.ElideNone
    }
}

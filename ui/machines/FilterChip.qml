import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// A filter chip of the machine lists: its text, drawn in `tone` while it is the active one.
T.AbstractButton {
    id: chip

    property bool active: false
    property string tone: "primary"

    readonly property ToneColors _tone: Theme.tone(tone)

    implicitWidth: chipLabel.implicitWidth + 24
    implicitHeight: Theme.controlHeightSmall
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    checkable: false
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checked: active

    background: Rectangle {
        radius: height / 2
        color: chip.active ? chip._tone.solid : chip.hovered ? Theme.hover : Theme.panel
        border.width: 1
        border.color: chip.active ? chip._tone.solid : Theme.border
        FocusRing {
            visible: chip.visualFocus
        }
    }
    contentItem: Label {
        id: chipLabel
        objectName: "chipText"
        text: chip.text
        horizontalAlignment: Text.AlignHCenter
        color: chip.active ? chip._tone.onSolid : Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.weight: chip.active ? Font.DemiBold : Font.Medium
        elide: Text.ElideNone
    }
}

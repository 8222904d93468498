import QtQuick
import VeltraTeam.Design

// A dot and a label on a tint of the tone ("Connected" in green). The dot pulses while
// `pulsing` (machines that are connecting).
//
//     StatusBadge { tone: "warning"; text: "Connecting"; pulsing: true }
Rectangle {
    id: root

    property string tone: "neutral"
    property string text
    property bool pulsing: false
    property bool compact: false

    readonly property ToneColors _tone: Theme.tone(tone)

    implicitWidth: row.implicitWidth + (compact ? 14 : 18)
    implicitHeight: compact ? 20 : 24
    radius: height / 2
    color: _tone.soft
    border.width: 1
    border.color: _tone.border

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            id: dot
            objectName: "statusDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: root._tone.solid

            PulseAnimation {
                target: dot
                active: root.pulsing
            }
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root._tone.text
            font.pixelSize: root.compact ? Theme.fontSizeCaption : Theme.fontSizeSmall
            font.weight: Font.Medium
            elide: Text.ElideNone
        }
    }
}

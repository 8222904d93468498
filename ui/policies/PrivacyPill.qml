import QtQuick
import VeltraTeam.Design

// The state of a privacy row: green when enabled ("Enabled and Required", "Enabled"), grey
// when "Disabled".
Rectangle {
    id: root

    property string text
    property bool enabled: false

    readonly property ToneColors _tone: Theme.tone(enabled ? "success" : "neutral")

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 22
    radius: height / 2
    color: _tone.soft
    border.width: 1
    border.color: _tone.border
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        objectName: "privacyPillText"
        anchors.centerIn: parent
        text: root.text
        color: root._tone.text
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        elide: Text.ElideNone
    }
}

import QtQuick
import VeltraTeam.Design
import VeltraTeam.Live

// The top bar's status pill: the fleet's health in a few words, in its tone; "Status not
// updating" in grey while the live status feed is down.
Rectangle {
    id: root
    objectName: "fleetHealthPill"

    property string text: AlertCenter.pillText
    property string tone: AlertCenter.pillTone
    readonly property ToneColors _tone: Theme.tone(tone)

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 28
    radius: 14
    color: _tone.soft
    border.color: _tone.border

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: root._tone.solid
        }
        Label {
            objectName: "fleetHealthText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root._tone.text
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.DemiBold
            elide: Text.ElideNone
        }
    }
}

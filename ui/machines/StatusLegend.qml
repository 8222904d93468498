import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The lists' legend: a dot each for "Connected", "Connecting" and "Offline".
RowLayout {
    spacing: 14

    Repeater {
        model: [{ text: "Connected", tone: "success" }, { text: "Connecting", tone: "warning" },
                { text: "Offline", tone: "neutral" }]
        delegate: RowLayout {
            required property var modelData
            spacing: 6
            Rectangle {
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: Theme.tone(parent.modelData.tone).solid
            }
            Label {
                text: parent.modelData.text
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideNone
            }
        }
    }
}

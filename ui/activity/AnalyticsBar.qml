import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One labelled bar of the analytics cards: the label, the figure at the right, and a track
// filled to `fraction` (0 to 1) in the tone's colour.
ColumnLayout {
    id: root

    property string label
    property string figure
    property real fraction: 0
    property string tone: "primary"

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + figure

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            objectName: "barLabel"
            Layout.fillWidth: true
            text: root.label
            font.weight: Font.Medium
        }
        Label {
            objectName: "barFigure"
            text: root.figure
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            elide: Text.ElideNone
        }
    }
    Rectangle {
        id: track
        Layout.fillWidth: true
        implicitHeight: 8
        radius: 4
        color: Theme.sunken

        Rectangle {
            objectName: "barFill"
            width: track.width * Math.max(0, Math.min(1, root.fraction))
            height: parent.height
            radius: 4
            color: Theme.tone(root.tone).solid
        }
    }
}

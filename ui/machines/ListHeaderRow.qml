import QtQuick
import VeltraTeam.Design

// The heading row of a machine list: the column titles in capitals over cells `widths` wide.
Rectangle {
    id: root

    property var titles: []
    property var widths: []

    implicitHeight: 38
    color: Theme.sunken

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }

    Row {
        x: 8
        height: parent.height

        Repeater {
            model: root.titles
            delegate: Label {
                required property var modelData
                required property int index
                width: root.widths[index] ?? 0
                height: parent.height
                leftPadding: 10
                rightPadding: 10
                text: modelData
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                font.capitalization: Font.AllUppercase
                Accessible.role: Accessible.ColumnHeader
            }
        }
    }
}

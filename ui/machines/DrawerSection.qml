import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One section of a drawer tab: a small capitalised heading ("AGENT SETUP") over its content.
ColumnLayout {
    id: root

    property string title
    default property alias content: body.data
    property alias actions: actionRow.data

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: root.title
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
        }
        RowLayout {
            id: actionRow
            spacing: 8
        }
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        spacing: 8
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One of the report's top lists: its heading, then each name with its time; "—" when empty.
ColumnLayout {
    id: root

    property string title
    // [{name, duration}]
    property var rows: []

    spacing: 6

    Label {
        Layout.fillWidth: true
        text: root.title
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
    }
    Label {
        objectName: "topEmpty"
        visible: root.rows.length === 0
        text: "—"
        color: Theme.textMuted
    }
    Repeater {
        model: root.rows
        delegate: RowLayout {
            id: line
            required property var modelData
            objectName: "topRow"
            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "topName"
                Layout.fillWidth: true
                text: line.modelData.name
            }
            Label {
                objectName: "topDuration"
                text: line.modelData.duration
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideNone
            }
        }
    }
}

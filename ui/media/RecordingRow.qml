import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One recording in the list: its start, an "On-demand" badge, length and size, "Play", and for
// those who may delete a selection box and a bin. Tinted blue when selected, purple while it
// plays.
Rectangle {
    id: row

    required property string recordingId
    required property string startText
    required property string detailText
    required property bool onDemand
    required property bool selected
    required property bool playing
    property bool canDelete: false

    signal playRequested()
    signal selectToggled(bool checked)
    signal deleteRequested()

    objectName: "recordingRow"
    implicitHeight: 52
    radius: Theme.radiusMd
    color: playing ? Theme.accent.soft : selected ? Theme.primary.soft : Theme.panel
    border.color: playing ? Theme.accent.border : selected ? Theme.primary.border : Theme.border
    border.width: 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 10

        CheckBox {
            objectName: "recordingCheck"
            visible: row.canDelete
            checked: row.selected
            Accessible.name: "Select recording from " + row.startText
            onToggled: row.selectToggled(checked)
        }
        Icon {
            name: "movie"
            color: Theme.textMuted
            size: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 8
                Label {
                    objectName: "recordingStart"
                    text: row.startText
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
                StatusBadge {
                    objectName: "onDemandBadge"
                    visible: row.onDemand
                    compact: true
                    tone: "primary"
                    text: "On-demand"
                }
            }
            Label {
                objectName: "recordingDetail"
                Layout.fillWidth: true
                text: row.detailText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
        Button {
            objectName: "playButton"
            compact: true
            iconName: "play_arrow"
            text: "Play"
            onClicked: row.playRequested()
        }
        IconButton {
            objectName: "recordingDelete"
            visible: row.canDelete
            iconName: "delete"
            tone: "danger"
            label: "Delete recording from " + row.startText
            title: "Delete recording"
            onClicked: row.deleteRequested()
        }
    }
}

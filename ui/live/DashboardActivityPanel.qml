import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The fleet's tracked time of the last seven days, in four columns by category.
SectionCard {
    id: root

    required property DashboardModel dashboard

    objectName: "activityPanel"
    title: "Fleet activity"

    Label {
        objectName: "trackedTotal"
        text: root.dashboard.trackedText
        font.pixelSize: Theme.fontSizeDisplay
        font.weight: Font.Bold
        elide: Text.ElideNone
    }
    Label {
        Layout.fillWidth: true
        text: "Tracked time by category (last 7 days)"
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 130
        spacing: 10

        Repeater {
            model: root.dashboard.activityColumns
            delegate: ColumnLayout {
                id: bar
                required property var modelData
                objectName: "activityColumn"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 4

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Rectangle {
                        id: barFill
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(34, parent.width)
                        height: Math.max(2, (parent.height - 18) * bar.modelData.ratio)
                        radius: 4
                        color: Theme.tone(bar.modelData.tone).solid
                        opacity: bar.modelData.hasTime ? 1 : 0.25
                    }
                    Label {
                        anchors.bottom: barFill.top
                        anchors.bottomMargin: 2
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: bar.modelData.hoursText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeCaption
                        font.weight: Font.DemiBold
                        elide: Text.ElideNone
                    }
                    HoverHandler {
                        id: barHover
                    }
                    Tooltip {
                        text: bar.modelData.tooltip
                        visible: barHover.hovered
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: bar.modelData.label
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeCaption
                    elide: Text.ElideNone
                }
            }
        }
    }
}

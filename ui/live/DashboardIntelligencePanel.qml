import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// "System Intelligence": the chip and the rule-based remarks about the fleet.
SectionCard {
    id: root

    required property DashboardModel dashboard
    property int columns: 2

    objectName: "intelligencePanel"
    title: "System Intelligence"
    subtitle: "Rule-based operational insights"
    iconName: "insights"
    actions: [
        StatusBadge {
            objectName: "intelligenceChip"
            tone: root.dashboard.chipTone
            text: root.dashboard.chipText
        }
    ]

    GridLayout {
        Layout.fillWidth: true
        columns: root.columns
        columnSpacing: 16
        rowSpacing: 10

        Repeater {
            model: root.dashboard.insights
            delegate: RowLayout {
                id: insight
                required property var modelData
                objectName: "insight"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 10

                Icon {
                    Layout.alignment: Qt.AlignTop
                    name: insight.modelData.mark
                    size: 18
                    color: Theme.tone(insight.modelData.tone).text
                }
                Label {
                    objectName: "insightText"
                    Layout.fillWidth: true
                    text: insight.modelData.text
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textMuted
                }
            }
        }
    }
}

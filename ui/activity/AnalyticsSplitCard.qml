import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// "Total tracked time": the total, then one bar per category with "{duration} · {share}%".
SectionCard {
    id: root

    required property AnalyticsController controller

    objectName: "analyticsSplitCard"
    title: "Total tracked time"
    iconName: "schedule"

    Label {
        objectName: "splitTotal"
        Layout.fillWidth: true
        text: root.controller.totalText
        font.pixelSize: Theme.fontSizeDisplay
        font.weight: Font.Bold
    }
    Repeater {
        model: root.controller.splitBars
        delegate: AnalyticsBar {
            required property var modelData
            objectName: "splitBar" + modelData.key
            Layout.fillWidth: true
            label: modelData.label
            figure: modelData.text
            fraction: modelData.fraction
            tone: modelData.tone
        }
    }
}

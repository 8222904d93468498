import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// "Top applications": each application with its time and a bar relative to the first.
SectionCard {
    id: root

    required property AnalyticsController controller

    objectName: "analyticsTopApplicationsCard"
    title: "Top applications"
    iconName: "apps"

    Repeater {
        model: root.controller.topApplications
        delegate: AnalyticsBar {
            required property var modelData
            required property int index
            objectName: "topApplication" + index
            Layout.fillWidth: true
            label: modelData.name
            figure: modelData.text
            fraction: modelData.fraction
            tone: "primary"
        }
    }
    Label {
        Layout.fillWidth: true
        visible: root.controller.topApplications.length === 0
        text: "—"
        color: Theme.textMuted
    }
}

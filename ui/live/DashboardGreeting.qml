import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The dashboard's first row: the greeting, today's date and the fleet's health in a pill.
RowLayout {
    id: root

    required property DashboardModel dashboard

    spacing: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Label {
            objectName: "greeting"
            Layout.fillWidth: true
            text: root.dashboard.greeting
            font.pixelSize: Theme.fontSizeHeading
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "dateLine"
            Layout.fillWidth: true
            text: root.dashboard.dateLine()
            color: Theme.textMuted
        }
    }
    Rectangle {
        id: healthPill
        objectName: "dashboardHealth"
        readonly property ToneColors tone: Theme.tone(root.dashboard.healthTone)
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: healthRow.implicitWidth + 24
        implicitHeight: 32
        radius: 16
        color: tone.soft
        border.color: tone.border
        Accessible.role: Accessible.StaticText
        Accessible.name: root.dashboard.healthLabel

        Row {
            id: healthRow
            anchors.centerIn: parent
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: healthPill.tone.solid
            }
            Label {
                objectName: "dashboardHealthText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.dashboard.healthLabel
                color: healthPill.tone.text
                font.weight: Font.DemiBold
                elide: Text.ElideNone
            }
        }
    }
}

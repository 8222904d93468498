import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines

// The drawer's recent activity: the workstation's ten newest audit events, read each time the
// tab opens.
DrawerSection {
    id: root

    required property MachineDetailController controller

    title: "RECENT ACTIVITY"

    LoadingIndicator {
        objectName: "activityLoading"
        visible: root.controller.activityLoading
        text: "Loading…"
    }

    Rectangle {
        objectName: "activityFailure"
        Layout.fillWidth: true
        visible: root.controller.activityFailed
        implicitHeight: failureColumn.implicitHeight + 24
        radius: Theme.radiusMd
        color: Theme.danger.soft
        border.width: 1
        border.color: Theme.danger.border
        ColumnLayout {
            id: failureColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            Label {
                text: "Could not load activity"
                color: Theme.danger.text
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "activityErrorText"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.controller.activityError
                color: Theme.danger.text
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: "This is not the same as no activity having been recorded."
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }
    }

    Label {
        objectName: "activityEmpty"
        visible: !root.controller.activityLoading && !root.controller.activityFailed
                 && root.controller.activity.length === 0
        text: "No activity recorded"
        color: Theme.textMuted
    }

    Repeater {
        model: root.controller.activity
        delegate: Rectangle {
            id: item
            required property var modelData
            objectName: "activityItem"
            Layout.fillWidth: true
            implicitHeight: itemRow.implicitHeight + 20
            radius: Theme.radiusMd
            color: modelData.failed ? Theme.danger.soft : Theme.sunken
            border.width: 1
            border.color: modelData.failed ? Theme.danger.border : Theme.border

            RowLayout {
                id: itemRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "activityType"
                        Layout.fillWidth: true
                        text: item.modelData.type
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.DemiBold
                        color: item.modelData.failed ? Theme.danger.text : Theme.text
                    }
                    Label {
                        objectName: "activityDetail"
                        Layout.fillWidth: true
                        text: item.modelData.detail
                        font.pixelSize: Theme.fontSizeCaption
                        color: item.modelData.failed ? Theme.danger.text : Theme.textMuted
                    }
                }
                Label {
                    text: item.modelData.time
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSubtle
                }
            }
        }
    }
}

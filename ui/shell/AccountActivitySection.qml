import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Shell

// "My Activity": the administrator's recent audit events, or why there are none.
ColumnLayout {
    id: root

    required property AccountController account

    objectName: "activitySection"
    spacing: 10

    AccountSectionHeading { text: "RECENT ACTIVITY" }

    LoadingIndicator {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        visible: root.account.activityLoading
    }

    Label {
        objectName: "activityEmpty"
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        visible: !root.account.activityLoading && root.account.activityRows.length === 0
        horizontalAlignment: Text.AlignHCenter
        text: root.account.activityEmptyText
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: Theme.textSubtle
    }

    Repeater {
        model: root.account.activityRows
        delegate: Rectangle {
            id: activityRow
            required property var modelData
            objectName: "activityRow"
            Layout.fillWidth: true
            implicitHeight: 54
            radius: Theme.radiusMd
            color: Theme.sunken
            border.width: 1
            border.color: Theme.border

            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.accessibleName

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12

                Rectangle {
                    objectName: "activityMark"
                    implicitWidth: 30
                    implicitHeight: 30
                    radius: 15
                    color: Theme.tone(activityRow.modelData.tone).soft

                    Icon {
                        anchors.centerIn: parent
                        name: activityRow.modelData.iconName
                        size: 16
                        color: Theme.tone(activityRow.modelData.tone).text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Label {
                        Layout.fillWidth: true
                        text: activityRow.modelData.label
                        font.weight: Font.Medium
                    }
                    Label {
                        Layout.fillWidth: true
                        text: activityRow.modelData.detail
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
                ColumnLayout {
                    spacing: 2

                    Label {
                        Layout.alignment: Qt.AlignRight
                        text: activityRow.modelData.time
                        font.pixelSize: Theme.fontSizeSmall
                        color: Theme.textMuted
                    }
                    Label {
                        Layout.alignment: Qt.AlignRight
                        text: activityRow.modelData.date
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSubtle
                    }
                }
            }
        }
    }
}

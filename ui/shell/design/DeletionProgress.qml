import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// How far a background deletion got, over a list: a spinner, "Deleting in the background" and
// `detailText` ("· {scope} · {processed} of {total} · {bytes} freed"), a bar at `percent`, and
// "You can keep working; this page refreshes when it finishes." It only shows what it is given:
// DeletionJobStrip (VeltraTeam.Shell) follows the job on the service and fills it in.
Rectangle {
    id: root

    property string detailText: "· … · queued"
    property int percent: 0

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 24
    radius: Theme.radiusMd
    color: Theme.primary.soft
    border.width: 1
    border.color: Theme.primary.border

    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Deleting in the background"
    Accessible.description: detailText

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            LoadingIndicator {
                size: 16
                color: Theme.primary.text
            }
            Label {
                objectName: "jobTitle"
                text: "Deleting in the background"
                font.weight: Font.DemiBold
                color: Theme.primary.text
            }
            Label {
                objectName: "jobDetail"
                Layout.fillWidth: true
                text: root.detailText
                color: Theme.text
            }
        }

        Rectangle {
            objectName: "jobBar"
            Layout.fillWidth: true
            implicitHeight: 6
            radius: 3
            color: Theme.sunken

            Rectangle {
                objectName: "jobBarFill"
                width: parent.width * root.percent / 100
                height: parent.height
                radius: parent.radius
                color: Theme.primary.solid

                Behavior on width {
                    enabled: !Theme.reducedMotion
                    NumberAnimation { duration: Theme.durationNormal }
                }
            }
        }

        Label {
            Layout.fillWidth: true
            text: "You can keep working; this page refreshes when it finishes."
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }
}

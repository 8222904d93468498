import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The red strip that says maintenance mode suspends protection; shown only while `active`.
// `compact` is the smaller form of the machine drawer and the guard editor.
//
//     MaintenanceWarning { active: editor.maintenanceOn; compact: true }
Rectangle {
    id: root

    property bool active: false
    property bool compact: false

    visible: active
    implicitWidth: 480
    implicitHeight: row.implicitHeight + (compact ? 14 : 24)
    radius: Theme.radiusMd
    color: Theme.danger.soft
    border.width: 1
    border.color: Theme.danger.border

    Accessible.role: Accessible.AlertMessage
    Accessible.name: title.text + " " + body.text

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: root.compact ? 10 : 14
        anchors.rightMargin: root.compact ? 10 : 14
        spacing: root.compact ? 8 : 12

        Icon {
            Layout.alignment: Qt.AlignTop
            name: "warning"
            size: root.compact ? 16 : 20
            color: Theme.danger.text
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                id: title
                objectName: "maintenanceWarningTitle"
                Layout.fillWidth: true
                text: "Maintenance mode ON — protection suspended."
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.danger.text
                font.weight: Font.Bold
                font.pixelSize: root.compact ? Theme.fontSizeSmall : Theme.fontSizeBody
            }
            Label {
                id: body
                objectName: "maintenanceWarningText"
                Layout.fillWidth: true
                text: "Any tamper lock is released and new ones are suppressed for this scope. Turn it OFF to resume Anti-Tamper."
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.danger.text
                font.pixelSize: root.compact ? Theme.fontSizeCaption : Theme.fontSizeSmall
            }
        }
    }
}

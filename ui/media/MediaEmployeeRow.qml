import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// One employee in the media pages' list: initials, name, "{machine} · {department}" and the
// workstation's status.
T.ItemDelegate {
    id: row

    required property string workstationId
    required property string employee
    required property string initials
    required property string dept
    required property string vm
    required property string statusLabel
    required property string statusTone
    property bool chosen: false

    signal chosenRequested()

    objectName: "mediaEmployeeRow"
    implicitHeight: 56
    padding: 10
    onClicked: chosenRequested()
    Accessible.name: employee

    background: Rectangle {
        color: row.chosen ? Theme.primary.soft : row.hovered ? Theme.hover : "transparent"
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 3
            visible: row.chosen
            color: Theme.primary.solid
        }
    }

    contentItem: RowLayout {
        spacing: 10
        Avatar {
            name: row.employee
            initials: row.initials
            size: 32
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: row.employee
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: row.vm + " · " + row.dept
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
        StatusBadge {
            compact: true
            tone: row.statusTone
            text: row.statusLabel
        }
    }
}

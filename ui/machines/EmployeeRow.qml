import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines

// One employee of the Employees list, over the row's fleet entry (`model`).
Rectangle {
    id: row

    required property var model
    required property int index
    property var widths: []
    // {text, badge, badgeTone}
    property var breakToday: ({})
    property bool last: false
    // Whether an employee's monitoring history can be shown, and whether this row's is open.
    property bool hasHistory: false
    property bool historyOpen: false

    signal historyClicked()

    objectName: "employeeRow"
    implicitHeight: 56
    color: rowHover.hovered ? Theme.hover : "transparent"
    Accessible.role: Accessible.Row
    Accessible.name: row.model.employee

    HoverHandler {
        id: rowHover
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
        visible: !row.last
    }

    Row {
        x: 8
        height: parent.height

        // Employee: initials with a green dot while connected, and the name.
        Item {
            width: row.widths[0] ?? 0
            height: parent.height
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 10
                Item {
                    implicitWidth: 30
                    implicitHeight: 30
                    Avatar {
                        initials: row.model.initials
                        name: row.model.employee
                        size: 30
                    }
                    Rectangle {
                        objectName: "onlineDot"
                        visible: row.model.status === "connected"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 10
                        height: 10
                        radius: 5
                        color: Theme.success.solid
                        border.width: 2
                        border.color: Theme.panel
                    }
                }
                Label {
                    objectName: "employeeName"
                    Layout.fillWidth: true
                    text: row.model.employee
                    font.weight: Font.Medium
                }
            }
        }
        CellText {
            objectName: "employeeEmail"
            width: row.widths[1] ?? 0
            text: row.model.email
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
        CellText {
            objectName: "employeeDept"
            width: row.widths[2] ?? 0
            text: row.model.dept
            font.pixelSize: Theme.fontSizeSmall
        }
        CellText {
            objectName: "employeeVm"
            width: row.widths[3] ?? 0
            text: row.model.vm
            font.weight: Font.Medium
        }
        Item {
            width: row.widths[4] ?? 0
            height: parent.height
            StatusBadge {
                objectName: "employeeStatus"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                tone: row.model.statusTone
                text: row.model.statusLabel
                pulsing: row.model.statusPulses
            }
        }
        // Break Today.
        Item {
            width: row.widths[5] ?? 0
            height: parent.height
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                Label {
                    objectName: "breakToday"
                    text: row.breakToday.text ?? "None"
                    color: text === "None" ? Theme.textSubtle : Theme.text
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideNone
                }
                StatusBadge {
                    objectName: "breakBadge"
                    visible: (row.breakToday.badge ?? "").length > 0
                    compact: true
                    tone: row.breakToday.badgeTone || "warning"
                    text: row.breakToday.badge ?? ""
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
        CellText {
            objectName: "employeeLastSeen"
            width: row.widths[6] ?? 0
            text: row.model.lastSeen
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
        Item {
            width: row.widths[7] ?? 0
            height: parent.height
            Row {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                ViewButton {
                    vmId: row.model.id
                    status: row.model.status
                    text: "View VM"
                }
                Button {
                    objectName: "historyButton"
                    visible: row.hasHistory
                    compact: true
                    tone: row.historyOpen ? "primary" : "quiet"
                    iconName: "history"
                    text: "Activity"
                    Accessible.name: "Activity of " + row.model.employee
                    onClicked: row.historyClicked()
                }
            }
        }
    }
}

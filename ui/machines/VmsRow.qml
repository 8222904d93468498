import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines
import VeltraTeam.Live

// One workstation of the Virtual Machines list, over the row's fleet entry (`model`).
Rectangle {
    id: row

    required property var model
    required property int index
    property var widths: []
    property bool superAdmin: false
    property bool locked: false
    property bool maintenance: false
    // Its detail drawer is open: the row is tinted.
    property bool open: false
    property bool last: false

    signal detailsClicked(string id)
    signal deleteClicked(string id)

    readonly property var _cpu: MachineFaces.cpuGauge(model.cpu)
    readonly property var _ram: MachineFaces.ramGauge(model.ram)

    objectName: "vmRow"
    implicitHeight: 56
    color: open ? Theme.selected : rowHover.hovered ? Theme.hover : "transparent"
    Accessible.role: Accessible.Row
    Accessible.name: row.model.vm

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

        // Employee: initials, name, department.
        Item {
            width: row.widths[0] ?? 0
            height: parent.height
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 10
                Avatar {
                    initials: row.model.initials
                    name: row.model.employee
                    size: 30
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        objectName: "vmEmployee"
                        Layout.fillWidth: true
                        text: row.model.employee
                        font.weight: Font.Medium
                        // A narrow column wraps the name between words before it cuts it.
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                    }
                    Label {
                        objectName: "vmDept"
                        Layout.fillWidth: true
                        text: row.model.dept
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }
        }
        CellText {
            objectName: "vmName"
            width: row.widths[1] ?? 0
            text: row.model.vm
            font.weight: Font.Medium
        }
        CellText {
            objectName: "vmCode"
            width: row.widths[2] ?? 0
            text: row.model.vmId
            font.family: "monospace"
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.textMuted
        }
        CellText {
            objectName: "vmAddress"
            width: row.widths[3] ?? 0
            text: row.model.ip
            font.family: "monospace"
            font.pixelSize: Theme.fontSizeSmall
        }
        CellText {
            objectName: "vmOs"
            width: row.widths[4] ?? 0
            text: row.model.os
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.WordWrap
            maximumLineCount: 2
        }
        CellText {
            objectName: "vmAgent"
            width: row.widths[5] ?? 0
            text: row.model.agent
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.textMuted
        }
        // Status, with the LOCKED and MAINT badges.
        Item {
            width: row.widths[6] ?? 0
            height: parent.height
            Flow {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                StatusBadge {
                    objectName: "vmStatus"
                    compact: true
                    tone: row.model.statusTone
                    text: row.model.statusLabel
                    pulsing: row.model.statusPulses
                }
                HintArea {
                    visible: row.locked
                    hint: "An employee is locked out over a tamper violation"
                    StatusBadge {
                        objectName: "lockedBadge"
                        compact: true
                        tone: "danger"
                        text: "LOCKED"
                    }
                }
                HintArea {
                    visible: row.maintenance
                    hint: "Maintenance mode is ON — tamper protection is suspended on this machine"
                    StatusBadge {
                        objectName: "maintBadge"
                        compact: true
                        tone: "warning"
                        text: "MAINT"
                    }
                }
            }
        }
        GaugeCell {
            objectName: "vmCpu"
            width: row.widths[7] ?? 0
            gauge: row._cpu
        }
        GaugeCell {
            objectName: "vmRam"
            width: row.widths[8] ?? 0
            gauge: row._ram
        }
        CellText {
            objectName: "vmNetwork"
            width: row.widths[9] ?? 0
            text: row.model.netLabel
            font.pixelSize: Theme.fontSizeSmall
            color: {
                const tone = MachineFaces.netTone(row.model.netLabel)
                return tone === "neutral" ? Theme.textSubtle : Theme.tone(tone).text
            }
        }
        CellText {
            objectName: "vmLastSeen"
            width: row.widths[10] ?? 0
            text: row.model.lastSeen
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.textMuted
            wrapMode: Text.WordWrap
            maximumLineCount: 2
        }
        // Actions.
        Item {
            width: row.widths[11] ?? 0
            height: parent.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                spacing: 6
                ViewButton {
                    vmId: row.model.id
                    status: row.model.status
                }
                HintArea {
                    hint: "View VM details"
                    Button {
                        objectName: "detailsButton"
                        compact: true
                        text: "Details"
                        Accessible.name: "Details of " + row.model.vm
                        onClicked: row.detailsClicked(row.model.id)
                    }
                }
                HintArea {
                    visible: row.superAdmin
                    hint: "Delete " + row.model.vm
                    Button {
                        objectName: "deleteButton"
                        compact: true
                        tone: "dangerOutline"
                        text: "Delete"
                        Accessible.name: "Delete " + row.model.vm
                        onClicked: row.deleteClicked(row.model.id)
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Activity

// The audit table: "Timestamp (UTC)", "Event", "Administrator", "VM", "Source IP", "Result"
// over the controller's rows, alternate rows shaded, the row under the pointer highlighted.
// A load error replaces the rows with one red row; with no rows and no error one row says so.
// Below 900 pixels the table scrolls sideways.
Rectangle {
    id: root

    required property AuditTrailController controller

    readonly property var titles: ["Timestamp (UTC)", "Event", "Administrator", "VM",
                                   "Source IP", "Result"]
    readonly property var minWidths: [170, 200, 160, 150, 120, 100]
    readonly property int _minTotal: minWidths.reduce((sum, w) => sum + w, 0)
    // Room left over goes to the event column.
    readonly property var widths: {
        const extra = Math.max(0, sideways.width - _minTotal)
        return minWidths.map((w, i) => i === 1 ? w + extra : w)
    }
    readonly property int _total: Math.max(900, _minTotal)

    implicitHeight: header.height + body.implicitHeight + 2
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: Theme.border
    clip: true
    Accessible.role: Accessible.Table
    Accessible.name: "Audit events"

    Flickable {
        id: sideways
        objectName: "auditSideways"
        anchors.fill: parent
        anchors.margins: 1
        contentWidth: Math.max(width, root._total)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true
        T.ScrollBar.horizontal: ScrollBar {}

        Column {
            width: sideways.contentWidth

            Rectangle {
                id: header
                width: parent.width
                height: 38
                color: Theme.sunken
                Row {
                    x: 8
                    height: parent.height
                    Repeater {
                        model: root.titles
                        delegate: Label {
                            required property string modelData
                            required property int index
                            width: root.widths[index] ?? 0
                            height: parent.height
                            leftPadding: 10
                            rightPadding: 10
                            text: modelData
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeCaption
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                            font.capitalization: Font.AllUppercase
                            Accessible.role: Accessible.ColumnHeader
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.border
                }
            }

            Column {
                id: body
                width: parent.width

                // The error row, the loading row, or the empty row.
                Item {
                    width: parent.width
                    height: 64
                    visible: root.controller.loadError.length > 0
                             || root.controller.rows.length === 0
                    LoadingIndicator {
                        objectName: "auditLoading"
                        anchors.centerIn: parent
                        visible: root.controller.loading && root.controller.rows.length === 0
                                 && root.controller.loadError.length === 0
                        size: 16
                        text: "Loading…"
                    }
                    Label {
                        objectName: "auditError"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 32)
                        visible: root.controller.loadError.length > 0
                        text: root.controller.loadError
                        color: Theme.danger.text
                    }
                    Label {
                        objectName: "auditEmpty"
                        anchors.centerIn: parent
                        visible: !root.controller.loading && root.controller.loadError.length === 0
                                 && root.controller.rows.length === 0
                        text: "No audit events match this filter"
                        color: Theme.textSubtle
                    }
                }

                Repeater {
                    model: root.controller.loadError.length > 0 ? [] : root.controller.rows
                    delegate: Rectangle {
                        id: line
                        required property var modelData
                        required property int index

                        objectName: "auditRow"
                        width: body.width
                        height: 44
                        color: hover.hovered ? Theme.hover
                             : index % 2 === 1 ? Theme.sunken : "transparent"
                        opacity: root.controller.loading ? 0.6 : 1
                        Accessible.role: Accessible.Row
                        Accessible.name: modelData.event

                        HoverHandler {
                            id: hover
                        }

                        Row {
                            x: 8
                            height: parent.height
                            AuditCell {
                                objectName: "auditTime"
                                width: root.widths[0] ?? 0
                                text: line.modelData.time
                                color: Theme.textMuted
                            }
                            AuditCell {
                                objectName: "auditEvent"
                                width: root.widths[1] ?? 0
                                text: line.modelData.event
                                font.weight: Font.Medium
                            }
                            AuditCell {
                                objectName: "auditAdministrator"
                                width: root.widths[2] ?? 0
                                text: line.modelData.administrator
                            }
                            AuditCell {
                                objectName: "auditVm"
                                width: root.widths[3] ?? 0
                                text: line.modelData.vm
                            }
                            AuditCell {
                                objectName: "auditSource"
                                width: root.widths[4] ?? 0
                                text: line.modelData.source
                                font.family: Theme.monoFontFamily
                                color: Theme.textMuted
                            }
                            Item {
                                width: root.widths[5] ?? 0
                                height: parent.height
                                StatusBadge {
                                    objectName: "auditResult"
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    compact: true
                                    tone: line.modelData.resultTone
                                    text: line.modelData.result
                                }
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.border
                            visible: line.index < root.controller.rows.length - 1
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A table of rows under a header of column titles (shown in capitals).
//
// columns: [{ key, title, width, fill, align, delegate }] — `width` in pixels, or `fill`, a
//          share of the room left (1 when neither is given); `align` "left", "right" or
//          "center"; `delegate` a Component for the cell, created with the required
//          properties `row` (the row object), `value` (row[key]) and `rowIndex`:
//              Component { Avatar { required property var row; required property var value;
//                                   required property int rowIndex; name: row.name } }
// rows: a list of objects.
// loading: shows only the row "Loading…"; without rows `emptyText` ("Nothing here yet.").
// groupKey: a field to group by; each group opens with "<group> · <count>".
// rowTone(row): a tone name tinting the row, or "". rowDimmed(row): draw the row faded.
// The table sizes itself to its rows; give it a height and it scrolls instead.
Item {
    id: root

    property var columns: []
    property var rows: []
    property bool loading: false
    property string loadingText: "Loading…"
    property string emptyText: "Nothing here yet."
    property string groupKey
    property var rowTone: null
    property var rowDimmed: null
    property string footerText
    property string accessibleName
    property int rowHeight: 48

    signal rowClicked(var row, int rowIndex)

    readonly property var _lines: loading ? [] : Design.tableLines(rows || [], groupKey)
    readonly property var _widths: {
        const cols = root.columns || []
        const total = Math.max(0, root.width - 2 * _sidePadding)
        let fixed = 0
        let shares = 0
        for (const c of cols) {
            if (c.width !== undefined)
                fixed += c.width
            else
                shares += c.fill !== undefined ? c.fill : 1
        }
        const rest = Math.max(0, total - fixed)
        return cols.map(c => c.width !== undefined
                        ? c.width : rest * (c.fill !== undefined ? c.fill : 1) / Math.max(shares, 1))
    }
    readonly property int _sidePadding: 8

    implicitWidth: 600
    implicitHeight: frame.implicitHeight + (footer.visible ? footer.implicitHeight + 8 : 0)

    Accessible.role: Accessible.Table
    Accessible.name: accessibleName

    function _align(column) {
        return column.align === "right" ? Text.AlignRight
             : column.align === "center" ? Text.AlignHCenter : Text.AlignLeft
    }

    function _text(value) {
        if (value === undefined || value === null)
            return ""
        return String(value)
    }

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.visible ? footer.top : parent.bottom
        anchors.bottomMargin: footer.visible ? 8 : 0
        implicitHeight: header.height + body.implicitHeight + 2
        radius: Theme.radiusLg
        color: Theme.panel
        border.width: 1
        border.color: Theme.border
        clip: true

        Rectangle {
            id: header
            x: 1
            y: 1
            width: parent.width - 2
            height: 38
            radius: Theme.radiusLg - 1
            color: Theme.sunken

            // Square lower corners under the rounded top.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.radius
                color: parent.color
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.border
            }

            Row {
                x: root._sidePadding - 1
                height: parent.height

                Repeater {
                    model: root.columns

                    delegate: Item {
                        id: headCell
                        required property var modelData
                        required property int index

                        width: root._widths[index] ?? 0
                        height: parent.height

                        Label {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            text: headCell.modelData.title ?? ""
                            horizontalAlignment: root._align(headCell.modelData)
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeCaption
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                            font.capitalization: Font.AllUppercase
                            Accessible.role: Accessible.ColumnHeader
                        }
                    }
                }
            }
        }

        ListView {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 1
            anchors.topMargin: 0
            implicitHeight: root.loading || root._lines.length === 0 ? stateRow.implicitHeight
                                                                     : contentHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root._lines
            interactive: contentHeight > height
            T.ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: line
                required property var modelData
                required property int index

                readonly property bool isGroup: modelData.kind === "group"
                readonly property var row: modelData.row
                readonly property string tone: !isGroup && typeof root.rowTone === "function"
                                               ? (root.rowTone(row) || "") : ""

                width: ListView.view.width
                height: isGroup ? 34 : root.rowHeight

                Rectangle {
                    anchors.fill: parent
                    color: line.isGroup ? Theme.sunken
                         : line.tone.length > 0 ? Theme.tone(line.tone).soft
                         : rowHover.hovered ? Theme.hover : "transparent"
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.border
                    visible: line.index < root._lines.length - 1
                }

                Label {
                    objectName: "groupRow"
                    visible: line.isGroup
                    anchors.fill: parent
                    anchors.leftMargin: root._sidePadding + 10
                    text: line.isGroup ? line.modelData.label : ""
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.DemiBold
                }

                Row {
                    visible: !line.isGroup
                    x: root._sidePadding
                    height: parent.height
                    opacity: typeof root.rowDimmed === "function" && !line.isGroup
                             && root.rowDimmed(line.row) ? 0.55 : 1

                    Repeater {
                        model: line.isGroup ? [] : root.columns

                        delegate: Item {
                            id: cell
                            required property var modelData
                            required property int index

                            readonly property var value: line.row ? line.row[modelData.key] : undefined

                            width: root._widths[index] ?? 0
                            height: parent.height
                            clip: true

                            Accessible.role: Accessible.Cell

                            Label {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                visible: !cell.modelData.delegate
                                text: visible ? root._text(cell.value) : ""
                                horizontalAlignment: root._align(cell.modelData)
                            }

                            Item {
                                id: slot
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                            }

                            Component.onCompleted: {
                                if (modelData.delegate) {
                                    const made = modelData.delegate.createObject(slot, {
                                        row: line.row, value: cell.value, rowIndex: line.modelData.index
                                    })
                                    if (made && made.anchors) {
                                        made.anchors.verticalCenter = slot.verticalCenter
                                        if (cell.modelData.align === "right")
                                            made.anchors.right = slot.right
                                        else if (cell.modelData.align === "center")
                                            made.anchors.horizontalCenter = slot.horizontalCenter
                                    }
                                }
                            }
                        }
                    }
                }

                HoverHandler {
                    id: rowHover
                    enabled: !line.isGroup
                }
                TapHandler {
                    enabled: !line.isGroup
                    onTapped: root.rowClicked(line.row, line.modelData.index)
                }
            }

            // The loading row, or the empty text.
            Item {
                id: stateRow
                parent: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                implicitHeight: 72
                height: implicitHeight
                visible: root.loading || root._lines.length === 0

                LoadingIndicator {
                    objectName: "tableLoading"
                    anchors.centerIn: parent
                    visible: root.loading
                    size: 16
                    text: root.loadingText
                }
                Label {
                    objectName: "tableEmpty"
                    anchors.centerIn: parent
                    visible: !root.loading
                    text: root.emptyText
                    color: Theme.textSubtle
                }
            }
        }
    }

    Label {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 4
        visible: root.footerText.length > 0
        text: root.footerText
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeSmall
    }
}

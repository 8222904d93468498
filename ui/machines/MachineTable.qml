import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// The frame of a machine list: the heading row and the rows of `model` under it, scrolling
// down inside the frame and sideways when the columns are wider than the frame. The columns
// are `widths` wide at least; room left over goes to the first two.
//
// When the frame is narrower, the columns that may shrink give up to 30 % of their width (their
// texts wrap or elide) before the table scrolls sideways; the columns listed in `fixedColumns`
// (identifiers that must stay whole, the actions) and the last one keep their width.
//
// `delegate` is made for each row with the model's roles (`required property var model`).
Rectangle {
    id: root

    property var titles: []
    property var minWidths: []
    // Indexes of the columns that never shrink.
    property var fixedColumns: []
    property var model: null
    property Component delegate
    property bool loading: false
    property string emptyText
    readonly property int count: list.count
    readonly property alias listView: list

    readonly property int _minTotal: minWidths.reduce((sum, w) => sum + w, 0) + 16
    readonly property var widths: {
        const room = width - 2
        if (room >= _minTotal) {
            const extra = room - _minTotal
            return minWidths.map((w, i) => i < 2 ? w + extra / 2 : w)
        }
        const fixed = (i) => i === minWidths.length - 1 || fixedColumns.indexOf(i) >= 0
        const kept = minWidths.reduce((sum, w, i) => fixed(i) ? sum + w : sum, 0)
        const shrinkable = _minTotal - 16 - kept
        const scale = shrinkable > 0 ? Math.max(0.7, (room - 16 - kept) / shrinkable) : 1
        return minWidths.map((w, i) => fixed(i) ? w : Math.floor(w * scale))
    }
    readonly property int _total: widths.reduce((sum, w) => sum + w, 0) + 16

    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: Theme.border
    clip: true

    Flickable {
        id: sideways
        anchors.fill: parent
        anchors.margins: 1
        contentWidth: Math.max(width, root._total)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.horizontal: ScrollBar {}

        ListHeaderRow {
            id: header
            width: sideways.contentWidth
            titles: root.titles
            widths: root.widths
        }

        ListView {
            id: list
            objectName: "machineRows"
            y: header.height
            width: sideways.contentWidth
            height: sideways.height - header.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.model
            delegate: root.delegate
            reuseItems: false
            T.ScrollBar.vertical: ScrollBar {}
        }

        LoadingIndicator {
            objectName: "tableLoading"
            x: (sideways.width - width) / 2
            y: header.height + 28
            visible: root.loading && list.count === 0
            size: 16
            text: "Loading…"
        }
        Label {
            objectName: "tableEmpty"
            x: (sideways.width - width) / 2
            y: header.height + 28
            visible: !root.loading && list.count === 0
            text: root.emptyText
            color: Theme.textSubtle
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The bar of a list's selection: "{n} {noun} selected", "· {bytes}" when a byte total is given,
// any extra content, "Clear", and either the owner's own actions or a red "Delete selected".
// Hidden while nothing is selected. Place it at the foot of the list's view, over the rows
// (anchors.bottom of the page, or a ListView's footer with ListView.OverlayFooter), so that it
// stays in sight while the list scrolls.
//
//     SelectionBar {
//         count: panel.selectedIds.length; bytes: panel.selectedBytes; noun: "recording"
//         onCleared: panel.clearSelection()
//         onDeleteRequested: panel.deleteSelected()
//     }
//
// Children go into the extra content; `actions` replaces "Delete selected":
//
//     SelectionBar { count: n; noun: "message"; actions: [ Button { text: "Mark read" } ] }
Rectangle {
    id: root

    property real count: 0
    // Singular noun of the items ("recording").
    property string noun
    // The selected items' size in bytes; leave undefined when the items carry none.
    property var bytes: undefined
    property bool busy: false
    // "Delete selected" may be pressed (a deletion already under way elsewhere can forbid it).
    property bool deleteEnabled: true
    default property alias extraContent: extra.data
    property alias actions: ownActions.data

    signal cleared()
    signal deleteRequested()

    visible: count > 0
    implicitWidth: row.implicitWidth + 28
    implicitHeight: Math.max(52, row.implicitHeight + 16)
    radius: Theme.radiusLg
    color: Theme.raised
    border.width: 1
    border.color: Theme.borderStrong

    Accessible.role: Accessible.ToolBar
    Accessible.name: "Selection"

    ElevationShadow {}

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 10

        Label {
            objectName: "selectionCount"
            text: ListPage.selectionText(root.count, root.noun)
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "selectionBytes"
            visible: root.bytes !== undefined && root.bytes !== null
            text: "· " + ListPage.bytesText(Number(root.bytes))
            color: Theme.textMuted
        }
        RowLayout {
            id: extra
            spacing: 8
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "selectionClear"
            compact: true
            tone: "ghost"
            text: "Clear"
            enabled: !root.busy
            onClicked: root.cleared()
        }
        RowLayout {
            id: ownActions
            spacing: 8
            visible: children.length > 0
        }
        Button {
            objectName: "selectionDelete"
            visible: ownActions.children.length === 0
            compact: true
            tone: "danger"
            iconName: "delete"
            text: "Delete selected"
            enabled: root.deleteEnabled
            busy: root.busy
            onClicked: root.deleteRequested()
        }
    }
}

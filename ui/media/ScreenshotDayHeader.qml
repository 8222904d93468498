import QtQuick
import VeltraTeam.Design
import VeltraTeam.Media

// The header of one local day of the grid, which sticks to the top while the day's rows
// scroll: the day's box (with the deleting capability), the long day label, "{N} screenshots"
// with " · {k} shown" when the day goes on beyond this page, and "Delete all from this day".
Rectangle {
    id: root

    required property ScreenshotsPanel panel
    // ISO day (the list's section).
    required property string day
    // {label, countText, selectState, shotIds}
    readonly property var dayState: panel.days[day] ?? ({})
    readonly property string label: dayState.label ?? ""

    objectName: "dayHeader"
    implicitHeight: 44
    color: Theme.window

    // Plain anchors, no layouts: headers come and go as the list scrolls.
    CheckBox {
        id: box
        objectName: "dayCheck"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: root.panel.canDelete
        tristate: true
        checkState: root.dayState.selectState ?? Qt.Unchecked
        // What a click leads to, shown before the panel answers.
        nextCheckState: function() {
            return root.dayState.selectState === Qt.Checked ? Qt.Unchecked : Qt.Checked
        }
        Accessible.name: "Select screenshots shown from " + root.label
        onClicked: root.panel.toggleDay(root.day)
    }
    Label {
        id: dayLabel
        objectName: "dayLabel"
        anchors.left: box.visible ? box.right : parent.left
        anchors.leftMargin: box.visible ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        font.weight: Font.DemiBold
        elide: Text.ElideNone
        Accessible.role: Accessible.Heading
    }
    Label {
        objectName: "dayCount"
        anchors.left: dayLabel.right
        anchors.leftMargin: 10
        anchors.right: dayDelete.visible ? dayDelete.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.dayState.countText ?? ""
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
    }
    DeleteOutlineButton {
        id: dayDelete
        objectName: "dayDelete"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.panel.canDelete
        enabled: root.panel.bulkDeletionAllowed && !root.panel.counting
        text: "Delete all from this day"
        onClicked: root.panel.deleteDay(root.day)
    }
}

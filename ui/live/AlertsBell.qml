import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The top bar's bell: a red badge with the number of current alerts, and the notifications
// panel under it. A press anywhere outside the bell and the panel closes the panel.
Item {
    id: root
    objectName: "alertsBell"

    readonly property bool panelOpen: panel.opened

    implicitWidth: bell.implicitWidth
    implicitHeight: bell.implicitHeight

    IconButton {
        id: bell
        objectName: "bellButton"
        anchors.fill: parent
        iconName: "notifications"
        label: AlertCenter.bellHint
        showTooltip: !panel.visible
        Accessible.role: Accessible.ButtonMenu
        Accessible.description: panel.visible ? "expanded" : "collapsed"
        onClicked: panel.visible ? panel.close() : panel.open()
    }

    Rectangle {
        objectName: "bellBadge"
        visible: AlertCenter.count > 0
        x: bell.width - width + 4
        y: -3
        implicitWidth: Math.max(16, badgeText.implicitWidth + 8)
        implicitHeight: 16
        radius: 8
        color: Theme.danger.solid
        border.width: 2
        border.color: Theme.panel

        Text {
            id: badgeText
            anchors.centerIn: parent
            text: AlertCenter.count
            color: Theme.danger.onSolid
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
    }

    T.Popup {
        id: panel
        objectName: "notificationsPopup"
        // Presses on the bell toggle the panel themselves; every other press outside closes it.
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        x: root.width - width
        y: root.height + 10
        width: Math.min(380, (root.Window.width > 0 ? root.Window.width : 412) - 32)
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 0
        focus: true

        contentItem: NotificationsPanel {
            objectName: "notificationsPanel"
            alerts: AlertCenter.alerts
            panelCase: AlertCenter.panelCase
            loadErrorMessage: AlertCenter.loadErrorMessage
            checkedText: AlertCenter.checkedText
        }
        background: Item {}
    }
}

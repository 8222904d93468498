import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Workspace

// The status bell: what needs the employee's attention (unread replies, a running break). Its
// badge counts the urgent items, or is a small violet dot when there are only others; a click
// toggles the "Workspace status" popover, whose items open their page.
T.AbstractButton {
    id: root

    required property WorkspaceController controller
    readonly property int itemCount: controller.bellItems.length
    readonly property alias popoverOpen: popover.visible

    objectName: "ws-bell"
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: controller.bellLabel
    onClicked: popover.visible ? popover.close() : popover.open()

    background: Rectangle {
        radius: 20
        color: root.hovered || popover.visible ? Theme.hover : Theme.panel
        border.color: root.visualFocus ? Theme.focusRing : Theme.border
        border.width: root.visualFocus ? Theme.focusRingWidth : 1
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: "notifications"
            size: 20
            color: Theme.textMuted
        }
    }

    Rectangle {
        objectName: "ws-bell-badge"
        visible: root.controller.bellUrgent > 0
        x: root.width - width + 2
        y: -2
        width: Math.max(18, badgeLabel.implicitWidth + 8)
        height: 18
        radius: 9
        color: Theme.danger.solid
        Label {
            id: badgeLabel
            objectName: "ws-bell-count"
            anchors.centerIn: parent
            text: String(root.controller.bellUrgent)
            color: Theme.danger.onSolid
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }
    Rectangle {
        objectName: "ws-bell-dot"
        visible: root.controller.bellUrgent === 0 && root.itemCount > 0
        x: root.width - 12
        y: 2
        width: 10
        height: 10
        radius: 5
        color: Theme.tone("violet").solid
    }

    Tooltip {
        text: root.controller.bellLabel
        visible: root.hovered && !popover.visible
    }

    T.Popup {
        id: popover
        x: root.width - width
        y: root.height + 8
        width: 340
        padding: 14
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        implicitHeight: popColumn.implicitHeight + 28

        background: Rectangle {
            radius: 14
            color: Theme.panel
            border.color: Theme.border
            ElevationShadow {
                baseRadius: 14
                depth: 10
            }
        }

        contentItem: ColumnLayout {
            id: popColumn
            objectName: "ws-bell-popover"
            spacing: 10

            Label {
                text: "Workspace status"
                font.weight: Font.Bold
                font.pixelSize: Theme.fontSizeLarge
                Accessible.role: Accessible.Heading
            }
            Label {
                objectName: "ws-bell-empty"
                visible: root.itemCount === 0
                Layout.fillWidth: true
                text: "You're all set. Nothing needs your attention."
                color: Theme.textMuted
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: root.controller.bellItems
                delegate: T.AbstractButton {
                    id: entry
                    required property var modelData
                    objectName: "ws-bell-item"
                    Layout.fillWidth: true
                    implicitHeight: entryRow.implicitHeight + 16
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.description: modelData.detail
                    onClicked: {
                        popover.close();
                        root.controller.navigate(entry.modelData.page);
                    }
                    background: Rectangle {
                        radius: 10
                        color: entry.hovered ? Theme.hover : "transparent"
                        border.color: entry.visualFocus ? Theme.focusRing : "transparent"
                        border.width: entry.visualFocus ? Theme.focusRingWidth : 0
                    }
                    contentItem: RowLayout {
                        id: entryRow
                        spacing: 10
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            Layout.leftMargin: 8
                            Layout.topMargin: 8
                            name: entry.modelData.kind === "messages" ? "chat" : "schedule"
                            size: 20
                            color: entry.modelData.urgent ? Theme.danger.text : Theme.primary.text
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            Layout.bottomMargin: 8
                            Layout.rightMargin: 8
                            spacing: 2
                            Label {
                                objectName: "ws-bell-title"
                                Layout.fillWidth: true
                                text: entry.modelData.title
                                color: entry.modelData.urgent ? Theme.danger.text : Theme.text
                                font.weight: Font.Bold
                                wrapMode: Text.WordWrap
                            }
                            Label {
                                objectName: "ws-bell-detail"
                                Layout.fillWidth: true
                                text: entry.modelData.detail
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }
        }
    }
}

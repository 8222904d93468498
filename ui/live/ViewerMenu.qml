import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// The pop-up list of a control-bar button (quality modes, displays). `entries` are
// {value, text, chosen}; the chosen entry carries a check mark. Opens above its parent.
T.Popup {
    id: root

    property var entries: []
    signal picked(string value)

    x: 0
    y: -height - 8
    padding: 6
    width: Math.max(180, list.implicitWidth + leftPadding + rightPadding)
    implicitHeight: list.implicitHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
    focus: true

    contentItem: Column {
        id: list
        spacing: 2

        Repeater {
            model: root.entries

            delegate: T.ItemDelegate {
                id: entry
                required property var modelData
                objectName: "viewerMenuEntry"
                width: Math.max(implicitWidth, list.width)
                implicitWidth: row.implicitWidth + 20
                implicitHeight: 32
                hoverEnabled: true
                text: modelData.text
                Accessible.name: modelData.text
                Accessible.checkable: true
                Accessible.checked: modelData.chosen === true
                onClicked: {
                    root.close()
                    root.picked(modelData.value)
                }

                contentItem: Item {}
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: entry.hovered || entry.down ? Theme.hover : "transparent"

                    Row {
                        id: row
                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        spacing: 8

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "check"
                            size: 16
                            color: Theme.primary.text
                            opacity: entry.modelData.chosen === true ? 1 : 0
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.text
                            font.weight: entry.modelData.chosen === true ? Font.DemiBold
                                                                         : Font.Normal
                            elide: Text.ElideNone
                        }
                    }
                }
            }
        }
    }

    background: Rectangle {
        radius: Theme.radiusMd
        color: Theme.raised
        border.width: 1
        border.color: Theme.border
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A row of tabs, the current one underlined. Each tab is { key, label, count, iconName };
// a count badge shows only while the count is above zero. Left and Right move between tabs.
// With `wrap` the tabs that do not fit the strip's width go on to another row, so every label
// shows whole.
//
//     TabStrip {
//         accessibleName: "VeltraDNS sections"
//         model: [{ key: "overview", label: "Overview" }, { key: "denylist", label: "Denylist", count: 3 }]
//         currentKey: nav.tab
//         onActivated: key => nav.tab = key
//     }
FocusScope {
    id: root

    property var model: []
    property string currentKey
    property string accessibleName
    property bool wrap: false

    // A tab was chosen by the user; `currentKey` already holds it.
    signal activated(string key)

    function _choose(key) {
        if (root.currentKey !== key)
            root.currentKey = key
        root.activated(key)
    }

    function _move(step) {
        const tabs = root.model || []
        if (tabs.length === 0)
            return
        let index = 0
        for (let i = 0; i < tabs.length; ++i) {
            if (tabs[i].key === root.currentKey)
                index = i
        }
        index = (index + step + tabs.length) % tabs.length
        root._choose(tabs[index].key)
        const tab = repeater.itemAt(index)
        if (tab)
            tab.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName

    Keys.onLeftPressed: root._move(-1)
    Keys.onRightPressed: root._move(1)

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }

    // A flow without a width set keeps one row.
    Flow {
        id: row
        width: root.wrap ? root.width : undefined
        spacing: 4

        Repeater {
            id: repeater
            model: root.model

            delegate: T.AbstractButton {
                id: tab
                required property var modelData
                required property int index

                readonly property string key: modelData.key
                readonly property bool current: key === root.currentKey
                readonly property int count: modelData.count ?? 0

                objectName: "tab_" + key
                implicitWidth: content.implicitWidth + 24
                implicitHeight: 40
                hoverEnabled: true
                // Only the current tab is on the Tab chain; arrows move between tabs.
                focusPolicy: current || (root.currentKey.length === 0 && index === 0)
                             ? Qt.StrongFocus : Qt.ClickFocus

                Accessible.role: Accessible.PageTab
                Accessible.name: count > 0 ? modelData.label + " (" + count + ")" : modelData.label
                Accessible.selected: current

                onClicked: root._choose(tab.key)

                Rectangle {
                    anchors.fill: parent
                    anchors.bottomMargin: 3
                    radius: Theme.radiusMd
                    color: tab.hovered && !tab.current ? Theme.hover : "transparent"
                }

                Row {
                    id: content
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -1
                    spacing: 6

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (tab.modelData.iconName ?? "").length > 0
                        name: tab.modelData.iconName ?? ""
                        size: 17
                        color: tab.current ? Theme.primary.text : Theme.textSubtle
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.label
                        elide: Text.ElideNone
                        font.weight: tab.current ? Font.DemiBold : Font.Medium
                        color: tab.current ? Theme.primary.text
                                           : (tab.hovered ? Theme.text : Theme.textMuted)
                    }
                    Rectangle {
                        objectName: "tabBadge_" + tab.key
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tab.count > 0
                        implicitWidth: Math.max(20, badgeText.implicitWidth + 12)
                        implicitHeight: 18
                        radius: 9
                        color: tab.current ? Theme.primary.soft : Theme.neutral.soft
                        border.width: 1
                        border.color: tab.current ? Theme.primary.border : Theme.neutral.border

                        Label {
                            id: badgeText
                            anchors.centerIn: parent
                            text: tab.count > 999 ? "999+" : String(tab.count)
                            elide: Text.ElideNone
                            font.pixelSize: Theme.fontSizeCaption
                            font.weight: Font.DemiBold
                            color: tab.current ? Theme.primary.text : Theme.neutral.text
                        }
                    }
                }

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    height: 2
                    radius: 1
                    color: Theme.primary.solid
                    visible: tab.current
                }

                FocusRing {
                    anchors.margins: 0
                    visible: tab.visualFocus
                    baseRadius: Theme.radiusMd - 3
                }
            }
        }
    }
}

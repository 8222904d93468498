import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A segmented switch: one segment per { key, label }, the current one raised. Left and Right
// move between segments.
//
//     SegmentedSwitch {
//         model: [{ key: "activity", label: "Activity" }, { key: "audit", label: "Audit Trail" }]
//         currentKey: page.tab
//         onActivated: key => page.tab = key
//     }
FocusScope {
    id: root

    property var model: []
    property string currentKey
    property string accessibleName

    signal activated(string key)

    function _choose(key) {
        root.currentKey = key
        root.activated(key)
    }

    function _move(step) {
        const segments = root.model || []
        let index = 0
        for (let i = 0; i < segments.length; ++i) {
            if (segments[i].key === root.currentKey)
                index = i
        }
        index = (index + step + segments.length) % segments.length
        root._choose(segments[index].key)
        const segment = repeater.itemAt(index)
        if (segment)
            segment.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: row.implicitWidth + 8
    implicitHeight: Theme.controlHeight
    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName
    Keys.onLeftPressed: root._move(-1)
    Keys.onRightPressed: root._move(1)

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusMd
        color: Theme.sunken
        border.width: 1
        border.color: Theme.border
    }

    Row {
        id: row
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Repeater {
            id: repeater
            model: root.model

            delegate: T.AbstractButton {
                id: segment
                required property var modelData
                readonly property bool current: modelData.key === root.currentKey

                objectName: "segment_" + modelData.key
                text: modelData.label
                implicitWidth: segmentLabel.implicitWidth + 28
                implicitHeight: root.height - 8
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.selected: current
                onClicked: root._choose(modelData.key)

                background: Rectangle {
                    radius: Theme.radiusMd - 2
                    color: segment.current ? Theme.panel
                         : segment.hovered ? Theme.hover : "transparent"
                    border.width: segment.current ? 1 : 0
                    border.color: Theme.border
                    FocusRing {
                        visible: segment.visualFocus
                    }
                }
                contentItem: Label {
                    id: segmentLabel
                    objectName: "segmentText"
                    text: segment.text
                    horizontalAlignment: Text.AlignHCenter
                    color: segment.current ? Theme.text : Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: segment.current ? Font.DemiBold : Font.Medium
                    elide: Text.ElideNone
                }
            }
        }
    }
}

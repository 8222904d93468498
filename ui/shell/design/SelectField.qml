import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// A labelled drop-down choice. `model` is a list of texts, or of objects with `textRole`
// and `valueRole` ({ value: "Low", text: "Low+" }), or an item model.
//
//     SelectField {
//         label: "Severity"; accessibleName: "Minimum severity"
//         model: [{ value: "", text: "Any severity" }, { value: "Low", text: "Low+" }]
//         textRole: "text"; valueRole: "value"
//         onActivated: controller.minSeverity = currentValue
//     }
//
// `enabledRole` names a role of the entries (a list of objects) that says whether an entry can
// be chosen: an entry whose role is false is drawn dimmed, takes no click and is passed over
// by the keyboard (Up/Down, Home/End), as a separator line between groups of entries.
FocusScope {
    id: root

    property string label
    property string errorText
    property string accessibleName: label
    property alias model: box.model
    property alias textRole: box.textRole
    property alias valueRole: box.valueRole
    property alias currentIndex: box.currentIndex
    readonly property alias currentValue: box.currentValue
    readonly property alias currentText: box.currentText
    readonly property alias count: box.count
    readonly property alias popupVisible: popup.visible
    // The role that says whether an entry can be chosen ("" : every entry can).
    property string enabledRole

    // Whether the entry at `index` can be chosen (see `enabledRole`).
    function isEntryEnabled(index) {
        if (enabledRole.length === 0)
            return true
        if (index < 0 || index >= box.count)
            return false
        const list = box.model
        const entry = list && list.length !== undefined ? list[index] : undefined
        if (entry === undefined || entry === null || typeof entry !== "object")
            return true
        const value = entry[enabledRole]
        return value === undefined || Boolean(value)
    }

    // A choice was made by the user (not when the index is set from code).
    signal activated(int index)

    function indexOfValue(value) { return box.indexOfValue(value) }
    function textAt(index) { return box.textAt(index) }

    implicitWidth: 220
    implicitHeight: column.implicitHeight
    activeFocusOnTab: false

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6

        Label {
            Layout.fillWidth: true
            visible: root.label.length > 0
            text: root.label
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.Medium
            color: Theme.textMuted
        }

        T.ComboBox {
            id: box
            Layout.fillWidth: true
            implicitHeight: Theme.controlHeight
            focus: true
            hoverEnabled: true
            leftPadding: 12
            rightPadding: 36
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
            opacity: enabled ? 1 : 0.5

            Accessible.role: Accessible.ComboBox
            Accessible.name: root.accessibleName
            Accessible.description: root.errorText

            // While the keyboard passes over entries that cannot be chosen, the steps between
            // are not choices.
            property bool _stepping: false
            readonly property int _position: popup.visible ? highlightedIndex : currentIndex

            onActivated: index => {
                if (!_stepping)
                    root.activated(index)
            }

            // Moves to `target` one step at a time, ComboBox's own way (which keeps a binding
            // on currentIndex and moves the highlight while the list is open); the whole move
            // is one choice, told once.
            function _moveTo(target) {
                const from = _position
                if (target < 0 || target === from)
                    return
                _stepping = true
                let guard = count
                while (_position !== target && guard-- > 0) {
                    if (target > _position)
                        incrementCurrentIndex()
                    else
                        decrementCurrentIndex()
                }
                _stepping = false
                if (!popup.visible && currentIndex !== from)
                    root.activated(currentIndex)
            }
            function _nextEnabled(from, direction) {
                for (let i = from + direction; i >= 0 && i < count; i += direction) {
                    if (root.isEntryEnabled(i))
                        return i
                }
                return -1
            }

            Keys.onPressed: event => {
                if (root.enabledRole.length === 0)
                    return
                let target = -2
                switch (event.key) {
                case Qt.Key_Up: target = _nextEnabled(_position, -1); break
                case Qt.Key_Down: target = _nextEnabled(_position, 1); break
                case Qt.Key_Home: target = _nextEnabled(-1, 1); break
                case Qt.Key_End: target = _nextEnabled(count, -1); break
                default: return
                }
                event.accepted = true
                _moveTo(target)
            }

            contentItem: Label {
                text: box.displayText
                font: box.font
            }

            indicator: Icon {
                x: box.width - width - 10
                y: (box.height - height) / 2
                name: "expand_more"
                size: 20
                color: Theme.textMuted
            }

            background: FieldFrame {
                focused: box.activeFocus || popup.visible
                hovered: box.hovered
                invalid: root.errorText.length > 0
                enabled: box.enabled
                showFocusRing: box.visualFocus && !popup.visible
            }

            delegate: T.ItemDelegate {
                id: option
                required property var model
                required property int index

                objectName: "selectOption"

                width: ListView.view ? ListView.view.width : implicitWidth
                implicitHeight: 34
                leftPadding: 10
                rightPadding: 10
                hoverEnabled: true
                enabled: root.isEntryEnabled(index)
                highlighted: enabled && box.highlightedIndex === index
                text: box.textRole
                      ? (Array.isArray(box.model) ? model.modelData[box.textRole] : model[box.textRole])
                      : model.modelData

                contentItem: RowLayout {
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        text: option.text
                        color: option.enabled ? Theme.text : Theme.textDisabled
                        font.weight: box.currentIndex === option.index ? Font.DemiBold : Font.Normal
                    }
                    Icon {
                        visible: box.currentIndex === option.index
                        name: "check"
                        size: 16
                        color: Theme.primary.text
                    }
                }

                background: Rectangle {
                    radius: Theme.radiusSm
                    color: option.highlighted || option.hovered ? Theme.hover : "transparent"
                }
            }

            popup: T.Popup {
                id: popup
                y: box.height + 4
                width: box.width
                implicitWidth: box.width
                implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                                         320)
                padding: 4

                contentItem: ListView {
                    clip: true
                    implicitHeight: contentHeight
                    model: box.delegateModel
                    currentIndex: box.highlightedIndex
                    boundsBehavior: Flickable.StopAtBounds
                    T.ScrollIndicator.vertical: ScrollIndicator {}
                }

                background: Rectangle {
                    radius: Theme.radiusMd
                    color: Theme.raised
                    border.color: Theme.border

                    ElevationShadow {
                        baseRadius: Theme.radiusMd
                        depth: 5
                    }
                }
            }
        }

        Label {
            Layout.fillWidth: true
            visible: root.errorText.length > 0
            text: root.errorText
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.danger.text
        }
    }
}

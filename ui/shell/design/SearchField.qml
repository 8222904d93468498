import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A search input with a magnifier and a clear button ("Clear search") while it holds text.
// Enter emits `accepted()`; the clear button empties it and emits `cleared()`.
//
//     SearchField { placeholderText: "Search VMs or employees…"; accessibleName: "Search" }
T.TextField {
    id: root

    property string accessibleName: placeholderText

    signal cleared()

    implicitWidth: 280
    implicitHeight: Theme.controlHeight
    leftPadding: 36
    rightPadding: clearButton.visible ? clearButton.width + 8 : 12
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.text
    placeholderTextColor: Theme.textSubtle
    selectionColor: Theme.primary.solid
    selectedTextColor: Theme.primary.onSolid
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody
    selectByMouse: true
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName

    background: FieldFrame {
        focused: root.activeFocus
        hovered: root.hovered
        enabled: root.enabled
    }

    Label {
        x: root.leftPadding
        width: root.width - root.leftPadding - root.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: root.length === 0 && root.preeditText.length === 0
        text: root.placeholderText
        color: root.placeholderTextColor
        font: root.font
        Accessible.ignored: true
    }

    Icon {
        anchors.left: parent.left
        anchors.leftMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 18
        color: Theme.textSubtle
    }

    IconButton {
        id: clearButton
        objectName: "clearSearch"
        anchors.right: parent.right
        anchors.rightMargin: 3
        anchors.verticalCenter: parent.verticalCenter
        visible: root.text.length > 0 && root.enabled
        iconName: "close"
        iconSize: 16
        label: "Clear search"
        showTooltip: false
        onClicked: {
            root.clear()
            root.forceActiveFocus()
            root.cleared()
        }
    }
}

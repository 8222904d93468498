import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A label and its value on one line; with `copyable` a "Copy" button puts the value on the
// clipboard. `iconName`/`iconTone` put a mark before the value (a green tick, a red cross).
RowLayout {
    id: root

    property string label
    property string value
    property bool copyable: false
    property bool mono: false
    property string iconName
    property string iconTone: "success"

    spacing: 8

    Label {
        Layout.preferredWidth: 150
        text: root.label
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
    }
    Icon {
        visible: root.iconName.length > 0
        name: root.iconName
        size: 16
        color: Theme.tone(root.iconTone).solid
    }
    Label {
        objectName: "detailValue"
        Layout.fillWidth: true
        text: root.value
        font.pixelSize: Theme.fontSizeSmall
        font.family: root.mono ? Theme.monoFontFamily : Theme.fontFamily
        font.weight: Font.Medium
        elide: Text.ElideMiddle
    }
    Button {
        objectName: "copyButton"
        visible: root.copyable
        compact: true
        tone: "ghost"
        iconName: "content_copy"
        text: "Copy"
        Accessible.name: "Copy " + root.label
        onClicked: Clipboard.copy(root.value)
    }
}

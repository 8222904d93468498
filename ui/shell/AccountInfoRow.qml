import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One row of the account dialog: the label on the left, the value on the right (with an icon
// and a tone when the row has them), a line under it. The row is {label, value[, iconName,
// tone]}.
Item {
    id: root

    required property var modelData
    readonly property string iconName: modelData.iconName ?? ""
    readonly property string tone: modelData.tone ?? ""

    objectName: "infoRow"
    Layout.fillWidth: true
    implicitHeight: 40

    Accessible.role: Accessible.StaticText
    Accessible.name: modelData.label + ": " + modelData.value

    RowLayout {
        anchors.fill: parent
        spacing: 12

        Label {
            text: root.modelData.label
            color: Theme.textMuted
        }
        Item { Layout.fillWidth: true }
        Icon {
            visible: root.iconName.length > 0
            name: root.iconName
            size: 16
            color: root.tone.length > 0 ? Theme.tone(root.tone).text : Theme.textMuted
        }
        Label {
            objectName: "infoValue"
            Layout.maximumWidth: root.width * 0.62
            horizontalAlignment: Text.AlignRight
            text: root.modelData.value
            font.weight: Font.Medium
            color: root.tone.length > 0 ? Theme.tone(root.tone).text : Theme.text
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }
}

import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A three-part choice of one tab's level: "None", "Read", "Read/Write". The chosen part is
// filled grey, blue or purple. Each part is a button that takes the keyboard focus (Tab) and
// Space or Enter.
Row {
    id: root

    // None, ReadOnly or ReadWrite.
    property string level: "None"
    property string accessibleName

    signal chosen(string level)

    readonly property var _parts: [
        { level: "None", label: "None", tone: "neutral" },
        { level: "ReadOnly", label: "Read", tone: "primary" },
        { level: "ReadWrite", label: "Read/Write", tone: "accent" }
    ]

    spacing: 0

    Repeater {
        model: root._parts

        delegate: T.AbstractButton {
            id: part

            required property var modelData
            required property int index

            readonly property bool chosen: root.level === modelData.level
            readonly property ToneColors _tone: Theme.tone(modelData.tone)

            objectName: "level:" + modelData.level
            implicitWidth: Math.max(64, caption.implicitWidth + 20)
            implicitHeight: 28
            focusPolicy: Qt.StrongFocus
            checkable: false
            text: modelData.label
            opacity: enabled ? 1 : 0.5
            Accessible.role: Accessible.RadioButton
            Accessible.name: root.accessibleName + ": " + modelData.label
            Accessible.checked: chosen

            onClicked: root.chosen(modelData.level)
            Keys.onReturnPressed: root.chosen(modelData.level)
            Keys.onEnterPressed: root.chosen(modelData.level)

            background: Rectangle {
                radius: 0
                color: part.chosen ? part._tone.solid
                     : part.hovered ? Theme.hover : Theme.panel
                border.width: 1
                border.color: part.chosen ? part._tone.solid : Theme.borderStrong

                FocusRing {
                    baseRadius: 0
                    visible: part.visualFocus
                }
            }
            contentItem: Label {
                id: caption
                text: part.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: part.chosen ? part._tone.onSolid : Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                font.weight: part.chosen ? Font.DemiBold : Font.Normal
            }
        }
    }
}

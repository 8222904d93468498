import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// A labelled one-line text input with an error line under it.
//
//     TextField { label: "FULL NAME *"; placeholderText: "Jane Doe"; errorText: form.nameError }
//
// `accessibleName` defaults to the label, else the placeholder.
FocusScope {
    id: root

    property string label
    property string errorText
    property string accessibleName: label.length > 0 ? label : placeholderText
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias readOnly: input.readOnly
    property alias echoMode: input.echoMode
    property alias maximumLength: input.maximumLength
    property alias validator: input.validator
    property alias inputMethodHints: input.inputMethodHints
    property alias acceptableInput: input.acceptableInput
    property alias horizontalAlignment: input.horizontalAlignment
    readonly property alias input: input
    // Room kept at the right of the text for controls placed over the field.
    property int trailingSpace: 0

    signal accepted()
    signal editingFinished()
    signal textEdited()

    implicitWidth: 260
    implicitHeight: column.implicitHeight
    activeFocusOnTab: false

    function selectAll() { input.selectAll() }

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

        T.TextField {
            id: input
            Layout.fillWidth: true
            implicitHeight: Theme.controlHeight
            focus: true
            leftPadding: 12
            rightPadding: 12 + root.trailingSpace
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.text
            placeholderTextColor: Theme.textSubtle
            selectionColor: Theme.primary.solid
            selectedTextColor: Theme.primary.onSolid
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
            selectByMouse: true
            hoverEnabled: true
            passwordCharacter: "•"

            Accessible.name: root.accessibleName
            Accessible.description: root.errorText

            onAccepted: root.accepted()
            onEditingFinished: root.editingFinished()
            onTextEdited: root.textEdited()

            Label {
                x: input.leftPadding
                width: input.width - input.leftPadding - input.rightPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: input.length === 0 && input.preeditText.length === 0
                text: input.placeholderText
                color: input.placeholderTextColor
                font: input.font
                Accessible.ignored: true
            }

            background: FieldFrame {
                focused: input.activeFocus && !input.readOnly
                hovered: input.hovered
                invalid: root.errorText.length > 0
                enabled: input.enabled
                color: input.readOnly ? Theme.sunken : (input.enabled ? Theme.panel : Theme.sunken)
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

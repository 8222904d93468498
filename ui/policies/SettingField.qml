import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// One operational setting: its label in capitals with the OVERRIDE and "Saved · not yet
// enforced" tags, the input of its kind showing the edited value, its hint, and for a
// workstation the organisation-only note or the button that clears the override.
ColumnLayout {
    id: root

    required property var entry
    required property OperationalSettingsController controller

    readonly property string _value: controller.values[entry.key] ?? ""

    objectName: "setting:" + entry.key
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Label {
            objectName: "settingLabel"
            Layout.fillWidth: true
            text: root.entry.label
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeCaption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.4
        }
        StatusBadge {
            objectName: "overrideTag"
            visible: root.entry.overridden
            compact: true
            tone: "primary"
            text: "OVERRIDE"
        }
        StatusBadge {
            objectName: "settingTag"
            visible: root.entry.tag.length > 0
            compact: true
            tone: "warning"
            text: root.entry.tag
        }
    }

    TextField {
        objectName: "settingInput"
        Layout.fillWidth: true
        visible: root.entry.kind !== "choice"
        enabled: root.entry.editable
        accessibleName: root.entry.label
        text: root._value
        errorText: root.controller.fieldErrors[root.entry.key] ?? ""
        inputMethodHints: root.entry.kind === "number" ? Qt.ImhFormattedNumbersOnly
                                                       : Qt.ImhPreferNumbers
        onTextEdited: root.controller.setValue(root.entry.key, text)
    }

    SelectField {
        objectName: "settingChoice"
        Layout.fillWidth: true
        visible: root.entry.kind === "choice"
        enabled: root.entry.editable
        accessibleName: root.entry.label
        model: root.entry.options
        currentIndex: root.entry.options.indexOf(root._value)
        onActivated: root.controller.setValue(root.entry.key, currentText)
    }

    Label {
        objectName: "settingHint"
        Layout.fillWidth: true
        text: root.entry.hint
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    Label {
        objectName: "settingNote"
        Layout.fillWidth: true
        visible: root.entry.note.length > 0
        text: root.entry.note
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        font.italic: true
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    Button {
        objectName: "clearOverride"
        visible: root.entry.clearText.length > 0
        tone: "ghost"
        compact: true
        iconName: "undo"
        text: root.entry.clearText
        busy: root.controller.clearingKey === root.entry.key
        enabled: root.controller.clearingKey.length === 0 && !root.controller.saving
        onClicked: root.controller.clearOverride(root.entry.key)
    }
}

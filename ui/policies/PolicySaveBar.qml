import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// "Saved", "Reset" and the save button of a policy editor, and the question asked before a
// save that suspends protection (a refusal keeps the edits and says nothing).
RowLayout {
    id: root

    required property PolicyEditor editor
    property bool compact: false

    spacing: 8

    RowLayout {
        objectName: "policySaved"
        visible: root.editor.savedShown
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: "Saved"

        Icon {
            name: "check"
            size: 16
            color: Theme.success.text
        }
        Label {
            text: "Saved"
            color: Theme.success.text
            font.weight: Font.Medium
        }
    }
    Button {
        objectName: "policyReset"
        tone: "quiet"
        compact: root.compact
        text: "Reset"
        enabled: root.editor.dirty && !root.editor.saving
        onClicked: root.editor.reset()
    }
    Button {
        objectName: "policySave"
        tone: "primary"
        compact: root.compact
        iconName: "save"
        text: root.editor.saveText
        busyText: root.editor.saveText
        busy: root.editor.saving
        enabled: root.editor.canSave
        onClicked: root.editor.save()
    }

    Connections {
        target: root.editor
        function onConfirmationRequested(question) {
            confirmation.text = question
            confirmation.open()
        }
    }

    ActionConfirmDialog {
        id: confirmation
        objectName: "maintenanceConfirmation"
        title: "Maintenance mode is on"
        tone: "danger"
        confirmText: "Save anyway"
        onConfirmed: {
            succeed()
            close()
            root.editor.saveConfirmed()
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.People

// One organisation of the "Organisations" dialog: its name (or, after the pencil, a field
// holding it: Enter or the tick stores it, Escape leaves), its counts, and the button that
// turns the second-factor requirement around.
RowLayout {
    id: root

    required property var modelData
    required property OrganizationsController controller

    readonly property bool renaming: controller.renamingId === modelData.id

    objectName: "organizationRow:" + modelData.id
    spacing: 10

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Label {
            objectName: "organizationName"
            Layout.fillWidth: true
            visible: !root.renaming
            text: root.modelData.name
            font.weight: Font.Medium
        }
        TextField {
            id: nameField
            objectName: "organizationRenameField"
            Layout.fillWidth: true
            visible: root.renaming
            accessibleName: "Organisation name"
            onTextEdited: root.controller.renameText = text
            onAccepted: root.controller.commitRename()
            Keys.onEscapePressed: event => {
                event.accepted = true
                root.controller.cancelRename()
            }
        }
        Label {
            objectName: "organizationCounts"
            Layout.fillWidth: true
            text: root.modelData.countsText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }

    IconButton {
        objectName: "organizationRenameSave"
        visible: root.renaming
        iconName: "check"
        label: "Save name"
        enabled: !root.controller.busy
        onClicked: root.controller.commitRename()
    }
    Button {
        id: mfa
        objectName: "organizationMfa"
        compact: true
        // Required stands out in the primary tone; optional is a quiet outline.
        tone: root.modelData.requireMfa ? "primary" : "quiet"
        iconName: root.modelData.requireMfa ? "verified_user" : "shield"
        text: root.modelData.mfaText
        enabled: !root.controller.busy
        onClicked: root.controller.toggleMfa(root.modelData.id)
        Accessible.description: root.modelData.mfaTooltip

        Tooltip {
            objectName: "organizationMfaTip"
            text: root.modelData.mfaTooltip
            visible: mfa.hovered
        }
    }
    IconButton {
        objectName: "organizationRename"
        visible: !root.renaming
        iconName: "edit"
        label: "Rename"
        onClicked: root.controller.startRename(root.modelData.id)
    }

    // The field opens holding the current name, focused.
    onRenamingChanged: {
        if (!renaming)
            return
        nameField.text = controller.renameText
        nameField.forceActiveFocus()
        nameField.selectAll()
    }
}

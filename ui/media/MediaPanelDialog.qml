import QtQuick
import VeltraTeam.Design
import VeltraTeam.Media

// The deletion (or Save & Clear) confirmation of a media panel: its content and what
// confirming does belong to the panel; the dialog opens and closes with `panel.dialogOpen`.
DeletionConfirmDialog {
    id: dialog

    required property MediaPanel panel

    objectName: "mediaPanelDialog"
    title: panel.dialogTitle
    facts: panel.dialogFacts
    text: panel.dialogText
    confirmText: panel.dialogConfirmText
    typedConfirmation: panel.dialogTypedConfirmation
    confirmIconName: panel.dialogIcon

    onConfirmed: panel.confirmDialog()
    onClosed: {
        if (panel.dialogOpen)
            panel.closeDialog()
    }

    Connections {
        target: dialog.panel
        function onDialogChanged() {
            if (dialog.panel.dialogOpen && !dialog.visible)
                dialog.open()
            else if (!dialog.panel.dialogOpen && dialog.visible)
                dialog.close()
        }
        function onDialogFailed(message) {
            dialog.fail(message)
        }
    }
}

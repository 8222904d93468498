import QtQuick
import VeltraTeam.Design

// The confirmation of a deletion on the list pages: a modal alert with the facts of what goes
// (label/value pairs in a red-tinted box), the text under it, and, for large deletions, the
// count to type before "Delete…" is enabled. While the deletion runs the button reads
// "Deleting…" and nothing closes the dialog; a failure shows its message ("The deletion did not
// complete." when it has none) and leaves the dialog open for a retry. On success the caller
// closes it. The shared texts of bulk deletions come from ListPage (needsTypedConfirmation,
// confirmationText, backgroundSentence, countedNoun).
//
//     DeletionConfirmDialog {
//         title: "Delete all recordings for " + employee
//         facts: [{ label: "Recordings", value: preview.count }, { label: "Employee", value: employee }]
//         text: "All " + preview.count + " recordings … not included." + ListPage.backgroundSentence(preview.count)
//         confirmText: "Delete " + preview.count + " " + ListPage.countedNoun(preview.count, "recording")
//         typedConfirmation: ListPage.confirmationText(preview.count)
//         action: () => panel.deleteSelection()      // a promise; or onConfirmed + succeed()/fail()
//         onDeleted: close()
//     }
ActionConfirmDialog {
    signal deleted()

    width: Math.min(500, (parent ? parent.width : 500) - 32)
    tone: "danger"
    iconName: "delete"
    confirmIconName: "delete"
    busyText: "Deleting…"
    fallbackErrorText: "The deletion did not complete."

    onDone: deleted()
}

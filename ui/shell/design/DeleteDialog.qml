import QtQuick
import VeltraTeam.Design

// The confirmation dialog in its fixed red form for deletions: bin icon, the caller's
// confirmation label ("Yes, delete permanently"), "Deleting…" while it runs and
// "Delete failed." when the failure has no message. `deleted()` follows success; it works
// otherwise like ActionConfirmDialog (`action`, or `confirmed()` with succeed()/fail()).
//
//     DeleteDialog {
//         title: "Delete machine"; subject: vm.name + " · " + vm.code; text: "Permanently removes …"
//         confirmText: "Yes, delete permanently"
//         onConfirmed: controller.deleteMachine(vm.id)
//         onDeleted: { close(); fleet.reload() }
//     }
ActionConfirmDialog {
    signal deleted()

    tone: "danger"
    iconName: "delete"
    busyText: "Deleting…"
    fallbackErrorText: "Delete failed."

    onDone: deleted()
}

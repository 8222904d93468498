import QtQuick
import QtQuick.Dialogs
import VeltraTeam.Design

// "Save as…": the platform's save dialog, opened in the Downloads folder with a suggested file
// name and a filter. `chosen(file)` gives the address the user picked; the caller writes its
// bytes there (save_as::writeFile in C++). A cancel says nothing.
//
//     SaveAsDialog {
//         id: saveDialog
//         title: "Download PFX"
//         suggestedName: controller.pfxFileName
//         nameFilters: ["PKCS#12 (*.pfx)"]
//         onChosen: file => controller.savePfx(file)
//     }
Item {
    id: root

    property string title: "Save as…"
    // A name already made safe for a file (file_names::safeFileName on the C++ side).
    property string suggestedName
    property var nameFilters: []

    signal chosen(url file)

    function open() {
        if (!dialog)
            dialog = dialogComponent.createObject(root)
        dialog.currentFolder = SaveAs.startFolder()
        dialog.selectedFile = SaveAs.suggestedFile(root.suggestedName)
        dialog.open()
    }

    property var dialog: null

    visible: false

    Component {
        id: dialogComponent
        FileDialog {
            title: root.title
            fileMode: FileDialog.SaveFile
            nameFilters: root.nameFilters
            onAccepted: root.chosen(selectedFile)
        }
    }
}

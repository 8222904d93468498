import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design

// A person's picture with "Upload photo" / "Change photo" and "Remove". The picture is cut to
// a square, scaled and sent to `uploadPath`; the service's updated record comes back through
// `recordUpdated`, and the owner puts it where the picture is shown.
//
//     AvatarEditor {
//         name: AppState.administratorName; source: AppState.administrator.avatarUrl ?? ""
//         onRecordUpdated: record => AppState.replaceAdministrator(record)
//     }
Item {
    id: root

    property string name
    property string source
    property int size: 72
    property alias uploadPath: editor.uploadPath
    property alias employeeSession: editor.employeeSession
    readonly property alias controller: editor
    readonly property bool hasPicture: source.length > 0

    signal recordUpdated(var record)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    AvatarEditorController {
        id: editor
        onRecordUpdated: record => root.recordUpdated(record)
    }

    Component {
        id: chooserComponent
        FileDialog {
            title: "Choose a profile picture"
            fileMode: FileDialog.OpenFile
            nameFilters: ["Images (*.jpg *.jpeg *.png *.gif *.bmp *.webp)"]
            onAccepted: editor.uploadFile(selectedFile)
        }
    }
    property var _chooser: null

    function chooseFile() {
        if (editor.busy)
            return
        if (!_chooser)
            _chooser = chooserComponent.createObject(root)
        _chooser.open()
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        Avatar {
            objectName: "avatarEditorPicture"
            Layout.alignment: Qt.AlignTop
            name: root.name
            source: root.source
            size: root.size
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 8

            Row {
                spacing: 8

                Button {
                    objectName: "avatarUpload"
                    tone: "quiet"
                    compact: true
                    iconName: "photo_camera"
                    text: root.hasPicture ? "Change photo" : "Upload photo"
                    busyText: "Uploading…"
                    busy: editor.busyAction === "upload"
                    enabled: !editor.busy
                    onClicked: root.chooseFile()
                }
                Button {
                    objectName: "avatarRemove"
                    visible: root.hasPicture
                    tone: "dangerOutline"
                    compact: true
                    text: "Remove"
                    busy: editor.busyAction === "remove"
                    enabled: !editor.busy
                    onClicked: editor.remove()
                }
            }

            Label {
                objectName: "avatarEditorMessage"
                Layout.fillWidth: true
                text: editor.error.length > 0 ? editor.error : "JPG or PNG — a square photo looks best."
                color: editor.error.length > 0 ? Theme.danger.text : Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                Accessible.role: editor.error.length > 0 ? Accessible.AlertMessage : Accessible.StaticText
            }
        }
    }
}

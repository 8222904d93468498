import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VeltraTeam.Media

// "Save to this computer": the state of saving recordings and screenshots into the local
// archive, shown above the employee lists of the media pages.
Rectangle {
    id: panel
    objectName: "saveToComputerPanel"

    property bool dark: false
    property ArchivePanelController controller: ArchivePanelController {
        active: panel.visible
    }

    readonly property var tones: ({
        "green": dark ? { "fill": "#0f2a1d", "border": "#1f6b45", "accent": "#4ade80" }
                      : { "fill": "#ecfdf3", "border": "#abefc6", "accent": "#067647" },
        "amber": dark ? { "fill": "#2f2209", "border": "#8a5a0b", "accent": "#fbbf24" }
                      : { "fill": "#fffaeb", "border": "#fedf89", "accent": "#b54708" },
        "red": dark ? { "fill": "#321414", "border": "#912018", "accent": "#f97066" }
                    : { "fill": "#fef3f2", "border": "#fecdca", "accent": "#b42318" }
    })
    readonly property var tone: tones[controller.tone] || tones.green
    readonly property color textColor: dark ? "#e6e8ee" : "#1d2433"
    readonly property color mutedColor: dark ? "#a3aab8" : "#566074"
    readonly property string monoFamily: "monospace"

    Accessible.role: Accessible.Grouping
    Accessible.name: "Save to this computer"

    implicitHeight: content.implicitHeight + 32
    radius: 10
    color: tone.fill
    border.color: tone.border
    border.width: 1

    FontLoader {
        id: icons
        source: "qrc:/VeltraTeam/Media/icons/MaterialIcons-Regular.ttf"
    }

    component Icon: Text {
        font.family: icons.name
        font.pixelSize: 18
        color: panel.tone.accent
        verticalAlignment: Text.AlignVCenter
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon { text: "save" }
            Text {
                text: "Save to this computer"
                font.bold: true
                font.pixelSize: 15
                color: panel.textColor
            }
            Icon {
                objectName: "savingIcon"
                visible: panel.controller.running
                text: "sync"
                RotationAnimator on rotation {
                    running: panel.controller.running
                    from: 360
                    to: 0
                    duration: 1200
                    loops: Animation.Infinite
                }
            }
            Text {
                objectName: "savingLabel"
                visible: panel.controller.running
                text: " Saving…"
                color: panel.tone.accent
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "saveNowButton"
                visible: panel.controller.insideHost && panel.controller.hasFolder
                enabled: !panel.controller.running
                text: "Save now"
                Accessible.name: text
                onClicked: panel.controller.saveNow()
            }
        }

        Text {
            objectName: "alertText"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.controller.alertText
            wrapMode: Text.WordWrap
            font.bold: true
            color: panel.tones.red.accent
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Text {
            objectName: "summaryText"
            Layout.fillWidth: true
            text: panel.controller.summaryText
            textFormat: Text.StyledText
            wrapMode: Text.WordWrap
            color: panel.textColor
        }

        ColumnLayout {
            objectName: "progress"
            Layout.fillWidth: true
            visible: panel.controller.running
            spacing: 4
            ProgressBar {
                Layout.fillWidth: true
                indeterminate: true
            }
            Text {
                objectName: "progressText"
                text: panel.controller.progressText
                color: panel.mutedColor
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: panel.controller.insideHost
            spacing: 8

            Icon { text: "folder" }
            Text {
                objectName: "folderText"
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                text: panel.controller.hasFolder ? panel.controller.folder
                                                 : "Choose a folder to start saving."
                font.family: panel.controller.hasFolder ? panel.monoFamily : Qt.application.font.family
                font.bold: !panel.controller.hasFolder
                color: panel.controller.hasFolder ? panel.textColor : panel.tones.amber.accent
            }
            Button {
                objectName: "folderButton"
                text: panel.controller.hasFolder ? "Change folder" : "Choose folder"
                Accessible.name: text
                onClicked: panel.controller.chooseFolder()
            }
        }

        CheckBox {
            objectName: "autostartCheck"
            visible: panel.controller.insideHost && panel.controller.autostartKnown
            enabled: !panel.controller.autostartBusy
            checked: panel.controller.autostartEnabled
            text: " Start with Windows (keeps saving in the background)"
            palette.windowText: panel.textColor
            Accessible.name: text
            // The host's answer decides what is shown, not the click.
            onClicked: {
                panel.controller.toggleAutostart()
                checked = Qt.binding(() => panel.controller.autostartEnabled)
            }
        }

        Text {
            objectName: "sessionText"
            visible: panel.controller.insideHost && text !== ""
            text: panel.controller.sessionText
            color: panel.mutedColor
        }

        Text {
            objectName: "outsideHostText"
            Layout.fillWidth: true
            visible: !panel.controller.insideHost
            wrapMode: Text.WordWrap
            text: " Saving is done by the VeltraTeam desktop app on an admin's computer; open it there to choose the folder."
            color: panel.mutedColor
        }

        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.controller.errorText
            wrapMode: Text.WordWrap
            color: panel.tones.red.accent
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}

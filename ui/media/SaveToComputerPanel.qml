import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Media

// "Save to this computer": the state of saving recordings and screenshots into the local
// archive, shown above the employee lists of the media pages. Green while saving keeps up,
// amber when something needs the administrator, red when the service has stopped taking
// media in.
Rectangle {
    id: panel
    objectName: "saveToComputerPanel"

    property ArchivePanelController controller: ArchivePanelController {
        active: panel.visible
    }

    readonly property ToneColors tone: Theme.tone(controller.tone)

    Accessible.role: Accessible.Grouping
    Accessible.name: "Save to this computer"

    implicitHeight: content.implicitHeight + 2 * Theme.spacingLg
    radius: Theme.radiusLg
    color: tone.soft
    border.color: tone.border
    border.width: 1

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.spacingLg
        spacing: Theme.spacingSm

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSm

            Icon {
                name: "save"
                color: panel.tone.text
            }
            Label {
                text: "Save to this computer"
                font.weight: Font.DemiBold
                font.pixelSize: Theme.fontSizeLarge
            }
            LoadingIndicator {
                objectName: "savingIcon"
                visible: panel.controller.running
                size: 16
                color: panel.tone.text
            }
            Label {
                objectName: "savingLabel"
                visible: panel.controller.running
                text: "Saving…"
                color: panel.tone.text
                font.weight: Font.Medium
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "saveNowButton"
                visible: panel.controller.insideHost && panel.controller.hasFolder
                enabled: !panel.controller.running
                tone: "primary"
                iconName: "download"
                text: "Save now"
                onClicked: panel.controller.saveNow()
            }
        }

        Label {
            objectName: "alertText"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.controller.alertText
            wrapMode: Text.WordWrap
            font.weight: Font.DemiBold
            color: Theme.danger.text
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Text {
            objectName: "summaryText"
            Layout.fillWidth: true
            text: panel.controller.summaryText
            textFormat: Text.StyledText
            wrapMode: Text.WordWrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBody
        }

        ColumnLayout {
            objectName: "progress"
            Layout.fillWidth: true
            visible: panel.controller.running
            spacing: Theme.spacingXs

            // A moving stripe: a pass does not know in advance how much is waiting.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 4
                radius: 2
                color: Theme.sunken
                clip: true

                Rectangle {
                    id: stripe
                    width: parent.width / 4
                    height: parent.height
                    radius: 2
                    color: panel.tone.solid

                    NumberAnimation on x {
                        running: panel.controller.running && !Theme.reducedMotion
                        from: -stripe.width
                        to: stripe.parent.width
                        duration: 1400
                        loops: Animation.Infinite
                    }
                }
            }
            Label {
                objectName: "progressText"
                text: panel.controller.progressText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: panel.controller.insideHost
            spacing: Theme.spacingSm

            Icon {
                name: "folder"
                color: panel.tone.text
            }
            Label {
                objectName: "folderText"
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                text: panel.controller.hasFolder ? panel.controller.folder
                                                 : "Choose a folder to start saving."
                font.family: panel.controller.hasFolder ? Theme.monoFontFamily : Theme.fontFamily
                font.weight: panel.controller.hasFolder ? Font.Normal : Font.DemiBold
                color: panel.controller.hasFolder ? Theme.text : Theme.warning.text
            }
            Button {
                objectName: "folderButton"
                tone: "quiet"
                iconName: "folder_open"
                text: panel.controller.hasFolder ? "Change folder" : "Choose folder"
                onClicked: panel.controller.chooseFolder()
            }
        }

        CheckBox {
            objectName: "autostartCheck"
            visible: panel.controller.insideHost && panel.controller.autostartKnown
            enabled: !panel.controller.autostartBusy
            checked: panel.controller.autostartEnabled
            text: panel.controller.autostartText
            Accessible.name: text
            // The host's answer decides what is shown, not the click.
            onClicked: {
                panel.controller.toggleAutostart();
                checked = Qt.binding(() => panel.controller.autostartEnabled);
            }
        }

        Label {
            objectName: "sessionText"
            visible: panel.controller.insideHost && text !== ""
            text: panel.controller.sessionText
            color: Theme.textMuted
        }

        Label {
            objectName: "outsideHostText"
            Layout.fillWidth: true
            visible: !panel.controller.insideHost
            wrapMode: Text.WordWrap
            text: " Saving is done by the VeltraTeam desktop app on an admin's computer; open it there to choose the folder."
            color: Theme.textMuted
        }

        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.controller.errorText
            wrapMode: Text.WordWrap
            color: Theme.danger.text
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The one showing of a temporary password, in green: whose it is, the password large and
// monospaced, "Copy" (which the owner answers with its copy of the secret; the button reads
// "Copied" for 1.8 s), the hand-over text and "Done".
//
//     TemporaryPasswordPanel {
//         name: form.createdName; password: form.temporaryPassword
//         onCopyRequested: form.copyPassword()
//         onDoneClicked: dialog.close()
//     }
Rectangle {
    id: root

    property string name
    property string password
    readonly property alias copied: copiedTimer.running
    readonly property alias doneButton: doneButton

    signal copyRequested()
    signal doneClicked()

    objectName: "temporaryPasswordPanel"
    implicitHeight: column.implicitHeight + 32
    radius: Theme.radiusMd
    color: Theme.success.soft
    border.width: 1
    border.color: Theme.success.border

    Timer {
        id: copiedTimer
        interval: 1800
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: "vpn_key"
                size: 18
                color: Theme.success.text
            }
            Label {
                objectName: "temporaryPasswordTitle"
                Layout.fillWidth: true
                text: "Temporary password for " + root.name
                color: Theme.success.text
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: passwordText.implicitHeight + 20
                radius: Theme.radiusMd
                color: Theme.panel
                border.width: 1
                border.color: Theme.success.border

                Label {
                    id: passwordText
                    objectName: "temporaryPassword"
                    anchors.fill: parent
                    anchors.margins: 10
                    text: root.password
                    font.family: Theme.monoFontFamily
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                    wrapMode: Text.WrapAnywhere
                    Accessible.name: "Temporary password"
                }
            }
            Button {
                objectName: "copyTemporaryPassword"
                iconName: copiedTimer.running ? "check" : "content_copy"
                text: copiedTimer.running ? "Copied" : "Copy"
                onClicked: {
                    root.copyRequested()
                    copiedTimer.restart()
                }
            }
        }

        Label {
            objectName: "temporaryPasswordNote"
            Layout.fillWidth: true
            text: "Share this securely with the employee. It won't be shown again, and they'll be asked to set their own password on first sign-in."
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }

        Button {
            id: doneButton
            objectName: "temporaryPasswordDone"
            Layout.alignment: Qt.AlignRight
            tone: "primary"
            text: "Done"
            onClicked: root.doneClicked()
        }
    }
}

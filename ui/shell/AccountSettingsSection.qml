import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Shell

// "Account Settings": the name and e-mail, read-only, and who manages them.
ColumnLayout {
    id: root

    required property AccountController account

    objectName: "settingsSection"
    spacing: 14

    AccountSectionHeading { text: "PERSONAL INFORMATION" }
    TextField {
        objectName: "settingsName"
        Layout.fillWidth: true
        label: "FULL NAME"
        readOnly: true
        text: root.account.avatarName
    }
    TextField {
        objectName: "settingsEmail"
        Layout.fillWidth: true
        label: "EMAIL"
        readOnly: true
        text: root.account.email
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: note.implicitHeight + 24
        radius: Theme.radiusMd
        color: Theme.sunken
        border.width: 1
        border.color: Theme.border

        RowLayout {
            id: note
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 10

            Icon {
                Layout.alignment: Qt.AlignTop
                name: "info"
                size: 18
                color: Theme.primary.text
            }
            Label {
                Layout.fillWidth: true
                text: "Your name and email are managed by a Super Administrator. Times are shown in this computer's time zone."
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Shell

// "View Profile": the picture (with its editor), the account's details and the session strip.
ColumnLayout {
    id: root

    required property AccountController account

    objectName: "profileSection"
    spacing: 12

    AccountSectionHeading { text: "PROFILE PICTURE" }
    AvatarEditor {
        objectName: "accountAvatarEditor"
        Layout.fillWidth: true
        name: root.account.avatarName
        source: root.account.avatarUrl
        onRecordUpdated: record => AppState.replaceAdministrator(record)
    }

    AccountSectionHeading {
        Layout.topMargin: 8
        text: "ACCOUNT DETAILS"
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: root.account.profileRows
            delegate: AccountInfoRow {}
        }
    }

    Rectangle {
        objectName: "activeSessionStrip"
        Layout.fillWidth: true
        Layout.topMargin: 4
        implicitHeight: 40
        radius: Theme.radiusMd
        color: Theme.success.soft
        border.width: 1
        border.color: Theme.success.border

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: Theme.success.solid
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Active session"
                color: Theme.success.text
                font.weight: Font.Medium
            }
        }
    }
}

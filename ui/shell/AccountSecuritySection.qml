import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Shell

// "Security Info": this session and the account's security status, and ending the session.
ColumnLayout {
    id: root

    required property AccountController account

    // "Terminate This Session" was pressed: the dialog closes and the shell signs out.
    signal terminateRequested()

    objectName: "securitySection"
    spacing: 12

    AccountSectionHeading { text: "ACTIVE SESSION" }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: root.account.sessionRows
            delegate: AccountInfoRow {}
        }
    }

    AccountSectionHeading {
        Layout.topMargin: 8
        text: "SECURITY STATUS"
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: root.account.securityRows
            delegate: AccountInfoRow {}
        }
    }

    Button {
        objectName: "terminateSessionButton"
        Layout.fillWidth: true
        Layout.topMargin: 8
        tone: "dangerOutline"
        iconName: "logout"
        text: "Terminate This Session"
        onClicked: root.terminateRequested()
    }
}

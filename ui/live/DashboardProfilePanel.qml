import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The signed-in administrator: picture, name, e-mail, role and the last sign-in.
SectionCard {
    id: root

    required property DashboardModel dashboard
    readonly property var administrator: dashboard.administrator

    objectName: "profilePanel"

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        Avatar {
            size: 58
            name: root.administrator.displayName ?? ""
            source: root.administrator.avatarUrl ?? ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "profileName"
                Layout.fillWidth: true
                text: root.dashboard.profileName
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: root.administrator.email ?? ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        StatusBadge {
            visible: text.length > 0
            compact: true
            tone: "primary"
            text: root.administrator.role ?? ""
        }
        StatusBadge {
            compact: true
            tone: "neutral"
            text: "Administrator"
        }
    }
    Label {
        objectName: "lastSignIn"
        Layout.fillWidth: true
        text: root.dashboard.lastSignInText
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeSmall
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Shell
import VeltraTeam.Design

// The signed-in administrator's account dialog: profile, account settings, password change,
// recent activity and session security, one section at a time under a row of tabs (each
// section its own view over the AccountController). The account menu opens it with
// openOn(key); "Two-Factor" asks the frame for its own dialog through twoFactorRequested().
DialogFrame {
    id: root

    readonly property alias controller: accountController
    readonly property bool busy: accountController.passwordBusy

    // The two-factor settings were asked for; the frame opens their dialog.
    signal twoFactorRequested()

    // Opens the dialog on a section ("profile", "settings", "password", "twoFactor",
    // "activity", "security"), with an empty password form.
    function openOn(key) {
        accountController.choose(key)
    }

    objectName: "accountDialog"
    // One size for every section (the longest ones scroll), so the tabs stay where they were.
    width: Math.min(500, (parent ? parent.width : 500) - 32)
    height: Math.min(660, (parent ? parent.height : 800) * 0.88)
    padding: 0
    closePolicy: busy ? T.Popup.CloseOnPressOutside
                      : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    AccountController {
        id: accountController
        administrator: AppState.administrator
        onSectionChosen: root.open()
        onTwoFactorRequested: {
            root.close()
            root.twoFactorRequested()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Accessible.role: Accessible.Dialog
        Accessible.name: accountController.sectionTitle

        // Who is signed in, and which section is shown.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            Layout.bottomMargin: 14
            spacing: 14

            Avatar {
                objectName: "accountDialogAvatar"
                Layout.alignment: Qt.AlignTop
                name: accountController.avatarName
                source: accountController.avatarUrl
                size: 52
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    objectName: "accountDialogName"
                    Layout.fillWidth: true
                    text: AppState.administratorName
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: AppState.roleLabel
                    color: Theme.primary.text
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.Medium
                }
                Label {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: accountController.email
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8

                Rectangle {
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: Theme.radiusMd
                    color: Theme.primary.soft

                    Icon {
                        anchors.centerIn: parent
                        name: accountController.sectionIcon
                        size: 16
                        color: Theme.primary.text
                    }
                }
                Label {
                    objectName: "accountDialogTitle"
                    text: accountController.sectionTitle
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                    Accessible.role: Accessible.Heading
                }
                IconButton {
                    objectName: "accountDialogClose"
                    iconName: "close"
                    label: "Close"
                    onClicked: root.close()
                }
            }
        }

        TabStrip {
            objectName: "accountTabs"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            accessibleName: "Account sections"
            // Text only, on two rows: six whole titles do not fit one row of the dialog.
            wrap: true
            model: accountController.tabs
            currentKey: accountController.section
            onActivated: key => {
                accountController.choose(key)
                currentKey = Qt.binding(() => accountController.section)
            }
        }

        Flickable {
            id: flick
            objectName: "accountDialogContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sectionLoader.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ScrollBar {}

            Loader {
                id: sectionLoader
                x: 20
                y: 20
                width: flick.width - 40
                sourceComponent: {
                    switch (accountController.section) {
                    case "settings": return settingsSection
                    case "password": return passwordSection
                    case "activity": return activitySection
                    case "security": return securitySection
                    default: return profileSection
                    }
                }
                onLoaded: flick.contentY = 0
            }
        }
    }

    Component {
        id: profileSection
        AccountProfileSection {
            account: accountController
        }
    }
    Component {
        id: settingsSection
        AccountSettingsSection {
            account: accountController
        }
    }
    Component {
        id: passwordSection
        AccountPasswordSection {
            account: accountController
        }
    }
    Component {
        id: activitySection
        AccountActivitySection {
            account: accountController
        }
    }
    Component {
        id: securitySection
        AccountSecuritySection {
            account: accountController
            onTerminateRequested: {
                root.close()
                AppState.signOut()
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Core
import VeltraTeam.Shell
import VeltraTeam.Design

// The signed-in administrator's account dialog: profile, account settings, password change,
// recent activity and session security, one section at a time under a row of tabs. The
// account menu opens it with openOn(key); "Two-Factor" asks the frame for its own dialog
// through twoFactorRequested().
T.Popup {
    id: root

    readonly property alias controller: account
    readonly property var administrator: AppState.administrator
    readonly property bool busy: account.passwordBusy

    // The two-factor settings were asked for; the frame opens their dialog.
    signal twoFactorRequested()

    // Opens the dialog on a section ("profile", "settings", "password", "twoFactor",
    // "activity", "security"), with an empty password form.
    function openOn(key) {
        if (key === "twoFactor") {
            requestTwoFactor()
            return
        }
        account.open(key)
        open()
    }

    function requestTwoFactor() {
        close()
        twoFactorRequested()
    }

    objectName: "accountDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    // One size for every section (the longest ones scroll), so the tabs stay where they were.
    width: Math.min(500, (parent ? parent.width : 500) - 32)
    height: Math.min(660, (parent ? parent.height : 800) * 0.88)
    padding: 0
    modal: true
    dim: true
    focus: true
    closePolicy: busy ? T.Popup.CloseOnPressOutside
                      : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    AccountController {
        id: account
        administrator: AppState.administrator
    }

    T.Overlay.modal: Rectangle {
        color: Theme.backdrop
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reducedMotion ? 0 : Theme.durationNormal }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: Theme.reducedMotion ? 0 : Theme.durationNormal; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reducedMotion ? 0 : Theme.durationFast }
    }

    background: Rectangle {
        radius: Theme.radiusLg
        color: Theme.raised
        border.width: 1
        border.color: Theme.border

        ElevationShadow {}
    }

    // A small heading in capitals above a group of fields or rows.
    component SectionHeading: Label {
        Layout.fillWidth: true
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.textSubtle
        Accessible.role: Accessible.Heading
    }

    // Label on the left, value on the right, a line under it.
    component InfoRow: Item {
        id: infoRow
        required property var modelData
        readonly property string iconName: modelData.iconName ?? ""
        readonly property string tone: modelData.tone ?? ""
        objectName: "infoRow"
        Layout.fillWidth: true
        implicitHeight: 40

        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.label + ": " + modelData.value

        RowLayout {
            anchors.fill: parent
            spacing: 12

            Label {
                text: infoRow.modelData.label
                color: Theme.textMuted
            }
            Item { Layout.fillWidth: true }
            Icon {
                visible: infoRow.iconName.length > 0
                name: infoRow.iconName
                size: 16
                color: infoRow.tone.length > 0 ? Theme.tone(infoRow.tone).text : Theme.textMuted
            }
            Label {
                objectName: "infoValue"
                Layout.maximumWidth: infoRow.width * 0.62
                horizontalAlignment: Text.AlignRight
                text: infoRow.modelData.value
                font.weight: Font.Medium
                color: infoRow.tone.length > 0 ? Theme.tone(infoRow.tone).text : Theme.text
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.border
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Accessible.role: Accessible.Dialog
        Accessible.name: account.sectionTitle

        // Who is signed in, and which section is shown.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            Layout.bottomMargin: 14
            spacing: 14

            Avatar {
                objectName: "accountDialogAvatar"
                Layout.alignment: Qt.AlignTop
                name: AppState.administratorName === "—" ? "" : AppState.administratorName
                source: root.administrator.avatarUrl ?? ""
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
                    text: root.administrator.email ?? ""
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
                        name: account.sectionIcon
                        size: 16
                        color: Theme.primary.text
                    }
                }
                Label {
                    objectName: "accountDialogTitle"
                    text: account.sectionTitle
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
            model: account.sections.map(section => ({ key: section.key, label: section.label })) // qmllint disable type
            currentKey: account.section
            onActivated: key => {
                if (key === "twoFactor")
                    root.requestTwoFactor()
                else
                    account.open(key)
                currentKey = Qt.binding(() => account.section)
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
                    switch (account.section) {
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

        ColumnLayout {
            objectName: "profileSection"
            spacing: 12

            SectionHeading { text: "PROFILE PICTURE" }
            AvatarEditor {
                objectName: "accountAvatarEditor"
                Layout.fillWidth: true
                name: AppState.administratorName === "—" ? "" : AppState.administratorName
                source: root.administrator.avatarUrl ?? ""
                onRecordUpdated: record => AppState.replaceAdministrator(record)
            }

            SectionHeading {
                Layout.topMargin: 8
                text: "ACCOUNT DETAILS"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: account.profileRows
                    delegate: InfoRow {}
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
    }

    Component {
        id: settingsSection

        ColumnLayout {
            objectName: "settingsSection"
            spacing: 14

            SectionHeading { text: "PERSONAL INFORMATION" }
            TextField {
                objectName: "settingsName"
                Layout.fillWidth: true
                label: "FULL NAME"
                readOnly: true
                text: root.administrator.displayName ?? ""
            }
            TextField {
                objectName: "settingsEmail"
                Layout.fillWidth: true
                label: "EMAIL"
                readOnly: true
                text: root.administrator.email ?? ""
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
    }

    Component {
        id: passwordSection

        ColumnLayout {
            objectName: "passwordSection"
            spacing: 14

            // Done: the change went through.
            ColumnLayout {
                objectName: "passwordUpdated"
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                visible: account.passwordUpdated
                spacing: 8

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 26
                    color: Theme.success.soft

                    Icon {
                        anchors.centerIn: parent
                        name: "check_circle"
                        size: 30
                        color: Theme.success.text
                    }
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Password Updated!"
                    font.pixelSize: Theme.fontSizeTitle
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Your password has been changed successfully. All other sessions have been terminated."
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textMuted
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !account.passwordUpdated
                spacing: 14

                SectionHeading { text: "UPDATE PASSWORD" }
                PasswordField {
                    id: currentField
                    objectName: "currentPasswordField"
                    Layout.fillWidth: true
                    focus: true
                    label: "CURRENT PASSWORD"
                    placeholderText: "Enter current password"
                    text: account.currentPassword
                    errorText: account.currentPasswordError
                    onTextEdited: account.currentPassword = text
                    onAccepted: account.submitPassword()
                }
                PasswordField {
                    objectName: "newPasswordField"
                    Layout.fillWidth: true
                    label: "NEW PASSWORD"
                    placeholderText: "Min 8 characters"
                    text: account.newPassword
                    errorText: account.newPasswordError
                    onTextEdited: account.newPassword = text
                    onAccepted: account.submitPassword()
                }
                PasswordField {
                    objectName: "confirmPasswordField"
                    Layout.fillWidth: true
                    label: "CONFIRM PASSWORD"
                    placeholderText: "Repeat new password"
                    text: account.confirmPassword
                    errorText: account.confirmPasswordError
                    onTextEdited: account.confirmPassword = text
                    onAccepted: account.submitPassword()
                }

                Rectangle {
                    objectName: "passwordRequirements"
                    Layout.fillWidth: true
                    implicitHeight: requirements.implicitHeight + 24
                    radius: Theme.radiusMd
                    color: Theme.primary.soft
                    border.width: 1
                    border.color: Theme.primary.border

                    ColumnLayout {
                        id: requirements
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        spacing: 6

                        Label {
                            text: "PASSWORD REQUIREMENTS"
                            font.pixelSize: Theme.fontSizeCaption
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                            color: Theme.primary.text
                        }
                        Repeater {
                            model: ["At least 8 characters", "One uppercase letter", "One number or symbol"]
                            delegate: Row {
                                required property string modelData
                                spacing: 8
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "check"
                                    size: 14
                                    color: Theme.primary.text
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parent.modelData
                                    font.pixelSize: Theme.fontSizeSmall
                                    color: Theme.dark ? Theme.text : Theme.textMuted
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "passwordErrorBox"
                    Layout.fillWidth: true
                    visible: account.passwordError.length > 0
                    implicitHeight: errorRow.implicitHeight + 20
                    radius: Theme.radiusMd
                    color: Theme.danger.soft
                    border.width: 1
                    border.color: Theme.danger.border

                    RowLayout {
                        id: errorRow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8

                        Icon {
                            Layout.alignment: Qt.AlignTop
                            name: "error"
                            size: 18
                            color: Theme.danger.text
                        }
                        Label {
                            objectName: "passwordErrorText"
                            Layout.fillWidth: true
                            text: account.passwordError
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: Theme.danger.text
                            Accessible.role: Accessible.AlertMessage
                        }
                    }
                }

                Button {
                    objectName: "updatePasswordButton"
                    Layout.fillWidth: true
                    tone: "primary"
                    iconName: "lock_reset"
                    text: "Update Password"
                    busyText: "Updating…"
                    busy: account.passwordBusy
                    onClicked: account.submitPassword()
                }
            }
        }
    }

    Component {
        id: activitySection

        ColumnLayout {
            objectName: "activitySection"
            spacing: 10

            SectionHeading { text: "RECENT ACTIVITY" }

            LoadingIndicator {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                visible: account.activityLoading
            }

            Label {
                objectName: "activityEmpty"
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                visible: !account.activityLoading && account.activityRows.length === 0
                horizontalAlignment: Text.AlignHCenter
                text: account.activityEmptyText
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.textSubtle
            }

            Repeater {
                model: account.activityRows
                delegate: Rectangle {
                    id: activityRow
                    required property var modelData
                    objectName: "activityRow"
                    Layout.fillWidth: true
                    implicitHeight: 54
                    radius: Theme.radiusMd
                    color: Theme.sunken
                    border.width: 1
                    border.color: Theme.border

                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.label + ", " + modelData.detail + ", "
                                     + modelData.time + " " + modelData.date

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 12

                        Rectangle {
                            objectName: "activityMark"
                            implicitWidth: 30
                            implicitHeight: 30
                            radius: 15
                            color: Theme.tone(activityRow.modelData.tone).soft

                            Icon {
                                anchors.centerIn: parent
                                name: activityRow.modelData.tone === "success" ? "check" : "close"
                                size: 16
                                color: Theme.tone(activityRow.modelData.tone).text
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Label {
                                Layout.fillWidth: true
                                text: activityRow.modelData.label
                                font.weight: Font.Medium
                            }
                            Label {
                                Layout.fillWidth: true
                                text: activityRow.modelData.detail
                                color: Theme.textSubtle
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                        ColumnLayout {
                            spacing: 2

                            Label {
                                Layout.alignment: Qt.AlignRight
                                text: activityRow.modelData.time
                                font.pixelSize: Theme.fontSizeSmall
                                color: Theme.textMuted
                            }
                            Label {
                                Layout.alignment: Qt.AlignRight
                                text: activityRow.modelData.date
                                font.pixelSize: Theme.fontSizeCaption
                                color: Theme.textSubtle
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: securitySection

        ColumnLayout {
            objectName: "securitySection"
            spacing: 12

            SectionHeading { text: "ACTIVE SESSION" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: account.sessionRows
                    delegate: InfoRow {}
                }
            }

            SectionHeading {
                Layout.topMargin: 8
                text: "SECURITY STATUS"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: account.securityRows
                    delegate: InfoRow {}
                }
            }

            Button {
                objectName: "terminateSessionButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                tone: "dangerOutline"
                iconName: "logout"
                text: "Terminate This Session"
                onClicked: {
                    root.close()
                    AppState.signOut()
                }
            }
        }
    }
}

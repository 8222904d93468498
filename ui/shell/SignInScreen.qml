import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import VeltraTeam.Shell
import VeltraTeam.Design

// The sign-in screen of administrators and employees. The state and the calls live in the
// SignInController; this view lays them out and forwards input.
Item {
    id: screen

    required property SignInController controller

    readonly property bool narrow: width < 1100
    readonly property bool forgot: controller.mode === SignInController.Forgot

    objectName: "signInScreen"

    function focusWanted() {
        const target = controller.focusField === "code" ? codeField : controller.focusField === "password" ? passwordField : emailField;
        target.forceActiveFocus();
    }

    // Scrolls a narrow window so that the focused control can be seen.
    function ensureVisible(item) {
        let inside = item.parent;
        while (inside && inside !== flick.contentItem)
            inside = inside.parent;
        if (!inside)
            return;
        const top = item.mapToItem(flick.contentItem, 0, 0).y;
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 24);
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, top + item.height - flick.height + 24);
    }

    Connections {
        target: screen.controller
        function onFocusRequested() {
            Qt.callLater(screen.focusWanted); // qmllint disable type
        }
    }
    Component.onCompleted: Qt.callLater(focusWanted) // qmllint disable type

    // Keyboard focus that moves out of sight scrolls it back into view (narrow windows).
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem;
            if (item)
                screen.ensureVisible(item);
        }
    }

    // Decorative background: takes no input.
    AuthBackdrop {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        objectName: "signInFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, layout.implicitHeight + 2 * layout.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {
        }

        GridLayout {
            id: layout
            readonly property int margin: screen.narrow ? 28 : 56
            x: margin
            y: margin
            width: flick.width - 2 * margin
            height: flick.contentHeight - 2 * margin
            columns: screen.narrow ? 1 : 2
            columnSpacing: 64
            rowSpacing: 32

            // The story beside the panel.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: !screen.narrow
                Layout.maximumWidth: screen.narrow ? 440 : 760
                Layout.alignment: screen.narrow ? Qt.AlignHCenter | Qt.AlignTop : Qt.AlignTop
                spacing: 24

                Row {
                    spacing: 10
                    BrandMark {
                        size: 34
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "VeltraTeam"
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                }

                Row {
                    objectName: "eyebrow"
                    spacing: 8
                    Label {
                        text: "Work visible"
                        color: Theme.primary.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: "+"
                        color: Theme.primary.text
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                    Label {
                        text: "Teams stronger"
                        color: Theme.primary.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }

                Column {
                    objectName: "headline"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: "See clearly. Lead confidently."
                    Label {
                        text: "See clearly."
                        font.pixelSize: screen.narrow ? 40 : 58
                        font.weight: Font.Bold
                        font.letterSpacing: -1
                    }
                    Label {
                        text: "Lead confidently."
                        color: Theme.primary.text
                        font.pixelSize: screen.narrow ? 40 : 58
                        font.weight: Font.Bold
                        font.letterSpacing: -1
                    }
                }

                Label {
                    objectName: "lede"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 620
                    text: screen.narrow ? "One intelligent workspace for visible, productive teams." : "VeltraTeam gives organizations one intelligent workspace to understand team activity, improve productivity, manage distributed work and make better operational decisions."
                    wrapMode: Text.WordWrap
                    color: Theme.textMuted
                    font.pixelSize: screen.narrow ? 16 : 18
                    lineHeight: 1.35
                }

                Highlights {
                    Layout.fillWidth: true
                    visible: !screen.narrow
                }

                Item {
                    Layout.fillHeight: true
                    visible: !screen.narrow
                }

                FooterNote {
                    Layout.fillWidth: true
                    visible: !screen.narrow
                }
            }

            // The panel and the line under it.
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter | (screen.narrow ? Qt.AlignTop : Qt.AlignVCenter)
                Layout.preferredWidth: 440
                Layout.maximumWidth: 440
                spacing: 18

                Rectangle {
                    objectName: "signInPanel"
                    Layout.fillWidth: true
                    implicitHeight: form.implicitHeight + 2 * 36
                    radius: 20
                    color: Theme.panel
                    border.color: Theme.border

                    ElevationShadow {
                        baseRadius: 20
                        depth: 14
                    }

                    ColumnLayout {
                        id: form
                        anchors.fill: parent
                        anchors.margins: 36
                        spacing: 16

                        ColumnLayout {
                            spacing: 6
                            Label {
                                objectName: "signInTitle"
                                text: screen.controller.title
                                font.pixelSize: 26
                                font.weight: Font.Bold
                                Accessible.role: Accessible.Heading
                            }
                            Label {
                                objectName: "signInSubtitle"
                                Layout.fillWidth: true
                                text: screen.controller.subtitle
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeLarge
                                wrapMode: Text.WordWrap
                            }
                        }

                        TextField {
                            id: emailField
                            objectName: "emailField"
                            Layout.fillWidth: true
                            label: "Email address"
                            placeholderText: "name@company.com"
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                            text: screen.controller.email
                            onTextEdited: screen.controller.email = text
                            onAccepted: screen.controller.submit()
                        }

                        PasswordField {
                            id: passwordField
                            objectName: "passwordField"
                            visible: !screen.forgot
                            Layout.fillWidth: true
                            label: "Password"
                            placeholderText: "••••••••••••"
                            text: screen.controller.password
                            onTextEdited: screen.controller.password = text
                            onAccepted: screen.controller.submit()
                        }

                        ColumnLayout {
                            objectName: "codeGroup"
                            visible: !screen.forgot && screen.controller.codeRequired
                            Layout.fillWidth: true
                            spacing: 6

                            TextField {
                                id: codeField
                                objectName: "codeField"
                                Layout.fillWidth: true
                                label: "Authenticator code"
                                placeholderText: "6-digit code or recovery code"
                                // Digits first; recovery codes also take letters.
                                inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                                maximumLength: 64
                                input.font.family: Theme.monoFontFamily
                                input.font.letterSpacing: 2
                                text: screen.controller.code
                                onTextEdited: screen.controller.code = text
                                onAccepted: screen.controller.submit()
                                input.Accessible.description: codeHint.text
                            }
                            Label {
                                id: codeHint
                                objectName: "codeHint"
                                Layout.fillWidth: true
                                text: "Enter the code from your authenticator app, or a recovery code."
                                color: Theme.textSubtle
                                font.pixelSize: Theme.fontSizeSmall
                                wrapMode: Text.WordWrap
                            }
                        }

                        RowLayout {
                            visible: !screen.forgot
                            Layout.fillWidth: true
                            CheckBox {
                                objectName: "rememberMe"
                                text: "Remember me"
                                checked: screen.controller.rememberMe
                                onToggled: screen.controller.rememberMe = checked
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            AuthLink {
                                objectName: "forgotLink"
                                text: "Forgot password?"
                                onClicked: screen.controller.mode = SignInController.Forgot
                            }
                        }

                        NoticeBanner {
                            objectName: "infoMessage"
                            Layout.fillWidth: true
                            tone: "info"
                            text: screen.controller.info
                            dismissible: false
                            autoDismiss: false
                        }
                        NoticeBanner {
                            objectName: "errorMessage"
                            Layout.fillWidth: true
                            tone: "error"
                            text: screen.controller.error
                            dismissible: false
                            autoDismiss: false
                        }

                        Button {
                            objectName: "submitButton"
                            Layout.fillWidth: true
                            tone: "primary"
                            text: screen.controller.submitLabel
                            busy: screen.controller.busy
                            busyText: screen.controller.submitLabel
                            onClicked: screen.controller.submit()
                        }

                        Label {
                            objectName: "forgotHint"
                            visible: screen.forgot
                            Layout.fillWidth: true
                            text: "Administrator passwords are reset by a super administrator from the Administrators page."
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeSmall
                            wrapMode: Text.WordWrap
                        }
                        AuthLink {
                            objectName: "backLink"
                            visible: screen.forgot
                            backArrow: true
                            text: "Back to sign in"
                            onClicked: screen.controller.mode = SignInController.SignIn
                        }

                        ColumnLayout {
                            objectName: "ssoSection"
                            visible: !screen.forgot && screen.controller.ssoConnections.length > 0
                            Layout.fillWidth: true
                            spacing: 10

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                spacing: 12
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 1
                                    color: Theme.border
                                }
                                Label {
                                    text: "or continue with"
                                    color: Theme.textSubtle
                                    font.pixelSize: Theme.fontSizeSmall
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 1
                                    color: Theme.border
                                }
                            }
                            Repeater {
                                model: screen.controller.ssoConnections
                                delegate: SsoButton {
                                    id: ssoButton
                                    required property var modelData
                                    Layout.fillWidth: true
                                    connection: modelData
                                    enabled: screen.controller.ssoEnabled
                                    onClicked: screen.controller.startSingleSignOn(ssoButton.modelData.id)
                                }
                            }
                        }
                    }
                }

                Text {
                    objectName: "secureLine"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.StyledText
                    text: "<b>Secure sign in.</b> All access and monitoring activity is securely logged and audited."
                    color: Theme.textSubtle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.WordWrap
                }
            }

            // Narrow windows show the rest of the story under the panel.
            ColumnLayout {
                visible: screen.narrow
                Layout.fillWidth: true
                Layout.maximumWidth: 440
                Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                spacing: 28
                Highlights {
                    Layout.fillWidth: true
                    narrow: true
                }
                FooterNote {
                    Layout.fillWidth: true
                }
            }
        }
    }

    component Highlights: GridLayout {
        property bool narrow: false
        columns: narrow ? 1 : 2
        rowSpacing: 24
        columnSpacing: 28

        Column {
            objectName: "featureList"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 16
            Accessible.role: Accessible.List
            Accessible.name: "What VeltraTeam does"

            Repeater {
                model: [{
                        "icon": "monitor_heart",
                        "title": "Live Monitoring",
                        "text": "Understand team activity and operational status in real time."
                    }, {
                        "icon": "insights",
                        "title": "Smart Insights",
                        "text": "Turn activity data into useful productivity and management insights."
                    }, {
                        "icon": "lock",
                        "title": "Secure Workspace",
                        "text": "Keep organizational monitoring, controls and team information protected."
                    }]
                delegate: Row {
                    id: feature
                    required property var modelData
                    width: parent.width
                    spacing: 14
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.title

                    Rectangle {
                        width: 40
                        height: 40
                        radius: 12
                        color: Theme.panel
                        border.color: Theme.border
                        Icon {
                            anchors.centerIn: parent
                            name: feature.modelData.icon
                            size: 20
                            color: Theme.primary.text
                        }
                    }
                    Column {
                        width: parent.width - 54
                        spacing: 2
                        Label {
                            text: feature.modelData.title
                            font.pixelSize: Theme.fontSizeLarge
                            font.weight: Font.Bold
                        }
                        Label {
                            width: parent.width
                            text: feature.modelData.text
                            color: Theme.textMuted
                            font.pixelSize: 14
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "teamsCard"
            Layout.preferredWidth: 220
            Layout.preferredHeight: 132
            Layout.alignment: Qt.AlignTop
            radius: 18
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Theme.primary.solid
                }
                GradientStop {
                    position: 1
                    color: Theme.tone("blue").solid
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                spacing: 2
                Label {
                    text: "Better teams."
                    color: Theme.primary.onSolid
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Label {
                    text: "Brighter tomorrow."
                    color: Theme.primary.onSolid
                    opacity: 0.85
                    font.pixelSize: 16
                }
            }
        }
    }

    component FooterNote: Column {
        objectName: "footer"
        spacing: 10

        Label {
            text: "Built for modern distributed teams"
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.DemiBold
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: ["View-only monitoring", "Multi-monitor live streaming", "AI-powered system intelligence", "Encrypted in transit (TLS)"]
                delegate: Rectangle {
                    required property string modelData
                    width: chip.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: Theme.panel
                    opacity: 0.9
                    border.color: Theme.border
                    Label {
                        id: chip
                        anchors.centerIn: parent
                        text: parent.modelData
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import VeltraTeam.Shell

// The sign-in screen of administrators and employees. The state and the calls live in the
// SignInController; this view lays them out and forwards input.
Item {
    id: screen

    required property SignInController controller

    readonly property bool narrow: width < 1100
    readonly property bool forgot: controller.mode === SignInController.Forgot

    // Colours of this screen until the shared theme is in place.
    readonly property color ink: "#0f172a"
    readonly property color muted: "#475569"
    readonly property color faint: "#64748b"
    readonly property color line: "#d8dee9"
    readonly property color accent: "#4f46e5"
    readonly property color accentDeep: "#4338ca"
    readonly property color panel: "#ffffff"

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
            Qt.callLater(screen.focusWanted);
        }
    }
    Component.onCompleted: Qt.callLater(focusWanted)

    // Keyboard focus that moves out of sight scrolls it back into view (narrow windows).
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem;
            if (item && item !== screen.Window.contentItem)
                screen.ensureVisible(item);
        }
    }

    // Decorative background: takes no input.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0.0
                color: "#eef2ff"
            }
            GradientStop {
                position: 0.55
                color: "#f5f7fb"
            }
            GradientStop {
                position: 1.0
                color: "#e0f2fe"
            }
        }
        Rectangle {
            x: parent.width * 0.30
            y: -parent.height * 0.25
            width: parent.height * 0.9
            height: width
            radius: width / 2
            color: "#c7d2fe"
            opacity: 0.35
        }
        Rectangle {
            x: -width * 0.35
            y: parent.height * 0.62
            width: parent.height * 0.6
            height: width
            radius: width / 2
            color: "#bae6fd"
            opacity: 0.35
        }
    }

    Flickable {
        id: flick
        objectName: "signInFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, layout.implicitHeight + 2 * layout.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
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
                id: hero
                Layout.fillWidth: true
                Layout.fillHeight: !screen.narrow
                Layout.maximumWidth: screen.narrow ? 440 : 760
                Layout.alignment: screen.narrow ? Qt.AlignHCenter | Qt.AlignTop : Qt.AlignTop
                spacing: 24

                Row {
                    spacing: 10
                    Rectangle {
                        width: 34
                        height: 34
                        radius: 10
                        gradient: Gradient {
                            GradientStop {
                                position: 0
                                color: "#6366f1"
                            }
                            GradientStop {
                                position: 1
                                color: "#0ea5e9"
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            text: "V"
                            color: "white"
                            font.pixelSize: 18
                            font.weight: Font.Black
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "VeltraTeam"
                        color: screen.ink
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                }

                Row {
                    objectName: "eyebrow"
                    spacing: 8
                    Text {
                        text: "Work visible"
                        color: screen.accent
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.4
                    }
                    Text {
                        text: "+"
                        color: screen.accent
                        font.pixelSize: 14
                        font.weight: Font.Black
                    }
                    Text {
                        text: "Teams stronger"
                        color: screen.accent
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.4
                    }
                }

                Column {
                    objectName: "headline"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: "See clearly. Lead confidently."
                    Text {
                        text: "See clearly."
                        color: screen.ink
                        font.pixelSize: screen.narrow ? 40 : 58
                        font.weight: Font.ExtraBold
                        font.letterSpacing: -1
                    }
                    Text {
                        text: "Lead confidently."
                        color: screen.accent
                        font.pixelSize: screen.narrow ? 40 : 58
                        font.weight: Font.ExtraBold
                        font.letterSpacing: -1
                    }
                }

                Text {
                    objectName: "lede"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 620
                    text: screen.narrow ? "One intelligent workspace for visible, productive teams." : "VeltraTeam gives organizations one intelligent workspace to understand team activity, improve productivity, manage distributed work and make better operational decisions."
                    wrapMode: Text.WordWrap
                    color: screen.muted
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
                    id: panelCard
                    objectName: "signInPanel"
                    Layout.fillWidth: true
                    implicitHeight: form.implicitHeight + 2 * 36
                    radius: 20
                    color: screen.panel
                    border.color: "#e2e8f0"

                    Rectangle {
                        // a soft shadow under the panel
                        z: -1
                        anchors.fill: parent
                        anchors.topMargin: 10
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        anchors.bottomMargin: -10
                        radius: 22
                        color: "#1e293b"
                        opacity: 0.07
                    }

                    ColumnLayout {
                        id: form
                        anchors.fill: parent
                        anchors.margins: 36
                        spacing: 16

                        ColumnLayout {
                            spacing: 6
                            Text {
                                objectName: "signInTitle"
                                text: screen.controller.title
                                color: screen.ink
                                font.pixelSize: 26
                                font.weight: Font.Bold
                                Accessible.role: Accessible.Heading
                            }
                            Text {
                                objectName: "signInSubtitle"
                                Layout.fillWidth: true
                                text: screen.controller.subtitle
                                color: screen.muted
                                font.pixelSize: 15
                                wrapMode: Text.WordWrap
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            FieldLabel {
                                text: "Email address"
                                buddy: emailField
                            }
                            FormField {
                                id: emailField
                                objectName: "emailField"
                                Layout.fillWidth: true
                                placeholderText: "name@company.com"
                                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                text: screen.controller.email
                                onTextEdited: screen.controller.email = text
                                onAccepted: screen.controller.submit()
                                Accessible.name: "Email address"
                            }
                        }

                        ColumnLayout {
                            visible: !screen.forgot
                            Layout.fillWidth: true
                            spacing: 6
                            FieldLabel {
                                text: "Password"
                                buddy: passwordField
                            }
                            FormField {
                                id: passwordField
                                property bool shown: false
                                objectName: "passwordField"
                                Layout.fillWidth: true
                                rightPadding: 44
                                echoMode: shown ? TextInput.Normal : TextInput.Password
                                placeholderText: "••••••••••••"
                                text: screen.controller.password
                                onTextEdited: screen.controller.password = text
                                onAccepted: screen.controller.submit()
                                Accessible.name: "Password"

                                ToolButton {
                                    id: toggle
                                    objectName: "passwordToggle"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 36
                                    height: 36
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.name: passwordField.shown ? "Hide password" : "Show password"
                                    ToolTip.visible: hovered
                                    ToolTip.text: Accessible.name
                                    onClicked: passwordField.shown = !passwordField.shown
                                    contentItem: Image {
                                        sourceSize.width: 40
                                        sourceSize.height: 40
                                        fillMode: Image.PreserveAspectFit
                                        source: passwordField.shown ? "marks/eye-off.svg" : "marks/eye.svg"
                                    }
                                    background: Rectangle {
                                        radius: 8
                                        color: toggle.hovered ? "#f1f5f9" : "transparent"
                                        border.width: toggle.visualFocus ? 2 : 0
                                        border.color: "#6366f1"
                                    }
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "codeGroup"
                            visible: !screen.forgot && screen.controller.codeRequired
                            Layout.fillWidth: true
                            spacing: 6
                            FieldLabel {
                                text: "Authenticator code"
                                buddy: codeField
                            }
                            FormField {
                                id: codeField
                                objectName: "codeField"
                                Layout.fillWidth: true
                                font.family: "DejaVu Sans Mono"
                                font.letterSpacing: 2
                                placeholderText: "6-digit code or recovery code"
                                inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                                maximumLength: 64
                                text: screen.controller.code
                                onTextEdited: screen.controller.code = text
                                onAccepted: screen.controller.submit()
                                Accessible.name: "Authenticator code"
                                Accessible.description: codeHint.text
                            }
                            Text {
                                id: codeHint
                                objectName: "codeHint"
                                Layout.fillWidth: true
                                text: "Enter the code from your authenticator app, or a recovery code."
                                color: screen.faint
                                font.pixelSize: 12
                                wrapMode: Text.WordWrap
                            }
                        }

                        RowLayout {
                            visible: !screen.forgot
                            Layout.fillWidth: true
                            CheckBox {
                                id: remember
                                objectName: "rememberMe"
                                text: "Remember me"
                                checked: screen.controller.rememberMe
                                onToggled: screen.controller.rememberMe = checked
                                padding: 0
                                font.pixelSize: 14
                                indicator: Rectangle {
                                    x: remember.leftPadding
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    radius: 5
                                    color: remember.checked ? screen.accent : "#ffffff"
                                    border.color: remember.visualFocus ? "#6366f1" : remember.checked ? screen.accent : "#cbd5e1"
                                    border.width: remember.visualFocus ? 2 : 1
                                    Text {
                                        anchors.centerIn: parent
                                        visible: remember.checked
                                        text: "✓"
                                        color: "white"
                                        font.pixelSize: 13
                                        font.weight: Font.Bold
                                    }
                                }
                                contentItem: Text {
                                    leftPadding: 26
                                    text: remember.text
                                    color: screen.muted
                                    font: remember.font
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            LinkButton {
                                objectName: "forgotLink"
                                text: "Forgot password?"
                                onClicked: screen.controller.mode = SignInController.Forgot
                            }
                        }

                        Message {
                            objectName: "infoMessage"
                            text: screen.controller.info
                            tone: "info"
                        }
                        Message {
                            objectName: "errorMessage"
                            text: screen.controller.error
                            tone: "error"
                        }

                        Button {
                            id: submit
                            objectName: "submitButton"
                            Layout.fillWidth: true
                            implicitHeight: 46
                            text: screen.controller.submitLabel
                            enabled: !screen.controller.busy
                            onClicked: screen.controller.submit()
                            Accessible.name: text
                            contentItem: Row {
                                spacing: 10
                                leftPadding: (submit.availableWidth - implicitWidth) / 2
                                BusyIndicator {
                                    visible: screen.controller.busy
                                    running: visible
                                    width: 18
                                    height: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: submit.text
                                    color: "white"
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                            }
                            background: Rectangle {
                                radius: 10
                                color: !submit.enabled ? "#818cf8" : submit.down ? screen.accentDeep : screen.accent
                                border.width: submit.visualFocus ? 2 : 0
                                border.color: "#c7d2fe"
                            }
                        }

                        Text {
                            objectName: "forgotHint"
                            visible: screen.forgot
                            Layout.fillWidth: true
                            text: "Administrator passwords are reset by a super administrator from the Administrators page."
                            color: screen.faint
                            font.pixelSize: 13
                            wrapMode: Text.WordWrap
                        }
                        LinkButton {
                            objectName: "backLink"
                            visible: screen.forgot
                            arrow: true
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
                                    color: "#e2e8f0"
                                }
                                Text {
                                    text: "or continue with"
                                    color: screen.faint
                                    font.pixelSize: 12
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 1
                                    color: "#e2e8f0"
                                }
                            }
                            Repeater {
                                model: screen.controller.ssoConnections
                                delegate: SsoButton {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    connection: modelData
                                    enabled: screen.controller.ssoEnabled
                                    onClicked: screen.controller.startSingleSignOn(modelData.id)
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
                    color: screen.faint
                    font.pixelSize: 12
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

    component FieldLabel: Label {
        property Item buddy
        color: "#0f172a"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        MouseArea {
            anchors.fill: parent
            onClicked: parent.buddy.forceActiveFocus()
        }
    }

    component FormField: TextField {
        id: field
        implicitHeight: 44
        leftPadding: 14
        rightPadding: 14
        font.pixelSize: 15
        color: "#0f172a"
        placeholderTextColor: "#94a3b8"
        selectByMouse: true
        background: Rectangle {
            radius: 10
            color: field.enabled ? "#ffffff" : "#f8fafc"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? "#6366f1" : "#d8dee9"
        }
    }

    component LinkButton: AbstractButton {
        id: link
        property bool arrow: false
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Link
        Accessible.name: text
        implicitWidth: linkRow.implicitWidth
        implicitHeight: linkRow.implicitHeight + 4
        contentItem: Row {
            id: linkRow
            spacing: 6
            Text {
                visible: link.arrow
                text: "←"
                color: "#4f46e5"
                font.pixelSize: 14
            }
            Text {
                text: link.text
                color: link.down ? "#4338ca" : "#4f46e5"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                font.underline: link.hovered || link.visualFocus
            }
        }
    }

    component Message: Rectangle {
        id: message
        property string text
        property string tone: "info"
        visible: text.length > 0
        Layout.fillWidth: true
        implicitHeight: messageText.implicitHeight + 20
        radius: 10
        color: tone === "error" ? "#fef2f2" : "#eff6ff"
        border.color: tone === "error" ? "#fecaca" : "#bfdbfe"
        Accessible.role: tone === "error" ? Accessible.AlertMessage : Accessible.StaticText
        Accessible.name: text
        Text {
            id: messageText
            anchors.fill: parent
            anchors.margins: 10
            anchors.leftMargin: 12
            text: message.text
            color: message.tone === "error" ? "#b42318" : "#1d4ed8"
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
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
                        "icon": "live",
                        "title": "Live Monitoring",
                        "text": "Understand team activity and operational status in real time."
                    }, {
                        "icon": "insights",
                        "title": "Smart Insights",
                        "text": "Turn activity data into useful productivity and management insights."
                    }, {
                        "icon": "secure",
                        "title": "Secure Workspace",
                        "text": "Keep organizational monitoring, controls and team information protected."
                    }]
                delegate: Row {
                    required property var modelData
                    width: parent.width
                    spacing: 14
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.title

                    Rectangle {
                        width: 40
                        height: 40
                        radius: 12
                        color: "#ffffff"
                        border.color: "#e2e8f0"
                        Image {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            sourceSize.width: 40
                            sourceSize.height: 40
                            source: "marks/" + modelData.icon + ".svg"
                        }
                    }
                    Column {
                        width: parent.width - 54
                        spacing: 2
                        Text {
                            text: modelData.title
                            color: "#0f172a"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            text: modelData.text
                            color: "#475569"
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
                    color: "#4f46e5"
                }
                GradientStop {
                    position: 1
                    color: "#0ea5e9"
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                spacing: 2
                Text {
                    text: "Better teams."
                    color: "white"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Text {
                    text: "Brighter tomorrow."
                    color: "#e0e7ff"
                    font.pixelSize: 16
                }
            }
        }
    }

    component FooterNote: Column {
        objectName: "footer"
        spacing: 10

        Text {
            text: "Built for modern distributed teams"
            color: "#64748b"
            font.pixelSize: 13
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
                    color: "#ccffffff"
                    border.color: "#e2e8f0"
                    Text {
                        id: chip
                        anchors.centerIn: parent
                        text: parent.modelData
                        color: "#475569"
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}

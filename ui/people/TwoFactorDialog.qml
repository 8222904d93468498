import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live
import VeltraTeam.People

// "Two-Factor Authentication" for the signed-in administrator's own account, opened from the
// account menu: the status, the enrolment (the key typed into an authenticator app by hand —
// no picture code is drawn — and the first code), the recovery codes shown once, and
// regenerating them or turning the factor off with a code. Whatever was shown or typed is
// forgotten when the dialog closes. After an enrolment the fleet loads again, so a banner
// that asked for the second factor goes.
DialogFrame {
    id: root

    readonly property alias controller: twoFactor

    objectName: "twoFactorDialog"
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 20
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    TwoFactorController {
        id: twoFactor
        onEnrolled: LiveState.reloadFleet()
    }

    onAboutToShow: twoFactor.open()
    onClosed: twoFactor.forget()

    contentItem: ColumnLayout {
        spacing: 14

        Accessible.role: Accessible.Dialog
        Accessible.name: "Two-Factor Authentication"

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Icon {
                Layout.alignment: Qt.AlignTop
                name: "verified_user"
                size: 22
                color: Theme.primary.solid
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "twoFactorTitle"
                    Layout.fillWidth: true
                    text: "Two-Factor Authentication"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "A time-based code from your authenticator app"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            IconButton {
                objectName: "dialogClose"
                Layout.alignment: Qt.AlignTop
                iconName: "close"
                label: "Close"
                onClicked: root.close()
            }
        }

        ErrorBox {
            objectName: "twoFactorError"
            Layout.fillWidth: true
            text: twoFactor.errorText
        }

        LoadingIndicator {
            objectName: "twoFactorLoading"
            visible: twoFactor.loading && !twoFactor.loaded
            text: "Loading…"
        }

        // The recovery codes of the last confirmation or regeneration.
        ColumnLayout {
            objectName: "twoFactorCodes"
            Layout.fillWidth: true
            visible: twoFactor.recoveryCodes.length > 0 && !twoFactor.enrolling
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: "Save your recovery codes"
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: "Each code works once if you lose your authenticator. Store them somewhere "
                      + "safe — they will not be shown again."
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: codesText.implicitHeight + 24
                radius: Theme.radiusMd
                color: Theme.sunken
                border.width: 1
                border.color: Theme.border

                Label {
                    id: codesText
                    objectName: "twoFactorCodesText"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: twoFactor.recoveryCodesText
                    font.family: Theme.monoFontFamily
                    lineHeight: 1.2
                    elide: Text.ElideNone
                    verticalAlignment: Text.AlignTop
                }
            }
            Button {
                objectName: "twoFactorCopy"
                iconName: twoFactor.copied ? "check" : "content_copy"
                text: twoFactor.copied ? "Copied" : "Copy all"
                onClicked: twoFactor.copyAll()
            }
        }

        // Status view.
        ColumnLayout {
            objectName: "twoFactorStatus"
            Layout.fillWidth: true
            visible: twoFactor.loaded && !twoFactor.enrolling
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle {
                    objectName: "twoFactorDot"
                    implicitWidth: 9
                    implicitHeight: 9
                    radius: 4.5
                    color: twoFactor.factorEnabled ? Theme.success.solid : Theme.textSubtle
                }
                Label {
                    objectName: "twoFactorState"
                    Layout.fillWidth: true
                    text: twoFactor.statusText
                    font.weight: Font.Medium
                }
                Label {
                    objectName: "twoFactorRemaining"
                    visible: text.length > 0
                    text: twoFactor.remainingText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }

            Button {
                objectName: "twoFactorEnable"
                visible: !twoFactor.factorEnabled
                tone: "primary"
                iconName: "verified_user"
                text: "Enable two-factor authentication"
                busy: twoFactor.busyStep === "start"
                busyText: "Starting…"
                enabled: !twoFactor.busy
                onClicked: twoFactor.begin()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: twoFactor.factorEnabled
                spacing: 10

                TextField {
                    id: currentCode
                    objectName: "twoFactorCurrentCode"
                    Layout.fillWidth: true
                    label: "Current code (from your app or a recovery code)"
                    placeholderText: "000000"
                    // A hint for the keyboard only: recovery codes hold letters.
                    inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                    text: twoFactor.currentCode
                    onTextEdited: twoFactor.currentCode = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Button {
                        objectName: "twoFactorRegenerate"
                        iconName: "autorenew"
                        text: "Regenerate recovery codes"
                        busy: twoFactor.busyStep === "regenerate"
                        enabled: twoFactor.canUseCurrentCode
                        onClicked: twoFactor.regenerate()
                    }
                    Button {
                        objectName: "twoFactorDisable"
                        tone: "danger"
                        text: "Disable"
                        busy: twoFactor.busyStep === "disable"
                        enabled: twoFactor.canUseCurrentCode
                        onClicked: twoFactor.disable()
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }

        // Enrolment view.
        ColumnLayout {
            objectName: "twoFactorEnrolment"
            Layout.fillWidth: true
            visible: twoFactor.enrolling
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: "Add this key to your authenticator app (Google Authenticator, 1Password, "
                      + "Authy…), then enter the 6-digit code it shows."
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: "Setup key (enter manually)"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.Medium
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: keyText.implicitHeight + 24
                    radius: Theme.radiusMd
                    color: Theme.sunken
                    border.width: 1
                    border.color: Theme.border

                    Label {
                        id: keyText
                        objectName: "twoFactorKey"
                        anchors.fill: parent
                        anchors.margins: 12
                        text: twoFactor.setupKey
                        font.family: Theme.monoFontFamily
                        font.pixelSize: Theme.fontSizeLarge
                        font.letterSpacing: 0.5
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }
            }
            TextField {
                id: verificationCode
                objectName: "twoFactorVerificationCode"
                Layout.fillWidth: true
                label: "Verification code"
                placeholderText: "000000"
                // A hint for the keyboard only: the code is never checked for digits.
                inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText
                                  | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                text: twoFactor.verificationCode
                onTextEdited: twoFactor.verificationCode = text
                onAccepted: twoFactor.confirm()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "twoFactorCancel"
                    text: "Cancel"
                    enabled: !twoFactor.busy
                    onClicked: twoFactor.cancelEnrolment()
                }
                Button {
                    objectName: "twoFactorVerify"
                    tone: "primary"
                    text: "Verify & enable"
                    busy: twoFactor.busyStep === "verify"
                    busyText: "Verifying…"
                    enabled: twoFactor.canVerify
                    onClicked: twoFactor.confirm()
                }
            }
        }
    }

    // The verification code is focused when the key appears.
    Connections {
        target: twoFactor
        function onStepChanged() {
            if (twoFactor.enrolling)
                verificationCode.forceActiveFocus()
        }
    }
}

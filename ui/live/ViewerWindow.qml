import QtQuick
import QtQuick.Window
import VeltraTeam.Design
import VeltraTeam.Live

// A viewer window: one workstation's live view, full-window, with its overlays, the chat, the
// voice call and the control bar. The console opens one per workstation.
Window {
    id: root

    required property ViewerController controller

    width: 1280
    height: 800
    minimumWidth: 760
    minimumHeight: 480
    title: controller.windowTitle
    color: Theme.viewerGround

    onVisibilityChanged: controller.chrome.fullScreen = root.visibility === Window.FullScreen

    Connections {
        target: root.controller.chrome
        function onFullScreenRequested(enter) {
            root.visibility = enter ? Window.FullScreen : Window.Windowed
        }
    }

    Label {
        objectName: "viewerNoVm"
        anchors.centerIn: parent
        visible: !root.controller.hasVm
        text: "No VM specified for this view."
        color: Theme.videoText
    }

    Item {
        id: content
        anchors.fill: parent
        visible: root.controller.hasVm

        // While remote control is active the keys go to the remote machine.
        ViewerKeyCapture {
            objectName: "viewerKeyCapture"
            anchors.fill: parent
            control: root.controller.control
        }

        // Any movement over the window brings the control bar back.
        HoverHandler {
            onPointChanged: root.controller.chrome.pointerActivity()
        }

        ViewerStage {
            anchors.fill: parent
            controller: root.controller
        }

        // Top left: what kind of session this is.
        Row {
            objectName: "viewerBadges"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: Theme.spacingLg
            spacing: Theme.spacingSm
            visible: root.controller.session.authorized

            Rectangle {
                objectName: "viewerLiveBadge"
                width: liveRow.implicitWidth + 20
                height: 26
                radius: 13
                color: Theme.videoScrim
                border.width: 1
                border.color: Theme.videoScrimEdge

                Row {
                    id: liveRow
                    anchors.centerIn: parent
                    spacing: 6

                    Rectangle {
                        id: liveDot
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.videoLive

                        PulseAnimation {
                            target: liveDot
                            active: root.controller.session.connected
                        }
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "LIVE"
                        color: Theme.videoTextStrong
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.Bold
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "·"
                        color: Theme.videoTextSubtle
                        font.pixelSize: Theme.fontSizeSmall
                    }
                    Label {
                        objectName: "viewerKind"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.session.kindText
                        color: Theme.videoText
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.Medium
                    }
                }
            }

            Rectangle {
                objectName: "viewerControlBadge"
                visible: root.controller.control.active
                width: controlLabel.implicitWidth + 20
                height: 26
                radius: 13
                color: Theme.primary.solid

                Label {
                    id: controlLabel
                    anchors.centerIn: parent
                    text: "CONTROL ACTIVE"
                    color: Theme.primary.onSolid
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.Bold
                }
            }
        }

        // Top centre: the warning line.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: Theme.spacingLg
            width: Math.min(parent.width - 2 * 360, 560)
            spacing: Theme.spacingSm

            Rectangle {
                objectName: "viewerWarning"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: warningText.text.length > 0
                width: Math.min(parent.width, warningText.implicitWidth + 36)
                height: warningText.implicitHeight + 12
                radius: Theme.radiusMd
                color: Theme.warning.solid

                Label {
                    id: warningText
                    objectName: "viewerWarningText"
                    anchors.fill: parent
                    anchors.margins: 6
                    horizontalAlignment: Text.AlignHCenter
                    text: root.controller.warningLine
                    color: Theme.warning.onSolid
                    font.weight: Font.DemiBold
                }
            }
        }

        // Top right: the technical overlay.
        ViewerStatsOverlay {
            objectName: "viewerStats"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spacingLg
            visible: root.controller.session.authorized && root.controller.chrome.overlayShown
            controller: root.controller
        }

        // Bottom left, above the bar: the voice call.
        ViewerCallControl {
            objectName: "viewerCall"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingLg
            anchors.bottomMargin: bar.height + 2 * Theme.spacingLg
            visible: root.controller.session.callAvailable
            controller: root.controller
        }

        // Bottom right, above the bar: the chat.
        ViewerChatPanel {
            objectName: "viewerChat"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingLg
            anchors.bottomMargin: bar.height + 2 * Theme.spacingLg
            height: Math.min(implicitHeight, parent.height - bar.height - 3 * Theme.spacingLg - 56)
            visible: root.controller.session.chatAvailable
            controller: root.controller
        }

        // Bottom centre: the control bar; it fades out and takes no clicks while hidden.
        ViewerControlBar {
            id: bar
            objectName: "viewerControlBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Theme.spacingLg
            maximumWidth: parent.width - 2 * Theme.spacingLg
            controller: root.controller
            opacity: root.controller.chrome.controlBarShown ? 1 : 0
            visible: opacity > 0
            enabled: root.controller.chrome.controlBarShown

            Behavior on opacity {
                enabled: !Theme.reducedMotion
                NumberAnimation { duration: Theme.durationSlow }
            }
        }
    }

    // After Exit Stream, when the window stays open.
    Rectangle {
        objectName: "viewerStoppedCover"
        anchors.fill: parent
        visible: root.controller.session.stoppedCover
        color: Theme.window

        Label {
            anchors.centerIn: parent
            text: "Session stopped. You can close this tab now."
            font.pixelSize: Theme.fontSizeLarge
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }
}

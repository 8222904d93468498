import QtQuick
import VeltraTeam.Design
import VeltraTeam.Live

// The bar at the bottom of the viewer: who is shown, quality, fit, display, reconnect, remote
// control, talk, full screen, the technical overlay, the connection and Exit Stream.
Rectangle {
    id: root

    required property ViewerController controller
    // The widest the bar may be; its controls wrap onto more lines beyond it.
    property real maximumWidth: 100000

    // The width of all controls on one line.
    readonly property real _lineWidth: {
        let sum = 0
        let shown = 0
        for (let i = 0; i < row.children.length; ++i) {
            const item = row.children[i]
            if (item.visible && item.width > 0) {
                sum += item.width
                ++shown
            }
        }
        return sum + Math.max(0, shown - 1) * row.spacing
    }

    width: Math.min(maximumWidth, _lineWidth + 2 * Theme.spacingMd)
    height: row.height + 2 * Theme.spacingSm
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: Theme.border

    // A hint that also shows over a disabled control.
    component Hint: Item {
        property string text
        anchors.fill: parent

        HoverHandler { id: hover }
        Tooltip {
            text: parent.text // qmllint disable type
            visible: hover.hovered && parent.text.length > 0 // qmllint disable type
        }
    }

    // A small red bubble above a control (quality and microphone errors).
    component ErrorBubble: Rectangle {
        property string text
        visible: text.length > 0
        anchors.bottom: parent.top
        anchors.bottomMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(300, bubbleText.implicitWidth + 20)
        height: bubbleText.implicitHeight + 12
        radius: Theme.radiusSm
        color: Theme.danger.solid

        Label {
            id: bubbleText
            anchors.fill: parent
            anchors.margins: 6
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            text: parent.text
            color: Theme.danger.onSolid
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            font.pixelSize: Theme.fontSizeSmall
        }
    }

    Flow {
        id: row
        anchors.centerIn: parent
        width: root.width - 2 * Theme.spacingMd
        spacing: Theme.spacingSm

        // 1. Who is shown.
        Column {
            width: Math.min(160, Math.max(headline.implicitWidth, machine.implicitWidth)) + 6
            height: Theme.controlHeightSmall
            spacing: 0

            Label {
                id: headline
                objectName: "viewerHeadline"
                width: parent.width - 6
                text: root.controller.headline
                font.weight: Font.DemiBold
                font.pixelSize: Theme.fontSizeSmall
            }
            Label {
                id: machine
                objectName: "viewerMachine"
                width: parent.width - 6
                text: root.controller.vmName
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeCaption
            }
        }

        // 2. Quality.
        Button {
            id: qualityButton
            objectName: "viewerQuality"
            compact: true
            iconName: "high_quality"
            text: root.controller.session.appliedQualityText.length > 0
                  ? root.controller.session.quality + " · " + root.controller.session.appliedQualityText
                  : root.controller.session.quality
            onClicked: qualityMenu.opened ? qualityMenu.close() : qualityMenu.open()

            ErrorBubble {
                objectName: "viewerQualityError"
                text: root.controller.session.qualityError
            }
            ViewerMenu {
                id: qualityMenu
                objectName: "viewerQualityMenu"
                entries: root.controller.session.qualityModes.map(mode => ({ // qmllint disable type
                    value: mode, text: mode, chosen: mode === root.controller.session.quality
                }))
                onPicked: value => root.controller.session.chooseQuality(value)
            }
        }

        // 3. Fit.
        Button {
            objectName: "viewerFit"
            compact: true
            iconName: root.controller.chrome.fit === ViewerChrome.Window ? "fit_screen" : "aspect_ratio"
            text: root.controller.chrome.fitText
            onClicked: root.controller.chrome.toggleFit()

            Hint { text: "Toggle fit-to-screen / native 1:1" }
        }

        // 4. Display, when there is a choice.
        Button {
            objectName: "viewerDisplay"
            visible: root.controller.displays.displayChoice
            compact: true
            iconName: "desktop_windows"
            text: root.controller.displays.displayButtonText
            onClicked: displayMenu.opened ? displayMenu.close() : displayMenu.open()

            ViewerMenu {
                id: displayMenu
                objectName: "viewerDisplayMenu"
                entries: root.controller.displays.displayMenu.map(display => ({ // qmllint disable type
                    value: display.id, text: display.text, chosen: display.chosen
                }))
                onPicked: value => root.controller.displays.chooseDisplay(value)
            }
        }

        // 5. Reconnect.
        IconButton {
            objectName: "viewerReconnect"
            iconName: "refresh"
            label: "Reconnect"
            onClicked: root.controller.session.reconnect()
        }

        // 6. Remote control.
        Button {
            objectName: "viewerControl"
            visible: root.controller.session.remoteControlPermitted
            compact: true
            tone: root.controller.control.active ? "primary" : "quiet"
            iconName: "mouse"
            text: root.controller.control.text
            enabled: root.controller.control.enabled || root.controller.control.active
            onClicked: root.controller.control.toggle()

            Hint { text: root.controller.control.hint }
        }

        // 7. Talk.
        Button {
            objectName: "viewerTalk"
            visible: root.controller.talk.available
            compact: true
            tone: root.controller.talk.talking ? "primary" : "quiet"
            iconName: root.controller.talk.talking ? "mic" : "mic_none"
            text: root.controller.talk.text
            enabled: root.controller.session.connected
            onClicked: root.controller.talk.toggle()

            Hint { text: root.controller.talk.hint }
            ErrorBubble {
                objectName: "viewerMicError"
                text: root.controller.talk.micError
            }
        }

        // 8. Full screen.
        IconButton {
            objectName: "viewerFullScreen"
            iconName: root.controller.chrome.fullScreen ? "fullscreen_exit" : "fullscreen"
            label: "Full screen"
            onClicked: root.controller.chrome.toggleFullScreen()
        }

        // 9. The technical overlay.
        IconButton {
            objectName: "viewerOverlaySwitch"
            iconName: "query_stats"
            label: "Toggle technical overlay"
            tone: root.controller.chrome.overlayShown ? "primary" : "neutral"
            onClicked: root.controller.chrome.toggleOverlay()
        }

        // 10. The connection.
        Row {
            height: Theme.controlHeightSmall
            leftPadding: Theme.spacingXs
            rightPadding: Theme.spacingXs
            spacing: 6

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: root.controller.session.authorized ? Theme.success.solid : Theme.textSubtle
            }
            Label {
                objectName: "viewerConnection"
                anchors.verticalCenter: parent.verticalCenter
                text: root.controller.session.connectionText
                font.pixelSize: Theme.fontSizeSmall
                color: Theme.textMuted
            }
        }

        // 11. Exit.
        Button {
            objectName: "viewerExit"
            compact: true
            tone: "danger"
            iconName: "logout"
            text: "Exit Stream"
            onClicked: root.controller.exitStream()
        }
    }
}

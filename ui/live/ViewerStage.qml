import QtQuick
import QtMultimedia
import VeltraTeam.Design
import VeltraTeam.Live

// The viewer's stage: the remote screen, scaled to fit or one to one, and in its place the
// state of the session while there is no picture. While remote control is active the pointer
// over the picture goes to the remote machine.
Item {
    id: root

    required property ViewerController controller
    readonly property int stage: controller.session.stage
    readonly property size videoSize: Qt.size(video.sourceRect.width, video.sourceRect.height)

    clip: true

    VideoOutput {
        id: video
        objectName: "viewerVideo"
        readonly property bool oneToOne: root.controller.chrome.fit === ViewerChrome.Native
                                       && root.videoSize.width > 0 && root.videoSize.height > 0
        anchors.centerIn: parent
        width: oneToOne ? root.videoSize.width : root.width
        height: oneToOne ? root.videoSize.height : root.height
        fillMode: VideoOutput.PreserveAspectFit
        visible: root.stage === ViewerSession.Video
    }

    Binding {
        target: root.controller.session
        property: "videoSink"
        value: video.videoSink
    }

    // Remote control: the pointer over the stage, in the stage's box (the picture is centred
    // in it).
    MouseArea {
        id: pointer
        objectName: "viewerPointer"
        anchors.fill: parent
        enabled: root.controller.control.active && root.stage === ViewerSession.Video
        hoverEnabled: enabled
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        cursorShape: enabled ? Qt.CrossCursor : Qt.ArrowCursor

        function box() { return Qt.rect(0, 0, width, height) }
        function buttonNumber(button) {
            if (button === Qt.MiddleButton)
                return 1
            if (button === Qt.RightButton)
                return 2
            return 0
        }

        onPositionChanged: mouse => root.controller.control.pointerMoved(box(), root.videoSize,
                                                                 Qt.point(mouse.x, mouse.y))
        onPressed: mouse => root.controller.control.pointerButton(true, box(), root.videoSize,
                                                          Qt.point(mouse.x, mouse.y),
                                                          buttonNumber(mouse.button))
        onReleased: mouse => root.controller.control.pointerButton(false, box(), root.videoSize,
                                                           Qt.point(mouse.x, mouse.y),
                                                           buttonNumber(mouse.button))
        onWheel: wheel => {
            wheel.accepted = true
            root.controller.control.wheelTurned(Qt.point(wheel.angleDelta.x, wheel.angleDelta.y))
        }
    }

    // What shows while there is no picture.
    Column {
        id: message
        objectName: "viewerStageMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: Theme.spacingMd
        visible: root.stage !== ViewerSession.Video

        LoadingIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.stage === ViewerSession.Requesting || root.stage === ViewerSession.Negotiating
            size: 32
            color: "#93c5fd"
        }
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.stage === ViewerSession.Denied || root.stage === ViewerSession.Failed
            name: root.stage === ViewerSession.Denied ? "lock" : "error_outline"
            size: 36
            color: "#fca5a5"
        }
        Label {
            objectName: "viewerStageTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "#f1f5f9"
            font.pixelSize: Theme.fontSizeLarge
            font.weight: Font.DemiBold
            text: {
                switch (root.stage) {
                case ViewerSession.Requesting: return "Requesting stream authorization…"
                case ViewerSession.Denied: return "Not authorized"
                case ViewerSession.Failed: return "Connection failed"
                case ViewerSession.Negotiating: return "Negotiating connection to agent…"
                }
                return ""
            }
        }
        Label {
            objectName: "viewerStageDetail"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "#cbd5e1"
            visible: text.length > 0
            text: root.stage === ViewerSession.Denied ? root.controller.session.error
                  : root.stage === ViewerSession.Negotiating ? "Waiting on the VM's agent to answer." : ""
        }
        Button {
            objectName: "viewerStageAction"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.stage === ViewerSession.Denied || root.stage === ViewerSession.Failed
            tone: "primary"
            text: root.stage === ViewerSession.Denied ? "Retry" : "Reconnect"
            onClicked: root.controller.session.retry()
        }
    }
}

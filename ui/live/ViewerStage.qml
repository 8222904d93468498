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
            visible: root.controller.session.stageWaiting
            size: 32
            color: Theme.videoInfo
        }
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: name.length > 0
            name: root.controller.session.stageIcon
            size: 36
            color: Theme.videoError
        }
        Label {
            objectName: "viewerStageTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.videoTextStrong
            font.pixelSize: Theme.fontSizeLarge
            font.weight: Font.DemiBold
            text: root.controller.session.stageTitle
        }
        Label {
            objectName: "viewerStageDetail"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.videoTextMuted
            visible: text.length > 0
            text: root.controller.session.stageDetail
        }
        Button {
            objectName: "viewerStageAction"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            tone: "primary"
            text: root.controller.session.stageAction
            onClicked: root.controller.session.retry()
        }
    }
}

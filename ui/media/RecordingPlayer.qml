import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtMultimedia
import VeltraTeam.Design
import VeltraTeam.Media

// The player of a recording, over the console: the start time with length, size and whether
// it was asked for, "Close player", then a spinner while the clip is fetched and the video with
// its controls (play/pause, the position to seek in, position and length, volume, full window).
// Escape, the close button or a click beside it close it; closing releases the clip.
DialogFrame {
    id: root

    required property RecordingsPanel panel
    readonly property ClipPlayer player: panel.player
    property bool fullWindow: false

    objectName: "recordingPlayer"
    width: fullWindow ? (parent ? parent.width : 1100)
                      : Math.min(1100, (parent ? parent.width : 1100) * 0.96)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    height: fullWindow ? (parent ? parent.height : 800)
                       : Math.min(implicitHeight, (parent ? parent.height : 800) - 16)
    padding: fullWindow ? 8 : 16
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onClosed: {
        fullWindow = false
        panel.closePlayer()
    }
    Component.onCompleted: player.videoOutput = video

    Connections {
        target: root.panel
        function onPlayingChanged() {
            if (root.panel.playerOpen && !root.visible)
                root.open()
            else if (!root.panel.playerOpen && root.visible)
                root.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        focus: true

        Keys.onSpacePressed: root.player.togglePlaying()
        Keys.onLeftPressed: root.player.seek(root.player.position - 5000)
        Keys.onRightPressed: root.player.seek(root.player.position + 5000)

        Accessible.role: Accessible.Dialog
        Accessible.name: "Recording from " + root.panel.playerStartText

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "playerStart"
                    Layout.fillWidth: true
                    text: root.panel.playerStartText
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "playerDetail"
                    Layout.fillWidth: true
                    text: root.panel.playerDetailText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            IconButton {
                objectName: "playerClose"
                iconName: "close"
                label: "Close player"
                onClicked: root.close()
            }
        }

        Rectangle {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: root.fullWindow
            // The video: 16:9 of the box's width, at most 78 % of the window high.
            Layout.preferredHeight: root.fullWindow
                                    ? -1
                                    : Math.min(root.availableWidth * 9 / 16,
                                               (root.parent ? root.parent.height : 800) * 0.78)
            color: Theme.videoGround
            radius: Theme.radiusMd
            clip: true

            VideoOutput {
                id: video
                objectName: "playerVideo"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
            }
            LoadingIndicator {
                objectName: "playerLoading"
                anchors.centerIn: parent
                visible: root.panel.playerLoading
                color: Theme.videoText
                text: "Loading the recording…"
            }
            Label {
                objectName: "playerError"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: root.player.errorText.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: root.player.errorText
                color: Theme.videoError
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            TapHandler {
                onTapped: root.player.togglePlaying()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            enabled: root.player.hasClip

            IconButton {
                objectName: "playerPlayPause"
                iconName: root.player.playing ? "pause" : "play_arrow"
                label: root.player.playing ? "Pause" : "Play"
                onClicked: root.player.togglePlaying()
            }
            Label {
                objectName: "playerTime"
                text: root.player.timeText(root.player.position) + " / "
                      + root.player.timeText(root.player.duration)
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideNone
            }
            Slider {
                id: seekBar
                objectName: "playerSeek"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, root.player.duration)
                value: pressed ? value : root.player.position
                Accessible.name: "Position"
                onMoved: root.player.seek(value)
            }
            IconButton {
                objectName: "playerMute"
                iconName: root.player.muted || root.player.volume === 0 ? "volume_off" : "volume_up"
                label: root.player.muted ? "Unmute" : "Mute"
                onClicked: root.player.muted = !root.player.muted
            }
            Slider {
                objectName: "playerVolume"
                Layout.preferredWidth: 90
                from: 0
                to: 1
                value: root.player.volume
                Accessible.name: "Volume"
                onMoved: root.player.volume = value
            }
            IconButton {
                objectName: "playerFullWindow"
                iconName: root.fullWindow ? "close_fullscreen" : "open_in_full"
                label: root.fullWindow ? "Leave full window" : "Full window"
                onClicked: root.fullWindow = !root.fullWindow
            }
        }
    }
}

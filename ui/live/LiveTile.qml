import QtQuick
import QtQuick.Layouts
import QtMultimedia
import VeltraTeam.Design
import VeltraTeam.Live

// One workstation on the live wall: who uses it, its status, whether somebody is watching it
// live, and its own view-only picture, which starts only on "Start viewing". Clicking a
// connected tile (or its pop-out button) opens the workstation's viewer window.
Rectangle {
    id: root

    // The fleet entry (map).
    property var entry: ({})
    // The big tile of the featured rows, the single-tile page and the tabs view.
    property bool big: false

    readonly property string vmId: entry.id ?? ""
    readonly property bool connected: (entry.status ?? "") === "connected"
    readonly property alias controller: tile
    readonly property alias presence: presenceWatcher
    readonly property bool highlighted: presenceWatcher.liveMonitoringActive

    implicitWidth: big ? 560 : 300
    implicitHeight: column.implicitHeight + 2 * column.anchors.margins
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: highlighted ? 2 : 1
    border.color: highlighted ? Theme.success.solid : (hover.hovered && connected ? Theme.borderStrong
                                                                                   : Theme.border)

    Accessible.role: Accessible.Grouping
    Accessible.name: (entry.vm ?? "") + ", " + (entry.statusLabel ?? "")

    LiveTileController {
        id: tile
        vmId: root.vmId
        vmStatus: root.entry.status ?? ""
        captureState: root.entry.captureState ?? ""
        videoSink: picture.videoSink
    }
    PresenceWatcher {
        id: presenceWatcher
        vmId: root.vmId
        vmStatus: root.entry.status ?? ""
    }

    // The green glow while somebody watches live.
    Rectangle {
        visible: root.highlighted
        anchors.fill: parent
        anchors.margins: -4
        z: -1
        radius: root.radius + 4
        color: "transparent"
        border.width: 4
        border.color: Theme.success.soft
    }

    HoverHandler {
        id: hover
    }
    // A click anywhere but on the tile's buttons opens the viewer of a connected workstation.
    MouseArea {
        objectName: "tileOpenArea"
        anchors.fill: parent
        enabled: root.connected
        cursorShape: root.connected ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: LiveViewLauncher.open(root.vmId)
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        // Who, and the workstation's status.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Avatar {
                size: root.big ? 40 : 34
                name: root.entry.employee ?? ""
                initials: root.entry.initials ?? "?"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Label {
                    objectName: "tileEmployee"
                    Layout.fillWidth: true
                    text: root.entry.employee ?? ""
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "tileMachine"
                    Layout.fillWidth: true
                    text: root.entry.vm ?? ""
                    font.family: Theme.monoFontFamily
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textMuted
                }
            }
            StatusBadge {
                objectName: "tileStatus"
                compact: true
                tone: root.entry.statusTone ?? "neutral"
                text: root.entry.statusLabel ?? ""
                pulsing: root.entry.status === "connecting" || root.entry.status === "reconnecting"
            }
            IconButton {
                objectName: "tilePopOut"
                iconName: "open_in_new"
                label: "Pop out to a separate window"
                enabled: root.connected
                onClicked: LiveViewLauncher.open(root.vmId)
            }
        }

        // Badges: view only, and who watches.
        Flow {
            Layout.fillWidth: true
            spacing: 6

            StatusBadge {
                objectName: "tileViewOnly"
                compact: true
                tone: "neutral"
                text: "VIEW ONLY"
            }
            Rectangle {
                id: liveBadge
                objectName: "tileLive"
                visible: presenceWatcher.liveMonitoringActive
                implicitWidth: liveRow.implicitWidth + 14
                implicitHeight: 20
                radius: 10
                color: Theme.success.solid

                Row {
                    id: liveRow
                    anchors.centerIn: parent
                    spacing: 5
                    Rectangle {
                        id: liveDot
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: Theme.success.onSolid
                        PulseAnimation {
                            target: liveDot
                            active: liveBadge.visible
                        }
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "LIVE"
                        color: Theme.success.onSolid
                        font.pixelSize: Theme.fontSizeCaption
                        font.weight: Font.Bold
                        elide: Text.ElideNone
                    }
                }
            }
            Label {
                objectName: "tileViewers"
                visible: presenceWatcher.liveMonitoringActive
                height: 20
                verticalAlignment: Text.AlignVCenter
                text: presenceWatcher.activeViewerCount + " viewing"
                color: Theme.success.text
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.Medium
                elide: Text.ElideNone
            }
            Label {
                objectName: "tilePresenceUnknown"
                visible: presenceWatcher.presenceUnknown
                height: 20
                verticalAlignment: Text.AlignVCenter
                text: "viewing state unknown"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideNone

                HoverHandler {
                    id: unknownHover
                }
                Tooltip {
                    text: "The presence endpoint could not be reached, so whether anyone is viewing is unknown."
                    visible: unknownHover.hovered
                }
            }
        }

        // The picture.
        Rectangle {
            id: pictureArea
            objectName: "tilePicture"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.round(width * 9 / 16)
            radius: Theme.radiusMd
            color: Theme.videoGround
            clip: true

            VideoOutput {
                id: picture
                anchors.fill: parent
                visible: tile.watching
                fillMode: VideoOutput.PreserveAspectFit
            }

            // Not connected: the status.
            Label {
                objectName: "tileStatusLabel"
                anchors.centerIn: parent
                visible: !root.connected
                text: root.entry.statusLabel ?? ""
                color: Theme.videoTextMuted
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
                elide: Text.ElideNone
            }

            // Connected, not watching.
            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width - 32
                visible: root.connected && !tile.watching
                spacing: 8

                Button {
                    objectName: "tileStartViewing"
                    Layout.alignment: Qt.AlignHCenter
                    tone: "primary"
                    compact: !root.big
                    iconName: "play_arrow"
                    text: "Start viewing"
                    onClicked: tile.startViewing()
                }
                Label {
                    objectName: "tileNotifies"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Notifies " + (root.entry.employee ?? "")
                    color: Theme.videoTextSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
            }

            // Watching: until the stream is up.
            RowLayout {
                objectName: "tileConnecting"
                anchors.centerIn: parent
                visible: tile.watching && tile.mediaState === LiveMedia.Connecting
                spacing: 8
                LoadingIndicator {
                    size: 16
                    color: Theme.videoText
                }
                Label {
                    text: "Connecting…"
                    color: Theme.videoText
                    elide: Text.ElideNone
                }
            }

            // Watching: the link failed.
            ColumnLayout {
                objectName: "tileFailed"
                anchors.centerIn: parent
                visible: tile.watching && tile.mediaState === LiveMedia.Failed
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Connection failed"
                    color: Theme.videoError
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
                Button {
                    objectName: "tileTryAgain"
                    Layout.alignment: Qt.AlignHCenter
                    compact: true
                    text: "Try again"
                    onClicked: tile.stopViewing()
                }
            }

            // Over the playing picture: capture state or a frozen feed.
            Rectangle {
                objectName: "tileWarning"
                visible: tile.warningText.length > 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                implicitHeight: warningRow.implicitHeight + 10
                radius: Theme.radiusSm
                color: Theme.videoWarningGround

                RowLayout {
                    id: warningRow
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 6
                    Icon {
                        name: "warning_amber"
                        size: 15
                        color: Theme.videoWarningIcon
                    }
                    Label {
                        objectName: "tileWarningText"
                        Layout.fillWidth: true
                        text: tile.warningText
                        color: Theme.videoWarningText
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.Medium
                    }
                }
            }
        }

        // The stream's figures.
        Flow {
            objectName: "tileFooter"
            Layout.fillWidth: true
            spacing: 12

            Label {
                objectName: "tileQuality"
                text: tile.qualityText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeCaption
                elide: Text.ElideNone
                HoverHandler {
                    id: qualityHover
                }
                Tooltip {
                    text: tile.qualityHint
                    visible: qualityHover.hovered && text.length > 0
                }
            }
            Label {
                objectName: "tileFps"
                text: "FPS " + tile.fps
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeCaption
                elide: Text.ElideNone
            }
            Label {
                objectName: "tileBitrate"
                text: "Bitrate " + tile.bitrate
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeCaption
                elide: Text.ElideNone
            }
            Label {
                objectName: "tileLatency"
                text: "Latency " + tile.latency
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeCaption
                elide: Text.ElideNone
                HoverHandler {
                    id: latencyHover
                }
                Tooltip {
                    text: "Round-trip time on the selected ICE candidate pair."
                    visible: latencyHover.hovered
                }
            }
            Row {
                spacing: 3
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock"
                    size: 13
                    color: Theme.success.text
                }
                Label {
                    objectName: "tileSecure"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Secure"
                    color: Theme.success.text
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.Medium
                    elide: Text.ElideNone
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The technical overlay: where the picture comes from and how the stream is doing.
Rectangle {
    id: root

    required property ViewerController controller
    readonly property var stats: controller.session.statistics
    readonly property var rows: [
        { label: "Source resolution", value: controller.displays.sourceResolution },
        { label: "Rendered resolution", value: stats.renderedResolution },
        { label: "FPS", value: stats.fps },
        { label: "Bitrate", value: stats.bitrate },
        { label: "Packet loss", value: stats.packetLoss },
        { label: "Jitter", value: stats.jitter },
        { label: "Round-trip time", value: stats.roundTripTime },
        { label: "Codec", value: stats.codec },
        { label: "Session duration", value: controller.chrome.durationText }
    ]

    implicitWidth: grid.implicitWidth + 24
    implicitHeight: grid.implicitHeight + 20
    radius: Theme.radiusMd
    color: Theme.videoScrim
    border.width: 1
    border.color: Theme.videoScrimEdge

    GridLayout {
        id: grid
        anchors.centerIn: parent
        columns: 2
        columnSpacing: Theme.spacingLg
        rowSpacing: 3

        Repeater {
            model: root.rows

            delegate: Label {
                required property var modelData
                required property int index
                Layout.row: index
                Layout.column: 0
                text: modelData.label
                color: Theme.videoTextSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
        }
        Repeater {
            model: root.rows

            delegate: Label {
                required property var modelData
                required property int index
                objectName: "viewerStat" + index
                Layout.row: index
                Layout.column: 1
                Layout.alignment: Qt.AlignRight
                text: modelData.value !== undefined && modelData.value !== "" ? modelData.value
                                                                               : "—"
                color: Theme.videoTextStrong
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeSmall
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// One workstation on the dashboard: who uses it, its status, its capture state, its load or
// why there is none, and the button that opens its live view. Machines that are neither
// connected nor connecting are drawn dimmed.
Rectangle {
    id: root

    // The fleet entry (map), what the card shows for its status (DashboardMachines' `face`)
    // and the card's CPU and RAM meters.
    property var entry: ({})
    property var face: ({})
    property var cpuGauge: ({})
    property var ramGauge: ({})
    property int appearDelay: 0
    // Inside the visible part of the page: the connecting spinner and pulse move only then.
    property bool onScreen: true

    readonly property bool connected: face.connected === true
    readonly property bool connecting: face.connecting === true
    readonly property bool dimmed: face.dimmed === true
    // "Paused — screen locked", "Capture failed", "Starting…" or empty.
    property string captureLabel
    readonly property bool lifted: hover.hovered && !dimmed

    signal viewRequested(string vmId)

    implicitWidth: 280
    implicitHeight: column.implicitHeight + 32
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: lifted ? Theme.borderStrong : Theme.border
    opacity: appear.opacity * (dimmed ? 0.62 : 1)
    transform: [appear.offset, lift]

    Accessible.role: Accessible.Grouping
    Accessible.name: face.accessibleName ?? ""

    Translate {
        id: lift
        y: root.lifted ? -2 : 0
        Behavior on y {
            enabled: !Theme.reducedMotion
            NumberAnimation { duration: Theme.durationFast }
        }
    }
    FadeUpAnimation {
        id: appear
        delay: root.appearDelay
    }
    HoverHandler {
        id: hover
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Avatar {
                size: 40
                name: root.entry.employee ?? ""
                initials: root.entry.initials ?? "?"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Label {
                    objectName: "cardEmployee"
                    Layout.fillWidth: true
                    text: root.entry.employee ?? ""
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: root.entry.dept ?? ""
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            StatusBadge {
                objectName: "cardStatus"
                Layout.alignment: Qt.AlignTop
                compact: true
                tone: root.entry.statusTone ?? "neutral"
                text: root.entry.statusLabel ?? ""
                pulsing: root.connecting && root.onScreen
            }
        }

        Label {
            objectName: "cardVm"
            Layout.fillWidth: true
            text: root.entry.vm ?? ""
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.textMuted
        }

        RowLayout {
            objectName: "cardCapture"
            visible: root.captureLabel.length > 0
            spacing: 6
            readonly property bool failed: root.face.captureFailed === true

            Icon {
                name: root.face.captureIcon ?? ""
                size: 15
                color: parent.failed ? Theme.danger.text : Theme.textSubtle
            }
            Label {
                text: root.captureLabel
                color: parent.failed ? Theme.danger.text : Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.Medium
            }
            HoverHandler {
                id: captureHover
            }
            Tooltip {
                text: root.entry.captureDetail ?? ""
                visible: captureHover.hovered && text.length > 0
            }
        }

        // Connected: the load meters.
        ColumnLayout {
            visible: root.connected
            Layout.fillWidth: true
            spacing: 8

            MeterRow {
                Layout.fillWidth: true
                label: "CPU"
                gauge: root.cpuGauge
            }
            MeterRow {
                Layout.fillWidth: true
                label: "RAM"
                gauge: root.ramGauge
            }
            // The fleet list carries no network load.
            MeterRow {
                Layout.fillWidth: true
                label: "NET"
                gauge: ({ text: "—", hasBar: false })
            }
            Label {
                objectName: "cardNetwork"
                Layout.fillWidth: true
                text: root.face.networkText ?? ""
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        // Connecting or reconnecting.
        RowLayout {
            visible: root.connecting
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 8

            LoadingIndicator {
                objectName: "cardSpinner"
                size: 14
                color: Theme.warning.solid
                running: root.onScreen
            }
            Label {
                objectName: "cardConnecting"
                Layout.fillWidth: true
                text: root.face.connectingText ?? ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        // Any other status: why there is no load.
        RowLayout {
            visible: root.dimmed
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 8

            Icon {
                name: root.face.reasonIcon ?? ""
                size: 16
                color: Theme.tone(root.entry.statusTone ?? "neutral").text
            }
            Label {
                objectName: "cardReason"
                Layout.fillWidth: true
                text: root.face.reasonText ?? ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        Button {
            objectName: "cardView"
            Layout.fillWidth: true
            compact: true
            tone: root.face.actionTone ?? "quiet"
            iconName: root.face.actionIcon ?? ""
            text: root.face.actionText ?? ""
            enabled: root.connected
            onClicked: root.viewRequested(root.entry.id)
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// One workstation on the dashboard: who uses it, its status, its capture state, its load or
// why there is none, and the button that opens its live view. Machines that are neither
// connected nor connecting are drawn dimmed.
Rectangle {
    id: root

    // The fleet entry (map) and the card's CPU and RAM meters.
    property var entry: ({})
    property var cpuGauge: ({})
    property var ramGauge: ({})
    property int appearDelay: 0
    // Inside the visible part of the page: the connecting spinner and pulse move only then.
    property bool onScreen: true

    readonly property string status: entry.status ?? ""
    readonly property bool connected: status === "connected"
    readonly property bool connecting: status === "connecting" || status === "reconnecting"
    readonly property bool dimmed: !connected && !connecting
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
    Accessible.name: (entry.vm ?? "") + ", " + (entry.statusLabel ?? "")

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
            readonly property bool failed: root.entry.captureState === "CaptureFailed"

            Icon {
                name: parent.failed ? "error_outline" : "pause_circle"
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
                text: (root.entry.netLabel ?? "—") + " Connection"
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
                text: root.status === "reconnecting" ? "Reconnecting…"
                                                     : "Establishing secure connection…"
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
                name: root.status === "updateRequired" ? "system_update_alt"
                      : root.status === "offline" ? "schedule" : "error_outline"
                size: 16
                color: Theme.tone(root.entry.statusTone ?? "neutral").text
            }
            Label {
                objectName: "cardReason"
                Layout.fillWidth: true
                text: {
                    switch (root.status) {
                    case "agentStopped": return "Agent stopped"
                    case "updateRequired": return "Update required"
                    case "error": return "Agent error"
                    }
                    return "Last seen: " + (root.entry.lastSeen ?? "")
                }
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        Button {
            objectName: "cardView"
            Layout.fillWidth: true
            compact: true
            tone: root.connected ? "primary" : "quiet"
            iconName: root.connected ? "visibility" : ""
            text: root.connected ? "View" : (root.entry.statusLabel ?? "")
            enabled: root.connected
            onClicked: root.viewRequested(root.entry.id)
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One load meter of a machine card: "CPU", the value and a bar in the gauge's tone; a value
// the agent did not report shows "—" and an empty bar.
RowLayout {
    id: root

    property string label
    // {text, verdict, tone, hasBar, percent}
    property var gauge: ({})

    spacing: 8

    Label {
        // Without a label (a list's gauge column under its heading) the bar starts at once.
        visible: root.label.length > 0
        Layout.preferredWidth: 34
        text: root.label
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        elide: Text.ElideNone
    }
    Rectangle {
        id: track
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 3
        color: Theme.sunken
        border.width: Theme.dark ? 0 : 1
        border.color: Theme.border

        Rectangle {
            objectName: "meterBar"
            visible: root.gauge.hasBar === true
            width: parent.width * Math.max(0, Math.min(100, root.gauge.percent ?? 0)) / 100
            height: parent.height
            radius: 3
            color: Theme.tone(root.gauge.tone ?? "neutral").solid
        }
        HoverHandler {
            id: trackHover
        }
        Tooltip {
            text: "Not reported by the agent"
            visible: trackHover.hovered && root.gauge.hasBar !== true
        }
    }
    Label {
        objectName: "meterValue"
        Layout.preferredWidth: 36
        horizontalAlignment: Text.AlignRight
        text: root.gauge.text ?? "—"
        font.pixelSize: Theme.fontSizeSmall
        font.weight: Font.Medium
        elide: Text.ElideNone
    }
}

import QtQuick
import VeltraTeam.Design
import VeltraTeam.Media

// How long the service keeps this kind of media and how much it holds: "Retention…" while the
// overview loads, then "Auto delete after 30 days · 1.2 GB" or "Auto delete off · 1.2 GB".
Rectangle {
    id: root

    required property MediaPanel panel

    objectName: "retentionChip"
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    radius: height / 2
    color: Theme.neutral.soft
    border.color: Theme.border
    border.width: 1

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Label {
        id: label
        anchors.centerIn: parent
        text: root.panel.retentionText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        elide: Text.ElideNone
    }

    HoverHandler {
        id: hover
    }
    Tooltip {
        visible: hover.hovered && root.panel.retentionError.length > 0
        text: root.panel.retentionError
    }
}

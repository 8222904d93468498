import QtQuick
import VeltraTeam.Design
import VeltraTeam.Media

// How long the service keeps this kind of media and how much it holds: "Retention…" while the
// overview loads, then "Auto delete after 30 days · 1.2 GB" or "Auto delete off · 1.2 GB".
// When a retention dialog is registered the chip is a button (click, Enter or Space) that
// opens it on this kind, and the chip reads its figures again after the dialog saved.
Rectangle {
    id: root

    required property MediaPanel panel

    readonly property bool opensDialog: panel.hasRetentionDialog

    function openDialog() {
        if (!opensDialog)
            return
        const component = Qt.createComponent(panel.retentionDialogSource)
        if (component.status !== Component.Ready) {
            console.warn("retention dialog:", component.errorString())
            return
        }
        const dialog = component.createObject(root, { kind: root.panel.kindKey })
        if (!dialog)
            return
        dialog.saved.connect(() => root.panel.reloadRetention()) // qmllint disable type
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    objectName: "retentionChip"
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    radius: height / 2
    color: opensDialog && hover.hovered ? Theme.hover : Theme.neutral.soft
    border.color: Theme.border
    border.width: 1
    activeFocusOnTab: opensDialog

    Accessible.role: opensDialog ? Accessible.Button : Accessible.StaticText
    Accessible.name: label.text
    Accessible.onPressAction: openDialog()

    Keys.onReturnPressed: openDialog()
    Keys.onEnterPressed: openDialog()
    Keys.onSpacePressed: openDialog()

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
        cursorShape: root.opensDialog ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: root.opensDialog
        onTapped: root.openDialog()
    }
    FocusRing {
        visible: root.activeFocus
        baseRadius: root.radius
    }
    Tooltip {
        visible: hover.hovered && root.panel.retentionError.length > 0
        text: root.panel.retentionError
    }
}

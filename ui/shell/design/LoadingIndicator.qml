import QtQuick
import VeltraTeam.Design

// A spinning ring, with an optional text beside it ("Loading…"). It turns while shown; set
// `running` false where it is out of sight (a card scrolled away) to save the redraws.
Item {
    id: root

    property int size: 20
    property color color: Theme.primary.solid
    property string text
    property bool running: visible

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(size, label.implicitHeight)

    Accessible.role: Accessible.Animation
    Accessible.name: text

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSm

        Canvas {
            id: ring
            width: root.size
            height: root.size
            antialiasing: true
            rotation: turn.angle

            onPaint: {
                const ctx = getContext("2d")
                const line = Math.max(2, Math.round(root.size / 9))
                const r = (root.size - line) / 2
                ctx.reset()
                ctx.lineWidth = line
                ctx.lineCap = "round"
                ctx.strokeStyle = Qt.rgba(root.color.r, root.color.g, root.color.b, 0.22)
                ctx.beginPath()
                ctx.arc(root.size / 2, root.size / 2, r, 0, 2 * Math.PI)
                ctx.stroke()
                ctx.strokeStyle = root.color
                ctx.beginPath()
                ctx.arc(root.size / 2, root.size / 2, r, -Math.PI / 2, Math.PI / 3)
                ctx.stroke()
            }

            Connections {
                target: root
                function onColorChanged() { ring.requestPaint() }
                function onSizeChanged() { ring.requestPaint() }
            }

            SpinAnimation {
                id: turn
                running: root.running && root.visible
            }
        }

        Label {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            visible: root.text.length > 0
            text: root.text
            color: Theme.textMuted
        }
    }
}

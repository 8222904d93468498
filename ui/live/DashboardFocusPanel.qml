import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The share of tracked time that was productive, as a ring.
SectionCard {
    id: root

    required property DashboardModel dashboard

    objectName: "focusPanel"
    title: "Productive focus"

    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 128
        implicitHeight: 128

        Canvas {
            id: ring
            anchors.fill: parent
            readonly property real fraction: Math.max(0, Math.min(100, root.dashboard.focus)) / 100
            readonly property color track: Theme.dark ? Theme.border : Theme.sunken
            readonly property color start: Theme.focusRingStart
            readonly property color end: Theme.focusRingEnd
            onFractionChanged: requestPaint()
            onTrackChanged: requestPaint()
            onStartChanged: requestPaint()
            onEndChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                const stroke = 12
                const r = (width - stroke) / 2
                ctx.reset()
                ctx.lineWidth = stroke
                ctx.lineCap = "round"
                ctx.strokeStyle = track
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                ctx.stroke()
                if (fraction <= 0)
                    return
                const gradient = ctx.createLinearGradient(0, 0, width, height)
                gradient.addColorStop(0, start)
                gradient.addColorStop(1, end)
                ctx.strokeStyle = gradient
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, -Math.PI / 2,
                        -Math.PI / 2 + 2 * Math.PI * fraction)
                ctx.stroke()
            }
        }
        Label {
            objectName: "focusValue"
            anchors.centerIn: parent
            text: root.dashboard.focus + "%"
            font.pixelSize: Theme.fontSizeHeading
            font.weight: Font.Bold
            elide: Text.ElideNone
        }
    }
    Label {
        objectName: "focusProductive"
        Layout.alignment: Qt.AlignHCenter
        text: root.dashboard.productiveText
        font.weight: Font.DemiBold
        elide: Text.ElideNone
    }
    Label {
        objectName: "focusTracked"
        Layout.alignment: Qt.AlignHCenter
        text: root.dashboard.trackedOfText
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeSmall
        elide: Text.ElideNone
    }
}

import QtQuick
import VeltraTeam.Live

// A load gauge in a list cell: the machine cards' meter without its label.
Item {
    id: root

    // {text, verdict, tone, hasBar, percent}
    property var gauge: ({})

    height: parent ? parent.height : 40

    MeterRow {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        label: ""
        gauge: root.gauge
    }
}

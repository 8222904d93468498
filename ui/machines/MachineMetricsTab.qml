import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines

// The drawer's metrics: the three load cards while connected, else why there are none.
ColumnLayout {
    id: root

    required property MachineDetailController controller
    readonly property var entry: controller.entry

    spacing: 14

    DrawerSection {
        Layout.fillWidth: true
        title: "CURRENT PERFORMANCE"

        ColumnLayout {
            objectName: "metricsCards"
            Layout.fillWidth: true
            visible: root.controller.connected
            spacing: 10

            Repeater {
                model: [
                    { title: "CPU Usage", gauge: root.controller.metricsCpu },
                    { title: "RAM Usage", gauge: root.controller.metricsRam },
                    { title: "Network Usage", gauge: root.controller.metricsNet }
                ]
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 24
                    radius: Theme.radiusMd
                    color: Theme.sunken
                    border.width: 1
                    border.color: Theme.border

                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.title
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                            Label {
                                objectName: "metricValue"
                                text: card.modelData.gauge.text ?? "—"
                                font.pixelSize: Theme.fontSizeLarge
                                font.weight: Font.DemiBold
                                color: Theme.tone(card.modelData.gauge.tone ?? "neutral").text
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 6
                            radius: 3
                            color: Theme.panel
                            Rectangle {
                                visible: card.modelData.gauge.hasBar === true
                                width: parent.width * Math.max(0, Math.min(100, card.modelData.gauge.percent ?? 0)) / 100
                                height: parent.height
                                radius: 3
                                color: Theme.tone(card.modelData.gauge.tone ?? "neutral").solid
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                visible: card.modelData.gauge.hasBar === true
                                text: "0%"
                                color: Theme.textSubtle
                                font.pixelSize: Theme.fontSizeCaption
                            }
                            Label {
                                objectName: "metricVerdict"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: card.modelData.gauge.verdict ?? ""
                                color: Theme.tone(card.modelData.gauge.tone ?? "neutral").text
                                font.pixelSize: Theme.fontSizeCaption
                                font.weight: card.modelData.gauge.verdict === "High" ? Font.Bold : Font.Normal
                            }
                            Label {
                                visible: card.modelData.gauge.hasBar === true
                                text: "100%"
                                color: Theme.textSubtle
                                font.pixelSize: Theme.fontSizeCaption
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "metricsUnavailable"
            Layout.fillWidth: true
            visible: !root.controller.connected
            spacing: 4
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Metrics unavailable"
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "metricsUnavailableText"
                Layout.alignment: Qt.AlignHCenter
                text: root.controller.metricsUnavailableText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
    }

    DrawerSection {
        Layout.fillWidth: true
        title: "STREAM QUALITY"
        DetailRow { Layout.fillWidth: true; label: "Resolution"; value: root.entry.sourceResolution || "—" }
        DetailRow { Layout.fillWidth: true; label: "Frame Rate"; value: "—" }
        DetailRow { Layout.fillWidth: true; label: "Bitrate"; value: "—" }
        DetailRow { Layout.fillWidth: true; label: "Latency"; value: "—" }
        DetailRow { Layout.fillWidth: true; label: "Connection Quality"; value: root.entry.netLabel ?? "—" }
    }
}

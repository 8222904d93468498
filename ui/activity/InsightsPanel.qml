import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Activity

// "Veltra AI": rule-based remarks over the workstations' current statuses (the dashboard's
// fleet insights) under a snapshot of four figures. Nothing is fetched; it follows the fleet
// list. A column at the right edge of the window, over the page.
Rectangle {
    id: root

    property alias fleet: model.fleet
    readonly property InsightsPanelModel model: model

    signal closeRequested()

    objectName: "insightsPanel"
    implicitWidth: 380
    color: Theme.raised
    border.width: 1
    border.color: Theme.border

    Accessible.role: Accessible.Pane
    Accessible.name: "Veltra AI"

    ElevationShadow {}

    InsightsPanelModel {
        id: model
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10

            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: Theme.radiusMd
                color: Theme.accent.soft
                Icon {
                    anchors.centerIn: parent
                    name: "auto_awesome"
                    color: Theme.accent.text
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: "Veltra AI"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "Rule-based system insights"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            IconButton {
                objectName: "insightsClose"
                iconName: "close"
                label: "Close"
                onClicked: root.closeRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }

        Flickable {
            objectName: "insightsBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Label {
                    text: "SYSTEM SNAPSHOT"
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 8
                    rowSpacing: 8

                    Repeater {
                        model: [
                            { key: "connectedFigure", label: "Connected VMs",
                              value: root.model.connectedText, tone: root.model.connectedTone },
                            { key: "offlineFigure", label: "Offline",
                              value: String(root.model.offline), tone: root.model.offlineTone },
                            { key: "attentionFigure", label: "Need attention",
                              value: String(root.model.attention), tone: root.model.attentionTone },
                            { key: "totalFigure", label: "Total enrolled",
                              value: String(root.model.total), tone: "primary" }
                        ]
                        delegate: Rectangle {
                            id: figure
                            required property var modelData
                            readonly property ToneColors tone: Theme.tone(modelData.tone)
                            objectName: modelData.key
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: figureColumn.implicitHeight + 20
                            radius: Theme.radiusMd
                            color: Theme.sunken
                            border.width: 1
                            border.color: Theme.border
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.label + ": " + modelData.value

                            ColumnLayout {
                                id: figureColumn
                                anchors.fill: parent
                                anchors.margins: 10
                                spacing: 2
                                Label {
                                    objectName: "figureValue"
                                    text: figure.modelData.value
                                    color: figure.modelData.tone === "neutral" ? Theme.text
                                                                               : figure.tone.text
                                    font.pixelSize: Theme.fontSizeTitle
                                    font.weight: Font.Bold
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: figure.modelData.label
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontSizeSmall
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "nothingToReport"
                    Layout.fillWidth: true
                    visible: root.model.total === 0
                    text: "No VMs are enrolled yet, so there is nothing to report."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: root.model.insights
                    delegate: Rectangle {
                        id: insight
                        required property var modelData
                        readonly property ToneColors tone: Theme.tone(modelData.tone)
                        objectName: "insight"
                        Layout.fillWidth: true
                        implicitHeight: insightRow.implicitHeight + 20
                        radius: Theme.radiusMd
                        color: tone.soft
                        border.width: 1
                        border.color: tone.border

                        RowLayout {
                            id: insightRow
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 10
                            Icon {
                                Layout.alignment: Qt.AlignTop
                                name: insight.modelData.mark
                                size: 18
                                color: insight.tone.text
                            }
                            Label {
                                objectName: "insightText"
                                Layout.fillWidth: true
                                text: insight.modelData.text
                                wrapMode: Text.Wrap
                                elide: Text.ElideNone
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }
        Label {
            objectName: "insightsFooter"
            Layout.fillWidth: true
            Layout.margins: 16
            text: "These are rules over current VM status, not a language model — there is no free-text assistant in this build. Informational only · cannot control employee VMs."
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }
}

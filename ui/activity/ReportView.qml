import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// A workstation's end-of-day report for one UTC day: the day, the button that generates it
// (again), and the report: the narrative with who wrote it, the productivity split, breaks,
// top applications and websites, and the tasks observed.
ColumnLayout {
    id: root

    property string vmId
    readonly property ReportController controller: report

    objectName: "reportView"
    spacing: 16

    ReportController {
        id: report
        vmId: root.vmId
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Label {
            text: "DAY"
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
        }
        DateField {
            objectName: "reportDay"
            Layout.preferredWidth: 170
            date: report.day
            maximumDate: report.latestDay
            onPicked: iso => report.day = iso
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "generateButton"
            tone: "primary"
            iconName: report.hasReport ? "refresh" : "auto_awesome"
            text: report.generateLabel
            busy: report.generating
            busyText: report.generateLabel
            enabled: !report.loading
            onClicked: report.generate()
        }
    }

    LoadingIndicator {
        objectName: "reportLoading"
        Layout.alignment: Qt.AlignHCenter
        visible: report.loading
        size: 24
    }

    ErrorBox {
        objectName: "reportError"
        text: report.errorText
    }

    ColumnLayout {
        objectName: "reportEmpty"
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        visible: report.showEmpty
        spacing: 6

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "summarize"
            size: 32
            color: Theme.textSubtle
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "No report for this day yet"
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Generate one to summarise the employee's apps, sites and tasks."
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        objectName: "reportBody"
        Layout.fillWidth: true
        visible: report.hasReport
        spacing: 16

        SectionCard {
            objectName: "summaryCard"
            Layout.fillWidth: true
            title: "End-of-day summary"
            iconName: "summarize"
            actions: [
                HintArea {
                    objectName: "modelPillHint"
                    hint: report.pillTooltip
                    visible: report.pillText.length > 0

                    Rectangle {
                        objectName: "modelPill"
                        readonly property ToneColors tone: Theme.tone(report.pillText === "Template"
                                                                      ? "neutral" : "accent")
                        implicitWidth: pillLabel.implicitWidth + 18
                        implicitHeight: 22
                        radius: 11
                        color: tone.soft
                        border.width: 1
                        border.color: tone.border
                        Accessible.role: Accessible.StaticText
                        Accessible.name: report.pillText
                        Accessible.description: report.pillTooltip

                        Label {
                            id: pillLabel
                            objectName: "modelPillText"
                            anchors.centerIn: parent
                            text: report.pillText
                            color: parent.tone.text
                            font.pixelSize: Theme.fontSizeCaption
                            font.weight: Font.DemiBold
                            elide: Text.ElideNone
                        }
                    }
                }
            ]

            Label {
                objectName: "narrative"
                Layout.fillWidth: true
                text: report.narrative
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                lineHeight: 1.2
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Label {
                    objectName: "productivityText"
                    Layout.fillWidth: true
                    text: report.productivityText
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                }
                Icon {
                    visible: report.breaksText.length > 0
                    name: "coffee"
                    size: 16
                    color: Theme.warning.text
                }
                Label {
                    objectName: "breaksText"
                    visible: text.length > 0
                    text: report.breaksText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideNone
                }
            }

            Rectangle {
                id: bar
                objectName: "productivityBar"
                Layout.fillWidth: true
                implicitHeight: 10
                radius: 5
                color: Theme.sunken
                border.width: 1
                border.color: Theme.border
                clip: true
                Accessible.role: Accessible.Graphic
                Accessible.name: report.productivePercent + "% productive, " + report.neutralPercent
                                 + "% neutral, " + report.unproductivePercent + "% unproductive"

                Row {
                    anchors.fill: parent
                    Rectangle {
                        objectName: "productiveSegment"
                        width: bar.width * report.productiveWidth
                        height: parent.height
                        color: Theme.success.solid
                    }
                    Rectangle {
                        objectName: "neutralSegment"
                        width: bar.width * report.neutralWidth
                        height: parent.height
                        color: Theme.primary.solid
                    }
                    Rectangle {
                        objectName: "unproductiveSegment"
                        width: bar.width * report.unproductiveWidth
                        height: parent.height
                        color: Theme.danger.solid
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Repeater {
                    model: [
                        { key: "productive", percent: report.productivePercent, tone: "success" },
                        { key: "neutral", percent: report.neutralPercent, tone: "primary" },
                        { key: "unproductive", percent: report.unproductivePercent, tone: "danger" }
                    ]
                    delegate: Row {
                        id: share
                        required property var modelData
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.tone(share.modelData.tone).solid
                        }
                        Label {
                            objectName: share.modelData.key + "Share"
                            text: share.modelData.percent + "% " + share.modelData.key
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                            elide: Text.ElideNone
                        }
                    }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 24
            rowSpacing: 8

            ReportTopList {
                objectName: "topApps"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                title: "TOP APPLICATIONS"
                rows: report.topApps
            }
            ReportTopList {
                objectName: "topSites"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                title: "TOP WEBSITES"
                rows: report.topSites
            }
        }

        ColumnLayout {
            objectName: "tasksObserved"
            Layout.fillWidth: true
            visible: report.tasks.length > 0
            spacing: 8

            Label {
                text: "TASKS OBSERVED"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: report.tasks
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        objectName: "taskChip"
                        width: Math.min(chipLabel.implicitWidth + 20, parent.width)
                        height: 26
                        radius: 13
                        color: Theme.primary.soft
                        border.width: 1
                        border.color: Theme.primary.border

                        Label {
                            id: chipLabel
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            horizontalAlignment: Text.AlignHCenter
                            text: chip.modelData
                            color: Theme.primary.text
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                }
            }
        }

        Label {
            objectName: "generatedText"
            text: report.generatedText
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
        }
    }
}

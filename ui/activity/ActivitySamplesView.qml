import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Activity

// The "Activity" tab of the Logs page: one workstation's activity samples, 25 a page, with a
// category filter and each sample's screenshot in an overlay. It takes no inputs: it reads
// the workstations itself.
Item {
    id: root

    readonly property alias controller: samples

    implicitHeight: column.implicitHeight

    ActivitySamplesController {
        id: samples
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            SelectField {
                objectName: "samplesWorkstation"
                Layout.preferredWidth: 320
                accessibleName: "Workstation"
                enabled: samples.workstations.length > 0
                model: samples.workstations.length > 0 ? samples.workstations
                                                       : [{ value: "", text: "No VMs" }]
                textRole: "text"
                valueRole: "value"
                currentIndex: Math.max(0, indexOfValue(samples.vmId))
                onActivated: samples.vmId = currentValue
            }
            Row {
                spacing: 6
                Accessible.role: Accessible.Grouping
                Accessible.name: "Category"
                Repeater {
                    model: samples.categories
                    delegate: Button {
                        required property var modelData
                        readonly property bool chosen: samples.category === modelData.value
                        objectName: "samplesCategory" + (modelData.value.length > 0 ? modelData.value : "All")
                        text: modelData.text
                        compact: true
                        // The chosen one is filled in its category's colour ("All" blue).
                        tone: chosen ? modelData.tone : "quiet"
                        filled: chosen
                        onClicked: samples.category = modelData.value
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "samplesRefresh"
                iconName: "refresh"
                text: "Refresh"
                compact: true
                onClicked: samples.refresh()
            }
        }

        ErrorBox {
            objectName: "samplesError"
            text: samples.errorText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            radius: Theme.radiusLg
            color: Theme.panel
            border.width: 1
            border.color: Theme.border
            clip: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0

                ActivitySampleRow {
                    Layout.fillWidth: true
                    heading: true
                }

                ListView {
                    id: list
                    objectName: "samplesList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !samples.loading && samples.rows.length > 0
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: samples.rows
                    T.ScrollBar.vertical: ScrollBar {}
                    delegate: ActivitySampleRow {
                        required property var modelData
                        required property int index
                        width: list.width
                        sample: modelData
                        row: index
                        onLinkActivated: url => {
                            const target = samples.linkFor(url)
                            if (target.toString().length > 0)
                                Qt.openUrlExternally(target)
                        }
                        onScreenshotRequested: samples.openScreenshot(index)
                    }
                }

                LoadingIndicator {
                    objectName: "samplesLoading"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 32
                    visible: samples.loading
                    size: 24
                }

                ColumnLayout {
                    objectName: "samplesEmpty"
                    Layout.fillWidth: true
                    Layout.margins: 32
                    visible: !samples.loading && samples.rows.length === 0 && samples.errorText.length === 0
                    spacing: 6
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "No activity recorded for this machine yet"
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Samples appear here once the agent reports activity (enable Activity Logging in Policies)."
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }

                Item {
                    Layout.fillHeight: true
                    visible: !list.visible
                }
            }
        }

        RowLayout {
            objectName: "samplesPager"
            Layout.fillWidth: true
            visible: samples.paged
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "samplesRange"
                text: samples.rangeText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                elide: Text.ElideNone
            }
            Button {
                objectName: "samplesPrevious"
                text: "‹"
                compact: true
                enabled: samples.canPrevious
                Accessible.name: "Previous page"
                onClicked: samples.previous()
            }
            Button {
                objectName: "samplesNext"
                text: "›"
                compact: true
                enabled: samples.canNext
                Accessible.name: "Next page"
                onClicked: samples.next()
            }
        }
    }

    ActivityScreenshotOverlay {
        controller: samples
    }
}

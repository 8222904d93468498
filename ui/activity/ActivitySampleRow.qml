import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// One row of the activity list, or its heading row (`heading`). The window or address cell is
// a link only when the controller found the address to be a web address (`sample.isLink`);
// otherwise it is plain text with the whole text as its tooltip. Agent texts are plain text.
Rectangle {
    id: root

    property bool heading: false
    // {timeText, application, windowText, url, isLink, task, category, tone, durationText,
    //  hasScreenshot}
    property var sample: ({})
    property int row: -1

    signal linkActivated(string url)
    signal screenshotRequested()

    objectName: heading ? "samplesHeading" : "sampleRow" + row
    implicitHeight: heading ? 36 : 44
    color: heading ? Theme.sunken : (hover.hovered ? Theme.hover : "transparent")

    HoverHandler {
        id: hover
        enabled: !root.heading
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }

    component HeadingText: Label {
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.4
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 8
        spacing: 12

        // Time
        Label {
            objectName: "sampleTime"
            Layout.preferredWidth: 140
            visible: !root.heading
            text: root.sample.timeText ?? ""
            font.pixelSize: Theme.fontSizeSmall
        }
        HeadingText {
            Layout.preferredWidth: 140
            visible: root.heading
            text: "Time"
        }

        // Application
        Label {
            objectName: "sampleApplication"
            Layout.preferredWidth: 150
            visible: !root.heading
            text: root.sample.application ?? ""
            font.weight: Font.Medium
        }
        HeadingText {
            Layout.preferredWidth: 150
            visible: root.heading
            text: "Application"
        }

        // Window / URL
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.heading

            T.AbstractButton {
                id: link
                objectName: "sampleLink"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width)
                visible: root.sample.isLink === true
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Link
                Accessible.name: root.sample.url ?? ""
                implicitWidth: linkText.implicitWidth
                implicitHeight: linkText.implicitHeight
                contentItem: Label {
                    id: linkText
                    text: root.sample.url ?? ""
                    color: Theme.primary.text
                    font.underline: link.hovered || link.activeFocus
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                onClicked: root.linkActivated(root.sample.url)
                Tooltip {
                    text: root.sample.url ?? ""
                    visible: link.hovered
                }
            }
            Label {
                id: plainWindow
                objectName: "sampleWindow"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.sample.isLink !== true
                text: root.sample.windowText ?? ""
                color: Theme.textMuted

                HoverHandler {
                    id: plainHover
                }
                Tooltip {
                    objectName: "sampleWindowTooltip"
                    text: plainWindow.text
                    visible: plainHover.hovered && plainWindow.text !== "—"
                }
            }
        }
        HeadingText {
            Layout.fillWidth: true
            visible: root.heading
            text: "Window / URL"
        }

        // Task
        Label {
            objectName: "sampleTask"
            Layout.preferredWidth: 150
            visible: !root.heading
            text: root.sample.task ?? ""
        }
        HeadingText {
            Layout.preferredWidth: 150
            visible: root.heading
            text: "Task"
        }

        // Category
        Item {
            Layout.preferredWidth: 110
            Layout.fillHeight: true
            visible: !root.heading
            StatusBadge {
                objectName: "sampleCategory"
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                tone: root.sample.tone ?? "neutral"
                text: root.sample.category ?? ""
            }
        }
        HeadingText {
            Layout.preferredWidth: 110
            visible: root.heading
            text: "Category"
        }

        // Duration
        Label {
            objectName: "sampleDuration"
            Layout.preferredWidth: 70
            visible: !root.heading
            text: root.sample.durationText ?? ""
            font.pixelSize: Theme.fontSizeSmall
            elide: Text.ElideNone
        }
        HeadingText {
            Layout.preferredWidth: 70
            visible: root.heading
            text: "Duration"
        }

        // The screenshot button
        Item {
            Layout.preferredWidth: 32
            Layout.fillHeight: true
            IconButton {
                objectName: "sampleScreenshot"
                anchors.centerIn: parent
                visible: !root.heading && root.sample.hasScreenshot === true
                iconName: "image"
                iconSize: 16
                label: "View task screenshot"
                title: "View task screenshot"
                onClicked: root.screenshotRequested()
            }
        }
    }
}

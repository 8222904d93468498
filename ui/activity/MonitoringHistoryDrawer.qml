import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// An employee's monitoring history: 460 px from the right edge over a dimmed backdrop, for the
// fleet entry `entry` (a map of the fleet model). The first page of the workstation's audit
// events, the figures over them, and a failure that is never shown as an empty history.
//
// `closeRequested()`: the close button, a click on the backdrop, or Escape.
FocusScope {
    id: root

    property var entry: ({})
    readonly property alias controller: history

    signal closeRequested()

    anchors.fill: parent
    focus: true
    z: 100

    Keys.onEscapePressed: root.closeRequested()
    Component.onCompleted: forceActiveFocus()

    MonitoringHistoryController {
        id: history
        vmId: root.entry.id ?? ""
    }

    Rectangle {
        objectName: "historyBackdrop"
        anchors.fill: parent
        color: Theme.backdrop
        opacity: 0
        Component.onCompleted: opacity = 1
        Behavior on opacity {
            NumberAnimation { duration: Theme.reducedMotion ? 0 : Theme.durationNormal }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }

    Rectangle {
        id: panel
        objectName: "historyDrawer"
        width: Math.min(460, root.width)
        height: parent.height
        x: root.width - width * slide
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        property real slide: Theme.reducedMotion ? 1 : 0
        Component.onCompleted: slide = 1
        Behavior on slide {
            NumberAnimation { duration: Theme.durationNormal; easing.type: Easing.OutCubic }
        }

        // Clicks on the panel stay on the panel.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Header: who, the status and the machine.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Avatar {
                        name: root.entry.employee ?? ""
                        initials: root.entry.initials ?? "?"
                        size: 44
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "historyEmployee"
                            Layout.fillWidth: true
                            text: root.entry.employee ?? ""
                            font.pixelSize: Theme.fontSizeLarge
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "historyDeptEmail"
                            Layout.fillWidth: true
                            text: [root.entry.dept ?? "", root.entry.email ?? ""].filter(part => part.length > 0).join(" · ")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    IconButton {
                        objectName: "historyClose"
                        iconName: "close"
                        label: "Close"
                        onClicked: root.closeRequested()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    StatusBadge {
                        objectName: "historyStatus"
                        tone: root.entry.statusTone ?? "neutral"
                        text: root.entry.statusLabel ?? ""
                        pulsing: root.entry.statusPulses ?? false
                    }
                    Label {
                        text: "·"
                        color: Theme.textSubtle
                    }
                    Label {
                        objectName: "historyMachine"
                        Layout.fillWidth: true
                        text: root.entry.vm ?? ""
                        font.weight: Font.Medium
                    }
                }
            }

            // The three figures.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 10
                Repeater {
                    model: [{ name: "historySessions", label: "Sessions Started", value: history.sessionsStarted, tone: "primary" },
                            { name: "historyDenied", label: "Denied Attempts", value: history.deniedAttempts, tone: "danger" },
                            { name: "historyLastSeen", label: "Last Seen", value: root.entry.lastSeen ?? "—", tone: "neutral" }]
                    delegate: Rectangle {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 66
                        radius: Theme.radiusMd
                        color: Theme.sunken
                        border.width: 1
                        border.color: Theme.border
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 2
                            Label {
                                objectName: modelData.name
                                Layout.fillWidth: true
                                text: modelData.value
                                color: Theme.tone(modelData.tone).text
                                font.pixelSize: Theme.fontSizeLarge
                                font.weight: Font.DemiBold
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.label
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeCaption
                            }
                        }
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 20
                Layout.leftMargin: 20
                text: "MONITORING HISTORY"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 10
                contentHeight: historyBody.implicitHeight + 20
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                ColumnLayout {
                    id: historyBody
                    x: 20
                    width: parent.width - 40
                    spacing: 8

                    LoadingIndicator {
                        objectName: "historyLoading"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 24
                        visible: history.state === MonitoringHistoryController.Loading
                        text: "Loading activity…"
                    }

                    // The failure: never read as "nothing recorded".
                    Rectangle {
                        objectName: "historyFailure"
                        Layout.fillWidth: true
                        visible: history.state === MonitoringHistoryController.Failed
                        implicitHeight: failureColumn.implicitHeight + 24
                        radius: Theme.radiusMd
                        color: Theme.danger.soft
                        border.width: 1
                        border.color: Theme.danger.border
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: history.error
                        ColumnLayout {
                            id: failureColumn
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 4
                            Label {
                                objectName: "historyFailureTitle"
                                Layout.fillWidth: true
                                text: "Could not load activity"
                                color: Theme.danger.text
                                font.weight: Font.DemiBold
                            }
                            Label {
                                objectName: "historyFailureMessage"
                                Layout.fillWidth: true
                                text: history.error
                                color: Theme.danger.text
                                font.pixelSize: Theme.fontSizeSmall
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "This is not the same as \"no sessions recorded\"."
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                                wrapMode: Text.Wrap
                            }
                        }
                    }

                    ColumnLayout {
                        objectName: "historyEmpty"
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        visible: history.state === MonitoringHistoryController.Empty
                        spacing: 4
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: "history"
                            size: 28
                            color: Theme.textSubtle
                        }
                        Label {
                            objectName: "historyEmptyTitle"
                            Layout.alignment: Qt.AlignHCenter
                            text: "No monitoring sessions recorded"
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: "Activity will appear here once a session is started"
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }

                    Repeater {
                        model: history.state === MonitoringHistoryController.Loaded ? history.events : []
                        delegate: Rectangle {
                            id: card
                            required property var modelData
                            readonly property ToneColors _tone: Theme.tone(modelData.success ? "primary" : "danger")

                            objectName: "historyCard"
                            Layout.fillWidth: true
                            implicitHeight: cardColumn.implicitHeight + 20
                            radius: Theme.radiusMd
                            color: modelData.success ? Theme.panel : Theme.danger.soft
                            border.width: 1
                            border.color: modelData.success ? Theme.border : Theme.danger.border

                            ColumnLayout {
                                id: cardColumn
                                anchors.fill: parent
                                anchors.margins: 10
                                spacing: 8
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Rectangle {
                                        objectName: "historyDot"
                                        implicitWidth: 8
                                        implicitHeight: 8
                                        radius: 4
                                        color: card._tone.solid
                                    }
                                    Label {
                                        objectName: "historyEventLabel"
                                        Layout.fillWidth: true
                                        text: card.modelData.label
                                        font.weight: Font.Medium
                                    }
                                    StatusBadge {
                                        objectName: "historyResult"
                                        compact: true
                                        tone: card.modelData.success ? "success" : "danger"
                                        text: card.modelData.result
                                    }
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 16
                                    Repeater {
                                        model: [{ label: "Time", value: card.modelData.time },
                                                { label: "Date", value: card.modelData.date },
                                                { label: "Source", value: card.modelData.source }]
                                        delegate: ColumnLayout {
                                            required property var modelData
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            spacing: 1
                                            Label {
                                                Layout.fillWidth: true
                                                text: modelData.label
                                                color: Theme.textSubtle
                                                font.pixelSize: Theme.fontSizeCaption
                                                font.weight: Font.DemiBold
                                                font.capitalization: Font.AllUppercase
                                            }
                                            Label {
                                                Layout.fillWidth: true
                                                text: modelData.value
                                                font.pixelSize: Theme.fontSizeSmall
                                            }
                                        }
                                    }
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
                objectName: "historyFooter"
                Layout.fillWidth: true
                Layout.margins: 14
                horizontalAlignment: Text.AlignHCenter
                text: "All monitoring sessions are logged and audited"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeCaption
            }
        }
    }
}

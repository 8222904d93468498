import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// What the bell opens: the fleet's current problems, or why there are none to show. Nothing
// here is a history; it is the state of now.
Rectangle {
    id: root

    // {kind, icon, severity, title, body} in their order.
    property var alerts: []
    // "loadError", "checking", "nothingToReport" or "alerts".
    property string panelCase: "nothingToReport"
    property string loadErrorMessage
    property string checkedText

    implicitWidth: 380
    implicitHeight: column.implicitHeight
    radius: Theme.radiusLg
    color: Theme.raised
    border.width: 1
    border.color: Theme.border

    Accessible.role: Accessible.Pane
    Accessible.name: "Notifications"

    ElevationShadow {}

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 12
            spacing: 8

            Label {
                text: "Notifications"
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            Rectangle {
                objectName: "panelCount"
                visible: root.alerts.length > 0
                implicitWidth: Math.max(20, countText.implicitWidth + 12)
                implicitHeight: 20
                radius: 10
                color: Theme.danger.soft

                Label {
                    id: countText
                    anchors.centerIn: parent
                    text: root.alerts.length
                    color: Theme.danger.text
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.Bold
                    elide: Text.ElideNone
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }

        Flickable {
            id: body
            objectName: "panelBody"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(380, content.implicitHeight)
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                width: body.width
                spacing: 0

                // 1. The fleet could not be loaded: an empty list would mean nothing.
                ColumnLayout {
                    objectName: "panelLoadError"
                    visible: root.panelCase === "loadError"
                    Layout.fillWidth: true
                    Layout.margins: 16
                    spacing: 6

                    RowLayout {
                        spacing: 8
                        Icon {
                            name: "error_outline"
                            size: 18
                            color: Theme.danger.text
                        }
                        Label {
                            text: "Could not check for problems"
                            font.weight: Font.DemiBold
                            color: Theme.danger.text
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.loadErrorMessage
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: Theme.textMuted
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "This is not the same as there being none."
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: Theme.textMuted
                    }
                }

                // 2. Loading an empty fleet.
                LoadingIndicator {
                    objectName: "panelChecking"
                    visible: root.panelCase === "checking"
                    Layout.margins: 16
                    size: 16
                    text: "Checking the estate…"
                }

                // 3. Nothing wrong.
                RowLayout {
                    objectName: "panelNothing"
                    visible: root.panelCase === "nothingToReport"
                    Layout.fillWidth: true
                    Layout.margins: 16
                    spacing: 10

                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: "check_circle"
                        size: 20
                        color: Theme.success.text
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Nothing to report"
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.checkedText
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                }

                // 4. The alerts, in their order.
                Repeater {
                    model: root.panelCase === "alerts" ? root.alerts : []
                    delegate: Rectangle {
                        id: alertRow
                        required property var modelData
                        required property int index
                        readonly property ToneColors tone: Theme.tone(modelData.severity)

                        objectName: "alert_" + modelData.kind
                        Layout.fillWidth: true
                        implicitHeight: alertLayout.implicitHeight + 24
                        color: "transparent"

                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.title + ". " + modelData.body

                        Rectangle {
                            visible: alertRow.index > 0
                            width: parent.width
                            height: 1
                            color: Theme.border
                        }

                        RowLayout {
                            id: alertLayout
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 12

                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: 32
                                implicitHeight: 32
                                radius: Theme.radiusMd
                                color: alertRow.tone.soft

                                Icon {
                                    anchors.centerIn: parent
                                    name: alertRow.modelData.icon
                                    size: 18
                                    color: alertRow.tone.text
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    objectName: "alertTitle"
                                    Layout.fillWidth: true
                                    text: alertRow.modelData.title
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideNone
                                    font.weight: Font.DemiBold
                                    color: alertRow.tone.text
                                }
                                Label {
                                    objectName: "alertBody"
                                    Layout.fillWidth: true
                                    text: alertRow.modelData.body
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideNone
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontSizeSmall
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
            objectName: "panelFooter"
            Layout.fillWidth: true
            Layout.margins: 14
            text: "The current state of the machines on this page. The product has no alert history yet, so nothing here is a record of something already dealt with."
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
        }
    }
}

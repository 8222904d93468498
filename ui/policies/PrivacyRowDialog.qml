import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Policies

// What one privacy row discloses: its state, description, configuration and compliance note.
// A click beside it, Escape or "Close" closes it.
DialogFrame {
    id: root

    // A row of PrivacyControls.rows.
    property var row: ({})

    readonly property bool _enabled: row.enabled === true
    // The details as a flat list of grid cells: label, value, label, value…
    readonly property var _detailCells: {
        const cells = []
        const details = row.details || []
        for (let i = 0; i < details.length; ++i)
            cells.push(String(details[i].label), String(details[i].value))
        return cells
    }

    function _text(value) { return value === undefined || value === null ? "" : String(value) }
    readonly property ToneColors _tone: Theme.tone(row.locked === true ? "neutral"
                                                   : (_enabled ? "success" : "neutral"))

    width: Math.min(480, (parent ? parent.width : 480) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onOpened: closeButton.forceActiveFocus(Qt.PopupFocusReason)

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: root._text(root.row.label)

        // The strip follows the frame's rounded top corners.
        Item {
            Layout.fillWidth: true
            implicitHeight: 6
            clip: true

            Rectangle {
                objectName: "privacyDialogStrip"
                width: parent.width
                height: parent.height + 2 * radius
                radius: Theme.radiusLg
                color: root._tone.solid
            }
        }

        Flickable {
            id: body
            objectName: "privacyDialogBody"
            Layout.fillWidth: true
            // The whole text, or what the window has room for (it then scrolls).
            Layout.preferredHeight: Math.min(content.implicitHeight + 44,
                                             (root.parent ? root.parent.height : 800) - 54)
            contentWidth: width
            contentHeight: content.implicitHeight + 44
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                x: 22
                y: 22
                width: body.width - 44
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: Theme.radiusMd
                        color: Theme.tone(root._enabled ? "success" : "neutral").soft

                        Icon {
                            anchors.centerIn: parent
                            name: "lock"
                            size: 20
                            color: Theme.tone(root._enabled ? "success" : "neutral").text
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6

                        Label {
                            objectName: "privacyDialogTitle"
                            Layout.fillWidth: true
                            text: root._text(root.row.label)
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            font.pixelSize: Theme.fontSizeTitle
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.Heading
                        }
                        Row {
                            spacing: 8
                            PrivacyPill {
                                objectName: "privacyDialogPill"
                                text: root._text(root.row.pill)
                                enabled: root._enabled
                            }
                            Rectangle {
                                visible: root.row.locked === true
                                implicitWidth: lockedTag.implicitWidth + 14
                                implicitHeight: 22
                                radius: 4
                                color: Theme.sunken
                                border.width: 1
                                border.color: Theme.border

                                Label {
                                    id: lockedTag
                                    objectName: "privacyDialogLocked"
                                    anchors.centerIn: parent
                                    text: "POLICY LOCKED"
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontSizeCaption - 1
                                    font.weight: Font.Bold
                                    font.letterSpacing: 0.4
                                    elide: Text.ElideNone
                                }
                            }
                        }
                    }
                    IconButton {
                        Layout.alignment: Qt.AlignTop
                        iconName: "close"
                        label: "Close"
                        onClicked: root.close()
                    }
                }

                Label {
                    objectName: "privacyDialogDescription"
                    Layout.fillWidth: true
                    text: root._text(root.row.description)
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textMuted
                    lineHeight: 1.15
                }

                Label {
                    Layout.fillWidth: true
                    text: "CONFIGURATION"
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.Bold
                    font.letterSpacing: 0.5
                }
                GridLayout {
                    objectName: "privacyDialogDetails"
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 16
                    rowSpacing: 8

                    Repeater {
                        model: root._detailCells
                        delegate: Label {
                            required property var modelData
                            required property int index
                            objectName: index % 2 === 0 ? "privacyDetailLabel" : "privacyDetailValue"
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: index % 2 === 0 ? 150 : -1
                            Layout.fillWidth: index % 2 === 1
                            text: String(modelData)
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: index % 2 === 0 ? Theme.textMuted : Theme.text
                            font.pixelSize: Theme.fontSizeSmall
                            font.weight: index % 2 === 0 ? Font.Normal : Font.Medium
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: compliance.implicitHeight + 20
                    radius: Theme.radiusMd
                    color: Theme.primary.soft
                    border.width: 1
                    border.color: Theme.primary.border

                    Label {
                        id: compliance
                        objectName: "privacyDialogCompliance"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.margins: 12
                        text: root._text(root.row.compliance)
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: Theme.primary.text
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Item {
                        Layout.fillWidth: true
                    }
                    Button {
                        id: closeButton
                        objectName: "privacyDialogClose"
                        tone: "quiet"
                        text: "Close"
                        onClicked: root.close()
                    }
                }
            }
        }
    }
}

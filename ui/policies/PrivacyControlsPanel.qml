import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// The Privacy Controls panel of the settings page: the nine privacy rows as the global policy
// has them (read-only; each opens its disclosure), and the cards beside them. It reads the
// global policy itself and needs nothing from its owner.
//
//     PrivacyControlsPanel { Layout.fillWidth: true }
Item {
    id: root

    readonly property alias controls: privacy
    // The key of the row last opened (drawn highlighted).
    property string selectedKey

    function openRow(row) {
        selectedKey = row.key
        dialog.row = row
        dialog.open()
    }

    implicitWidth: 900
    implicitHeight: layout.implicitHeight

    PrivacyControls {
        id: privacy
    }

    GridLayout {
        id: layout
        width: parent.width
        columns: root.width >= 820 ? 2 : 1
        columnSpacing: 16
        rowSpacing: 16

        SectionCard {
            objectName: "privacyControls"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            padding: 0

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 18
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

                        Label {
                            objectName: "privacyTitle"
                            Layout.fillWidth: true
                            text: "Privacy Controls"
                            font.pixelSize: Theme.fontSizeLarge
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.Heading
                        }
                        Label {
                            objectName: "privacySubtitle"
                            Layout.fillWidth: true
                            text: "Capabilities mirror the global policy — change them on the Policies page"
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    Label {
                        objectName: "privacyCount"
                        text: privacy.countText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.Medium
                        elide: Text.ElideNone
                    }
                }

                Repeater {
                    model: privacy.rows
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property bool selected: root.selectedKey === modelData.key

                        objectName: "privacyRow_" + modelData.key
                        Layout.fillWidth: true
                        implicitHeight: rowContent.implicitHeight + 24
                        color: selected ? Theme.selected : (rowHover.hovered ? Theme.hover : "transparent")
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label + ", " + modelData.pill
                        Accessible.description: modelData.hint
                        Accessible.onPressAction: root.openRow(modelData)
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                    || event.key === Qt.Key_Space) {
                                event.accepted = true
                                root.openRow(row.modelData)
                            }
                        }

                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Theme.border
                        }
                        FocusRing {
                            visible: row.activeFocus
                            baseRadius: 0
                        }
                        HoverHandler {
                            id: rowHover
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            onTapped: {
                                row.forceActiveFocus(Qt.MouseFocusReason)
                                root.openRow(row.modelData)
                            }
                        }

                        RowLayout {
                            id: rowContent
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 18
                            anchors.rightMargin: 12
                            spacing: 12

                            Rectangle {
                                implicitWidth: 32
                                implicitHeight: 32
                                radius: Theme.radiusMd
                                color: Theme.tone(row.modelData.enabled ? "success" : "neutral").soft

                                Icon {
                                    objectName: "privacyLock"
                                    anchors.centerIn: parent
                                    name: "lock"
                                    size: 16
                                    color: Theme.tone(row.modelData.enabled ? "success" : "neutral").text
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                Label {
                                    objectName: "privacyRowLabel"
                                    Layout.fillWidth: true
                                    text: row.modelData.label
                                    font.weight: Font.Medium
                                }
                                Label {
                                    objectName: "privacyRowHint"
                                    Layout.fillWidth: true
                                    text: row.modelData.hint
                                    color: Theme.textSubtle
                                    font.pixelSize: Theme.fontSizeSmall
                                }
                            }
                            PrivacyPill {
                                objectName: "privacyRowPill"
                                text: row.modelData.pill
                                enabled: row.modelData.enabled
                            }
                            Icon {
                                name: "chevron_right"
                                size: 18
                                color: Theme.textSubtle
                            }
                        }
                    }
                }
            }
        }

        PrivacySideCards {
            objectName: "privacySideCards"
            Layout.fillWidth: layout.columns === 1
            Layout.preferredWidth: layout.columns === 2 ? 320 : -1
            Layout.alignment: Qt.AlignTop
            cards: privacy.cards
        }
    }

    PrivacyRowDialog {
        id: dialog
        objectName: "privacyDialog"
    }
}

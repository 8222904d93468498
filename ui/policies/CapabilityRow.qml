import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One capability of a policy: its label, the "SENSITIVE" badge with its hint, the description
// and the switch. The switch always shows `checked` (the editor's value): a flip is told with
// `flipped(on)` and the switch is bound back to `checked` at once, so it never shows a value
// the editor does not hold.
Item {
    id: root

    required property var capability // {key, label, description, sensitive}
    property bool checked
    property bool editable: true
    property string sensitiveHint
    property bool compact: false

    signal flipped(bool on)

    implicitWidth: 400
    implicitHeight: row.implicitHeight + (compact ? 12 : 16)

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Label {
                    objectName: "capabilityLabel"
                    Layout.fillWidth: !badge.visible
                    text: root.capability.label
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    font.weight: Font.Medium
                }
                Rectangle {
                    id: badge
                    objectName: "sensitiveBadge"
                    readonly property string hint: root.sensitiveHint
                    visible: root.capability.sensitive === true
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: 18
                    radius: 4
                    color: Theme.warning.soft
                    border.width: 1
                    border.color: Theme.warning.border
                    Accessible.role: Accessible.StaticText
                    Accessible.name: badgeText.text
                    Accessible.description: root.sensitiveHint

                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "SENSITIVE"
                        color: Theme.warning.text
                        font.pixelSize: Theme.fontSizeCaption - 1
                        font.weight: Font.Bold
                        font.letterSpacing: 0.4
                        elide: Text.ElideNone
                    }
                    HoverHandler {
                        id: badgeHover
                    }
                    Tooltip {
                        text: badge.hint
                        visible: badgeHover.hovered
                    }
                }
                Item {
                    visible: badge.visible
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "capabilityDescription"
                Layout.fillWidth: true
                text: root.capability.description
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
        }
        ToggleSwitch {
            id: toggle
            objectName: "capabilitySwitch"
            Layout.alignment: Qt.AlignVCenter
            accessibleName: root.capability.label
            enabled: root.editable
            checked: root.checked
            onToggled: {
                root.flipped(checked)
                checked = Qt.binding(() => root.checked)
            }
        }
    }
}

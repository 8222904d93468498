import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The first machines that need an administrator; each opens its live view.
SectionCard {
    id: root

    required property DashboardModel dashboard

    objectName: "attentionPanel"
    title: "Needs attention"
    actions: [
        StatusBadge {
            objectName: "attentionChip"
            compact: true
            tone: root.dashboard.attentionTone
            text: root.dashboard.attentionCount
        }
    ]

    Label {
        objectName: "attentionEmpty"
        visible: root.dashboard.attentionCount === 0
        Layout.fillWidth: true
        text: root.dashboard.attentionEmptyText
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: Theme.textMuted
    }
    Repeater {
        model: root.dashboard.attention
        delegate: T.AbstractButton {
            id: attentionItem
            required property var modelData
            objectName: "attentionEntry"
            Layout.fillWidth: true
            implicitHeight: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: modelData.vm + ", " + modelData.statusLabel
            onClicked: LiveViewLauncher.open(modelData.id)

            background: Rectangle {
                radius: Theme.radiusMd
                color: attentionItem.hovered || attentionItem.down ? Theme.hover : Theme.sunken
                FocusRing {
                    visible: attentionItem.visualFocus
                }
            }
            contentItem: RowLayout {
                spacing: 8
                Item {
                    implicitWidth: 4
                }
                Rectangle {
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: Theme.tone(attentionItem.modelData.statusTone).solid
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: attentionItem.modelData.vm
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.fillWidth: true
                        text: attentionItem.modelData.employeeText
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeCaption
                    }
                }
                Label {
                    text: attentionItem.modelData.statusLabel
                    color: Theme.tone(attentionItem.modelData.statusTone).text
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
                Item {
                    implicitWidth: 4
                }
            }
        }
    }
}

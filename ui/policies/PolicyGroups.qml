import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// The capabilities of a policy in their five groups, one card each, with their switches bound
// to the editor's edited copy.
ColumnLayout {
    id: root

    required property PolicyEditor editor
    property bool compact: false

    spacing: compact ? 12 : 16

    Repeater {
        model: root.editor.groups
        delegate: SectionCard {
            id: card
            required property var modelData
            objectName: "policyGroup"
            Layout.fillWidth: true
            padding: root.compact ? 14 : 20
            title: modelData.title

            Repeater {
                model: card.modelData.capabilities
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0

                    Rectangle {
                        visible: entry.index > 0
                        Layout.fillWidth: true
                        Layout.bottomMargin: root.compact ? 6 : 8
                        implicitHeight: 1
                        color: Theme.border
                    }
                    CapabilityRow {
                        objectName: "capability_" + entry.modelData.key
                        Layout.fillWidth: true
                        capability: entry.modelData
                        compact: root.compact
                        checked: root.editor.toggles[entry.modelData.key] === true // qmllint disable type
                        editable: root.editor.canEdit && root.editor.loaded && !root.editor.saving
                        sensitiveHint: root.editor.sensitiveHint
                        onFlipped: on => root.editor.setToggle(entry.modelData.key, on)
                    }
                }
            }
        }
    }
}

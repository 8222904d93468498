import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// The categorisation rules editor: how rules match, the rules in the service's order, and for
// Super Administrators and Administrators the row that adds one (Enter in the pattern adds
// too) and each rule's trash button. `rulesEdited` says a rule was added or deleted.
SectionCard {
    id: root

    property string role
    readonly property alias controller: rules

    signal rulesEdited()

    title: "What counts as productive"
    iconName: "rule"

    CategoryRulesController {
        id: rules
        role: root.role
        onRulesEdited: root.rulesEdited()
    }

    Label {
        objectName: "rulesExplanation"
        Layout.fillWidth: true
        text: "Rules are matched as case-insensitive text against one field. The lowest priority number wins; at equal priority the longer, more specific pattern wins. Anything no rule covers stays uncategorised. Changing a rule re-colours past activity too — the split above is calculated from these rules, not stamped onto each sample when it was recorded."
        color: Theme.textMuted
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    ErrorBox {
        objectName: "rulesError"
        text: rules.errorText
    }

    RowLayout {
        objectName: "ruleAddRow"
        Layout.fillWidth: true
        visible: rules.canChange
        spacing: 8

        SelectField {
            objectName: "ruleField"
            Layout.preferredWidth: 170
            accessibleName: "Field"
            model: rules.fields
            textRole: "text"
            valueRole: "value"
            currentIndex: Math.max(0, indexOfValue(rules.field))
            onActivated: rules.field = currentValue
        }
        TextField {
            id: patternField
            objectName: "rulePattern"
            Layout.fillWidth: true
            accessibleName: "Pattern"
            placeholderText: rules.placeholder
            text: rules.pattern
            onTextEdited: rules.pattern = text
            onAccepted: rules.add()
        }
        SelectField {
            objectName: "ruleCategory"
            Layout.preferredWidth: 160
            accessibleName: "Category"
            model: rules.categories
            textRole: "text"
            valueRole: "value"
            currentIndex: Math.max(0, indexOfValue(rules.category))
            onActivated: rules.category = currentValue
        }
        TextField {
            objectName: "rulePriority"
            Layout.preferredWidth: 90
            accessibleName: "Priority"
            text: rules.priorityText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: rules.priorityText = text
            onAccepted: rules.add()
        }
        Button {
            objectName: "ruleAdd"
            tone: "primary"
            iconName: "add"
            text: "Add rule"
            enabled: rules.canAdd
            busy: rules.busy
            onClicked: rules.add()
        }
    }

    Label {
        objectName: "rulePatternError"
        Layout.fillWidth: true
        visible: rules.canChange && text.length > 0
        text: rules.patternError
        color: Theme.danger.text
        font.pixelSize: Theme.fontSizeSmall
    }

    LoadingIndicator {
        visible: rules.loading && !rules.loaded
        text: "Loading…"
    }

    ColumnLayout {
        objectName: "rulesEmpty"
        Layout.fillWidth: true
        visible: rules.loaded && rules.rules.length === 0
        spacing: 4
        Label {
            Layout.fillWidth: true
            text: "No rules yet, so every recorded application shows as uncategorised."
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        Label {
            objectName: "rulesEmptyHint"
            Layout.fillWidth: true
            text: rules.canChange
                  ? "Add one above and the split at the top of this page fills in."
                  : "An administrator can add rules here, and the split at the top of this page will fill in."
            color: Theme.textMuted
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }

    Repeater {
        model: rules.rules
        delegate: Rectangle {
            id: ruleRow
            required property var modelData
            required property int index
            objectName: "ruleRow" + index
            Layout.fillWidth: true
            implicitHeight: 44
            radius: Theme.radiusMd
            color: Theme.sunken

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 6
                spacing: 10

                Label {
                    objectName: "ruleFieldLabel"
                    Layout.preferredWidth: 110
                    text: ruleRow.modelData.fieldLabel
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
                Label {
                    objectName: "rulePatternText"
                    Layout.fillWidth: true
                    text: ruleRow.modelData.pattern
                    font.family: Theme.monoFontFamily
                }
                StatusBadge {
                    objectName: "ruleCategoryPill"
                    compact: true
                    tone: ruleRow.modelData.tone
                    text: ruleRow.modelData.category
                }
                Label {
                    objectName: "rulePriorityText"
                    text: ruleRow.modelData.priorityText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideNone
                }
                IconButton {
                    objectName: "ruleDelete"
                    visible: rules.canChange
                    enabled: !rules.busy
                    iconName: "delete"
                    tone: "danger"
                    label: ruleRow.modelData.deleteLabel
                    title: ruleRow.modelData.deleteLabel
                    onClicked: rules.remove(ruleRow.modelData.id)
                }
            }
        }
    }
}

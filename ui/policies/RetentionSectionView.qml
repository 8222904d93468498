import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// One kind's retention policy: name, stored figures, the "Auto delete" switch, the period
// (preset or "Custom…" with a number and a unit), the information line, "Save policy", the
// impact warning of a period that would delete stored items at once, and the outcome notice.
Rectangle {
    id: root

    required property RetentionSection section
    required property bool canManage

    objectName: "retentionSection:" + section.kind
    implicitHeight: column.implicitHeight + 32
    radius: Theme.radiusMd
    color: Theme.sunken
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "retentionTitle"
                    text: root.section.title
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "retentionStorage"
                    text: root.section.storageText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            Label {
                text: "Auto delete"
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
            }
            ToggleSwitch {
                objectName: "retentionSwitch"
                accessibleName: root.section.switchLabel
                text: checked ? "On" : "Off"
                checked: root.section.enabled
                enabled: root.canManage && !root.section.saving && !root.section.impactShown
                onToggled: root.section.enabled = checked
            }
        }

        RowLayout {
            objectName: "retentionPeriodRow"
            Layout.fillWidth: true
            spacing: 10
            enabled: root.section.enabled && root.canManage && !root.section.saving
                     && !root.section.impactShown
            opacity: root.section.enabled ? 1 : 0.5

            SelectField {
                objectName: "retentionPeriod"
                Layout.preferredWidth: 200
                label: root.section.periodLabel
                model: root.section.periodChoices
                textRole: "text"
                valueRole: "value"
                currentIndex: root.section.periodIndex
                onActivated: index => root.section.periodIndex = index
            }
            TextField {
                objectName: "retentionCustomNumber"
                Layout.preferredWidth: 110
                Layout.alignment: Qt.AlignBottom
                visible: root.section.custom
                accessibleName: "Custom period"
                text: root.section.customNumber
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                errorText: root.section.periodValid ? "" : "1 hour to 3,650 days"
                onTextEdited: root.section.customNumber = text
            }
            SelectField {
                objectName: "retentionCustomUnit"
                Layout.preferredWidth: 110
                Layout.alignment: Qt.AlignBottom
                visible: root.section.custom
                accessibleName: "Custom period unit"
                model: ["hours", "days"]
                currentIndex: root.section.customUnit
                onActivated: index => root.section.customUnit = index
            }
            Item {
                Layout.fillWidth: true
            }
        }

        Label {
            objectName: "retentionInfo"
            Layout.fillWidth: true
            text: root.section.infoText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }

        Rectangle {
            objectName: "retentionImpact"
            Layout.fillWidth: true
            visible: root.section.impactShown
            implicitHeight: impactColumn.implicitHeight + 24
            radius: Theme.radiusMd
            color: Theme.danger.soft
            border.width: 1
            border.color: Theme.danger.border

            ColumnLayout {
                id: impactColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 10

                Text {
                    objectName: "retentionImpactText"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.danger.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeBody
                    // Plain runs: the bold count, then the sentence.
                    textFormat: Text.StyledText
                    text: "<b>" + root._escaped(root.section.impactCountText) + "</b>"
                          + root._escaped(root.section.impactText)
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: root.section.impactCountText + root.section.impactText
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "retentionKeep"
                        text: "Keep current policy"
                        enabled: !root.section.saving
                        onClicked: root.section.keepCurrent()
                    }
                    Button {
                        objectName: "retentionConfirm"
                        tone: "danger"
                        text: root.section.confirmText
                        busy: root.section.saving
                        onClicked: root.section.confirm()
                    }
                }
            }
        }

        Button {
            objectName: "retentionSave"
            visible: root.canManage && !root.section.impactShown
            tone: "primary"
            text: "Save policy"
            busy: root.section.saving
            busyText: "Saving…"
            enabled: root.section.canSave
            onClicked: root.section.save()
        }

        NoticeBanner {
            objectName: "retentionNotice"
            Layout.fillWidth: true
            tone: root.section.noticeTone.length > 0 ? root.section.noticeTone : "info"
            text: root.section.noticeText
            onDismissed: root.section.dismissNotice()
        }
    }

    // Counts and sizes are ours, but the kind's name goes into styled text: escape it.
    function _escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}

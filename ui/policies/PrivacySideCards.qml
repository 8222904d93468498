import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The cards beside the privacy rows: what is consent-gated and what is excluded by design,
// the compliance status, and the closing note.
ColumnLayout {
    id: root

    // PrivacyControls.cards
    property var cards: ({})

    function _list(value) { return value ? value : [] }
    function _text(value) { return value === undefined || value === null ? "" : String(value) }

    spacing: 16

    SectionCard {
        objectName: "privacyCapabilitiesCard"
        Layout.fillWidth: true
        padding: 16
        title: root._text(root.cards.capabilitiesTitle)
        iconName: "verified_user"

        Label {
            Layout.fillWidth: true
            text: root._text(root.cards.consentHeading)
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
            font.weight: Font.Bold
            font.letterSpacing: 0.5
        }
        Repeater {
            model: root._list(root.cards.consentGated)
            delegate: RowLayout {
                id: gated
                required property var modelData
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    name: "how_to_reg"
                    size: 16
                    color: Theme.warning.text
                }
                Label {
                    objectName: "consentGatedLine"
                    Layout.fillWidth: true
                    text: String(gated.modelData)
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: root._text(root.cards.excludedHeading)
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeCaption
            font.weight: Font.Bold
            font.letterSpacing: 0.5
        }
        Repeater {
            model: root._list(root.cards.excluded)
            delegate: RowLayout {
                id: excludedItem
                required property var modelData
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    name: "block"
                    size: 16
                    color: Theme.danger.text
                }
                Label {
                    objectName: "excludedLine"
                    Layout.fillWidth: true
                    text: String(excludedItem.modelData)
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
        }
    }

    SectionCard {
        objectName: "privacyComplianceCard"
        Layout.fillWidth: true
        padding: 16
        title: root._text(root.cards.complianceTitle)
        iconName: "gavel"

        Repeater {
            model: root._list(root.cards.compliance)
            delegate: RowLayout {
                id: line
                required property var modelData
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    text: String(line.modelData.label)
                    font.pixelSize: Theme.fontSizeSmall
                }
                Label {
                    objectName: "complianceStatus"
                    text: String(line.modelData.status)
                    color: Theme.tone(String(line.modelData.tone)).text
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
            }
        }
    }

    Label {
        objectName: "privacyClosingNote"
        Layout.fillWidth: true
        text: root._text(root.cards.closingNote)
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// One role of the add dialog's radio group: a card with its label, and its summary chips while
// it is the chosen one. Arrow keys move within the group; Space chooses.
T.RadioButton {
    id: root

    property string tone: "primary"
    property var chips: []

    readonly property ToneColors _tone: Theme.tone(tone)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.RadioButton
    Accessible.name: text

    background: Rectangle {
        radius: Theme.radiusMd
        color: root.checked ? root._tone.soft : root.hovered ? Theme.hover : Theme.panel
        border.width: 1
        border.color: root.checked ? root._tone.border : Theme.border

        FocusRing {
            visible: root.visualFocus
        }
    }

    contentItem: ColumnLayout {
        id: body
        spacing: 8

        RowLayout {
            spacing: 10
            Rectangle {
                implicitWidth: 16
                implicitHeight: 16
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: root.checked ? root._tone.solid : Theme.borderStrong

                Rectangle {
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    visible: root.checked
                    color: root._tone.solid
                }
            }
            Label {
                Layout.fillWidth: true
                text: root.text
                font.weight: Font.DemiBold
                color: root.checked ? root._tone.text : Theme.text
            }
        }
        Flow {
            objectName: "roleChips"
            Layout.fillWidth: true
            visible: root.checked
            spacing: 6

            Repeater {
                model: root.checked ? root.chips : []
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    implicitWidth: chipText.implicitWidth + 16
                    implicitHeight: 22
                    radius: 11
                    color: Theme.panel
                    border.width: 1
                    border.color: root._tone.border

                    Label {
                        id: chipText
                        objectName: "roleChip"
                        anchors.centerIn: parent
                        text: String(chip.modelData)
                        color: root._tone.text
                        font.pixelSize: Theme.fontSizeCaption
                    }
                }
            }
        }
    }
}

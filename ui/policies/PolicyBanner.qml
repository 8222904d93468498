import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// Whether a workstation has its own policy or follows the global default: the lead in bold,
// then the rest. Hidden while there is no lead.
Rectangle {
    id: root

    property string lead
    property string rest
    property bool ownPolicy: false
    property bool compact: false

    visible: lead.length > 0
    implicitWidth: 480
    implicitHeight: row.implicitHeight + (compact ? 16 : 22)
    radius: Theme.radiusMd
    color: ownPolicy ? Theme.primary.soft : Theme.neutral.soft
    border.width: 1
    border.color: ownPolicy ? Theme.primary.border : Theme.neutral.border

    Accessible.role: Accessible.StaticText
    Accessible.name: lead + rest

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: root.compact ? 10 : 14
        anchors.rightMargin: root.compact ? 10 : 14
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignTop
            name: root.ownPolicy ? "tune" : "public"
            size: root.compact ? 16 : 18
            color: root.ownPolicy ? Theme.primary.text : Theme.textMuted
        }
        Text {
            objectName: "policyBannerText"
            Layout.fillWidth: true
            // Fixed texts only: nothing typed or received goes through this markup.
            textFormat: Text.StyledText
            text: "<b>" + root.lead + "</b>" + root.rest
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: root.compact ? Theme.fontSizeSmall : Theme.fontSizeBody
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A failure's text in a red box, announced as an alert; hidden while there is none.
//
//     ErrorBox { text: panel.errorText }
Rectangle {
    id: root

    property string text

    Layout.fillWidth: true
    visible: text.length > 0
    implicitHeight: label.implicitHeight + 20
    radius: Theme.radiusMd
    color: Theme.danger.soft
    border.width: 1
    border.color: Theme.danger.border
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Label {
        id: label
        objectName: "errorText"
        anchors.fill: parent
        anchors.margins: 10
        text: root.text
        color: Theme.danger.text
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
    }
}

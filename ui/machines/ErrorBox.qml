import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A failure's text in a red box; hidden while there is none.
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

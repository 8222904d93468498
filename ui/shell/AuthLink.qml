import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A text link of the authentication screens ("Forgot password?", "Back to sign in"…), with an
// optional back arrow before it.
T.AbstractButton {
    id: link
    property bool backArrow: false
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    implicitWidth: linkRow.implicitWidth
    implicitHeight: linkRow.implicitHeight + 4
    contentItem: Row {
        id: linkRow
        spacing: 4
        Icon {
            objectName: "backArrow"
            visible: link.backArrow
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_back"
            size: 16
            color: Theme.primary.text
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            color: Theme.primary.text
            font.weight: Font.DemiBold
            font.underline: link.hovered || link.visualFocus
        }
    }
}

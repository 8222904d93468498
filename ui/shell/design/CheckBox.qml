import QtQuick
import QtQuick.Controls.Basic as Basic
import VeltraTeam.Design

// A check box in the console's colours: a rounded box that fills with the primary tone and a
// tick when checked (a dash when partly checked), its label in muted text. Space toggles it; focus shows a ring.
Basic.CheckBox {
    id: box
    padding: 0
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody
    indicator: Rectangle {
        x: box.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 5
        color: box.checkState !== Qt.Unchecked ? Theme.primary.solid : Theme.panel
        border.color: box.checkState !== Qt.Unchecked ? Theme.primary.solid : Theme.borderStrong
        Icon {
            anchors.centerIn: parent
            visible: box.checkState !== Qt.Unchecked
            // A dash for a box that stands for several, some of them checked.
            name: box.checkState === Qt.PartiallyChecked ? "remove" : "check"
            size: 14
            color: Theme.primary.onSolid
        }
        FocusRing {
            visible: box.visualFocus
            baseRadius: 5
        }
    }
    contentItem: Label {
        leftPadding: 26
        text: box.text
        color: Theme.textMuted
        font: box.font
        verticalAlignment: Text.AlignVCenter
    }
}

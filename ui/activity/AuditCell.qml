import QtQuick
import VeltraTeam.Design

// One text cell of the audit table: plain text, elided, with the table's padding.
Label {
    height: parent ? parent.height : implicitHeight
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: Theme.fontSizeSmall
}

import QtQuick
import VeltraTeam.Design

// One text cell of a machine list: plain text, elided, vertically centred in the row.
Label {
    height: parent ? parent.height : implicitHeight
    leftPadding: 10
    rightPadding: 10
}

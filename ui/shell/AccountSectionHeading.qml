import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A small heading in capitals above a group of fields or rows of the account dialog.
Label {
    Layout.fillWidth: true
    font.pixelSize: Theme.fontSizeCaption
    font.weight: Font.DemiBold
    font.letterSpacing: 0.6
    color: Theme.textSubtle
    Accessible.role: Accessible.Heading
}

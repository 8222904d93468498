import QtQuick
import VeltraTeam.Design

// A section caption in the dialogs ("ROLE *", "CURRENT ACCESS").
Label {
    color: Theme.textMuted
    font.pixelSize: Theme.fontSizeCaption
    font.weight: Font.DemiBold
    font.letterSpacing: 0.4
    Accessible.role: Accessible.Heading
}

import QtQuick
import VeltraTeam.Design

// Text in the console's type: Inter, body size, the main text colour. Plain text only, so
// that names and messages from the service are never read as markup.
Text {
    color: Theme.text
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBody
    textFormat: Text.PlainText
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

import QtQuick
import VeltraTeam.Design

// A Material icon by its ligature name ("delete", "close", "search"…), drawn with the icon font
// compiled into the program. Decorative: screen readers skip it unless it has a `label`.
Text {
    id: root

    property string name
    property int size: 18
    // Read out instead of the icon when set (for icons that carry meaning on their own).
    property string label

    width: size
    height: size
    text: name
    color: Theme.text
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    font.weight: Font.Normal
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering

    Accessible.role: Accessible.Graphic
    Accessible.name: label
    Accessible.ignored: label.length === 0
}

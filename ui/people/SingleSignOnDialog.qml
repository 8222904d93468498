import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// Being built.
DialogFrame {
    id: root

    // A change was stored; the opener reloads its lists.
    signal changed()

    width: Math.min(640, (parent ? parent.width : 640) - 32)
    padding: 20
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
}

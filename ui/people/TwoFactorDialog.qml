import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// Being built.
DialogFrame {
    id: root
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    padding: 20
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
}

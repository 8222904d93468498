import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design

// A small dark label that appears near its parent:
//
//     Tooltip { text: "Manage retention"; visible: button.hovered }
T.ToolTip {
    id: root

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 6
    delay: 450
    margins: 6
    padding: 0
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    implicitWidth: Math.min(320, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Label {
        text: root.text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        font.pixelSize: Theme.fontSizeSmall
        color: Theme.dark ? Theme.text : "#ffffff"
    }

    background: Rectangle {
        radius: Theme.radiusSm
        color: Theme.dark ? "#2b3a55" : "#1e293b"
    }
}

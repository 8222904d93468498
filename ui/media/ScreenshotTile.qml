import QtQuick
import VeltraTeam.Design
import VeltraTeam.Media

// One screenshot of the grid: a 16:10 picture (cropped to fill) decoded off the UI thread at the
// tile's size, with the category's badge, the caption and the local date and time. It opens
// the viewer only once its picture is in. With the deleting capability it also has a check box
// and a bin. When the tile goes (scrolled away) or its picture changes, the fetch under way is
// cancelled and the picture dropped.
Item {
    id: root

    required property ScreenshotsPanel panel
    // {shotId, index, picture, caption, category, tone, timeText, shortTime}
    required property var shot

    readonly property bool selected: panel.selectedIds.indexOf(shot.shotId) >= 0
    readonly property bool pictureReady: picture.status === Image.Ready
    readonly property bool unavailable: shot.picture.length === 0 || picture.status === Image.Error

    implicitWidth: 220
    implicitHeight: pictureArea.height + captions.implicitHeight + 16

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: Theme.radiusMd
        color: Theme.panel
        border.width: root.selected ? 2 : 1
        border.color: root.selected ? Theme.primary.solid : Theme.border
    }

    Rectangle {
        id: pictureArea
        objectName: "tilePictureArea"
        x: 1
        y: 1
        width: root.width - 2
        height: Math.round(width * 10 / 16)
        radius: Theme.radiusMd
        color: Theme.sunken
        clip: true
        activeFocusOnTab: root.pictureReady
        Accessible.role: Accessible.Button
        Accessible.name: root.shot.caption + ", " + root.shot.timeText

        Image {
            id: picture
            objectName: "tilePicture"
            anchors.fill: parent
            // Asked once the tile has its width, at that size in the screen's pixels (in steps,
            // so a small resize fetches nothing anew), never the full picture.
            source: width > 0 ? root.shot.picture : ""
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio / 80) * 80
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            smooth: true
        }

        // The spinner, "Unavailable" and the focus ring exist only while they show: tiles are
        // made as rows scroll into sight, and every item saved shortens that stretch.
        Loader {
            anchors.centerIn: parent
            active: picture.status === Image.Loading
            sourceComponent: LoadingIndicator {
                objectName: "tileLoading"
                size: 16
            }
        }

        Loader {
            anchors.centerIn: parent
            active: root.unavailable
            sourceComponent: Label {
                objectName: "tileUnavailable"
                text: "Unavailable"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        Rectangle {
            objectName: "tileCategory"
            x: 8
            y: 8
            visible: root.shot.category.length > 0
            width: categoryLabel.implicitWidth + 12
            height: 20
            radius: 10
            // Opaque under the tone's tint: the picture behind must not show through.
            color: Theme.raised

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.tone(root.shot.tone).soft
                border.width: 1
                border.color: Theme.tone(root.shot.tone).border
            }
            Label {
                id: categoryLabel
                anchors.centerIn: parent
                text: root.shot.category
                color: Theme.tone(root.shot.tone).text
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
                elide: Text.ElideNone
            }
        }

        Loader {
            anchors.fill: parent
            active: pictureArea.activeFocus
            sourceComponent: FocusRing {}
        }

        TapHandler {
            enabled: root.pictureReady
            onTapped: root.panel.openViewer(root.shot.shotId)
        }
        HoverHandler {
            cursorShape: root.pictureReady ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
        Keys.onReturnPressed: root.panel.openViewer(root.shot.shotId)
        Keys.onSpacePressed: root.panel.openViewer(root.shot.shotId)
    }

    CheckBox {
        objectName: "tileCheck"
        anchors.right: pictureArea.right
        anchors.top: pictureArea.top
        anchors.margins: 8
        visible: root.panel.canDelete
        checked: root.selected
        Accessible.name: "Select screenshot from " + root.shot.shortTime
        onToggled: root.panel.setSelected(root.shot.shotId, checked)
    }

    // Plain anchors, no layouts: tiles come and go as rows scroll, and they stay cheap.
    Item {
        id: captions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: pictureArea.bottom
        anchors.margins: 8
        implicitHeight: Math.max(caption.implicitHeight + time.implicitHeight,
                                 bin.visible ? bin.implicitHeight : 0)

        Label {
            id: caption
            objectName: "tileCaption"
            anchors.left: parent.left
            anchors.right: bin.visible ? bin.left : parent.right
            anchors.rightMargin: 4
            anchors.top: parent.top
            text: root.shot.caption
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.Medium
        }
        Label {
            id: time
            objectName: "tileTime"
            anchors.left: parent.left
            anchors.right: caption.right
            anchors.top: caption.bottom
            text: root.shot.timeText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeCaption
        }
        IconButton {
            id: bin
            objectName: "tileDelete"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.panel.canDelete
            iconName: "delete"
            iconSize: 16
            tone: "danger"
            label: "Delete screenshot from " + root.shot.timeText
            title: "Delete screenshot"
            onClicked: root.panel.deleteOne(root.shot.shotId)
        }
    }
}

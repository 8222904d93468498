import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Media

// The screenshot viewer, over the console: the caption, the local date and time with the
// window title and the place in the whole result; Previous and Next (across pages), Delete and
// close; the picture fetched anew at full size (never cropped, at most 72 % of the window
// high); the address recorded with the activity. Escape or a click beside it closes it; the
// Left and Right arrows step when they can.
DialogFrame {
    id: root

    required property ScreenshotsPanel panel
    readonly property real windowWidth: parent ? parent.width : 1280
    readonly property real windowHeight: parent ? parent.height : 800

    objectName: "screenshotViewer"
    // At least 720 pixels (90 % of a narrower window), never over 90 % of the window.
    width: Math.min(windowWidth * 0.9, Math.max(720, Math.min(1280, windowWidth * 0.9)))
    height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, windowHeight * 0.9)
    padding: 16
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onClosed: panel.closeViewer()

    Connections {
        target: root.panel
        function onViewerChanged() {
            if (root.panel.viewerOpen && !root.visible)
                root.open()
            else if (!root.panel.viewerOpen && root.visible)
                root.close()
        }
    }

    contentItem: ColumnLayout {
        objectName: "screenshotViewerContent"
        spacing: 12
        // Holds the keys: Left and Right step, also after a button took the focus (they reach
        // this item from its children).
        focus: true

        Accessible.role: Accessible.Dialog
        Accessible.name: "Screenshot viewer"

        Keys.onLeftPressed: root.panel.previous()
        Keys.onRightPressed: root.panel.next()

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "viewerCaption"
                    Layout.fillWidth: true
                    text: root.panel.viewerCaption
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "viewerTime"
                        text: root.panel.viewerTimeText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                        elide: Text.ElideNone
                    }
                    Label {
                        objectName: "viewerWindowTitle"
                        Layout.maximumWidth: implicitWidth
                        Layout.fillWidth: true
                        visible: root.panel.viewerWindowTitle.length > 0
                        text: "· " + root.panel.viewerWindowTitle
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                    Label {
                        objectName: "viewerPosition"
                        text: root.panel.viewerPositionText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                        elide: Text.ElideNone
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
            IconButton {
                objectName: "viewerPrevious"
                iconName: "chevron_left"
                label: "Previous"
                title: "Previous (Left arrow)"
                enabled: root.panel.canPrevious
                onClicked: root.panel.previous()
            }
            IconButton {
                objectName: "viewerNext"
                iconName: "chevron_right"
                label: "Next"
                title: "Next (Right arrow)"
                enabled: root.panel.canNext
                onClicked: root.panel.next()
            }
            IconButton {
                objectName: "viewerDelete"
                visible: root.panel.canDelete
                iconName: "delete"
                tone: "danger"
                label: "Delete"
                onClicked: root.panel.deleteOne(root.panel.viewerId)
            }
            IconButton {
                objectName: "viewerClose"
                iconName: "close"
                label: "Close"
                title: "Close (Esc)"
                onClicked: root.close()
            }
        }

        Rectangle {
            id: stage
            Layout.fillWidth: true
            // The picture's own shape, at most 72 % of the window high.
            Layout.preferredHeight: {
                const most = root.windowHeight * 0.72
                if (picture.status !== Image.Ready || picture.implicitWidth <= 0)
                    return Math.min(most, width * 10 / 16)
                return Math.min(most, width * picture.implicitHeight / picture.implicitWidth)
            }
            color: Theme.sunken
            radius: Theme.radiusMd
            clip: true

            Image {
                id: picture
                objectName: "viewerPicture"
                anchors.fill: parent
                // Full size: no sourceSize.
                source: root.panel.viewerPicture
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
                mipmap: true
            }
            LoadingIndicator {
                objectName: "viewerLoading"
                anchors.centerIn: parent
                visible: picture.status === Image.Loading
            }
            Label {
                objectName: "viewerUnavailable"
                anchors.centerIn: parent
                visible: root.panel.viewerOpen
                         && (root.panel.viewerPicture.length === 0 || picture.status === Image.Error)
                text: "Unavailable"
                color: Theme.textSubtle
            }
        }

        Label {
            objectName: "viewerUrl"
            Layout.fillWidth: true
            visible: root.panel.viewerUrl.length > 0
            text: root.panel.viewerUrl
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            elide: Text.ElideMiddle
        }
    }
}

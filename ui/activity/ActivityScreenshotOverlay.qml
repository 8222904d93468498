import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Activity

// A sample's screenshot over the window: its title (task label, else application, else "Task
// screenshot"), a close button and the picture, fetched through the service's image provider,
// never larger than 88 % of the window wide and 78 % high. Escape, the close button or a click
// beside it close it, and closing lets the picture go. A picture that cannot be fetched closes
// the overlay and its failure shows in the view's error box.
DialogFrame {
    id: root

    required property ActivitySamplesController controller
    readonly property real windowWidth: parent ? parent.width : 1280
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property real headerHeight: header.implicitHeight + 12

    objectName: "screenshotOverlay"
    padding: 14
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    width: Math.min(windowWidth * 0.88, Math.max(360, picture.status === Image.Ready
            ? Math.min(picture.implicitWidth + 2 * padding, windowWidth * 0.88) : windowWidth * 0.6))
    height: Math.min(windowHeight * 0.78, contentItem.implicitHeight + topPadding + bottomPadding)

    onClosed: controller.closeScreenshot()

    Connections {
        target: root.controller
        function onScreenshotChanged() {
            if (root.controller.screenshotOpen && !root.visible)
                root.open()
            else if (!root.controller.screenshotOpen && root.visible)
                root.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        Accessible.role: Accessible.Dialog
        Accessible.name: root.controller.screenshotTitle

        RowLayout {
            id: header
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "screenshotOverlayTitle"
                Layout.fillWidth: true
                text: root.controller.screenshotTitle
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
            }
            IconButton {
                objectName: "screenshotOverlayClose"
                iconName: "close"
                label: "Close"
                title: "Close (Esc)"
                onClicked: root.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            // The picture's own shape, within the overlay's bounds.
            Layout.preferredHeight: {
                const most = root.windowHeight * 0.78 - root.headerHeight - root.topPadding
                             - root.bottomPadding
                if (picture.status !== Image.Ready || picture.implicitWidth <= 0)
                    return Math.min(most, width * 10 / 16)
                return Math.min(most, width * picture.implicitHeight / picture.implicitWidth)
            }
            color: Theme.sunken
            radius: Theme.radiusMd
            clip: true

            Image {
                id: picture
                objectName: "screenshotOverlayPicture"
                anchors.fill: parent
                source: root.controller.screenshotSource
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                onStatusChanged: {
                    if (status === Image.Error && root.controller.screenshotOpen)
                        root.controller.screenshotFailed()
                }
            }
            LoadingIndicator {
                anchors.centerIn: parent
                visible: picture.status === Image.Loading
                size: 28
            }
        }
    }
}

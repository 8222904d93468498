import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Shell
import VeltraTeam.Design

// The frame of the employee portal's screens (sign-in, first-login password, password reset):
// the authentication screens' decorative background, the brand, and one card with a title,
// a subtitle and the screen's content, scrolling on short windows.
Item {
    id: root

    property string title
    property string subtitle
    default property alias content: body.data

    AuthBackdrop {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {
        }

        ColumnLayout {
            id: column
            width: Math.min(440, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(32, (flick.contentHeight - implicitHeight) / 2)
            spacing: 20

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 10
                BrandMark {
                    size: 34
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "VeltraTeam"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }

            Rectangle {
                objectName: "portalCard"
                Layout.fillWidth: true
                implicitHeight: cardColumn.implicitHeight + 2 * 36
                radius: 20
                color: Theme.panel
                border.color: Theme.border

                ElevationShadow {
                    baseRadius: 20
                    depth: 14
                }

                ColumnLayout {
                    id: cardColumn
                    anchors.fill: parent
                    anchors.margins: 36
                    spacing: 16

                    ColumnLayout {
                        spacing: 6
                        Label {
                            objectName: "portalTitle"
                            text: root.title
                            font.pixelSize: 26
                            font.weight: Font.Bold
                            Accessible.role: Accessible.Heading
                        }
                        Label {
                            objectName: "portalSubtitle"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: root.subtitle
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeLarge
                            wrapMode: Text.WordWrap
                        }
                    }

                    ColumnLayout {
                        id: body
                        Layout.fillWidth: true
                        spacing: 16
                    }
                }
            }
        }
    }
}

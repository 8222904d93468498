import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The top of the Administrators page's dialogs: an icon, the title, a subtitle (service text,
// shown as it stands) and the close button.
RowLayout {
    id: root

    property string title
    property string subtitle
    property string iconName: "admin_panel_settings"
    property string iconTone: "primary"
    property bool closeEnabled: true

    signal closeRequested()

    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 40
        implicitHeight: 40
        radius: Theme.radiusMd
        color: Theme.tone(root.iconTone).soft

        Icon {
            anchors.centerIn: parent
            name: root.iconName
            size: 20
            color: Theme.tone(root.iconTone).text
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "dialogSubtitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.subtitle
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }
    IconButton {
        objectName: "dialogClose"
        Layout.alignment: Qt.AlignTop
        iconName: "close"
        label: "Close"
        enabled: root.closeEnabled
        onClicked: root.closeRequested()
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A titled panel that groups a section's content. Children stack in a column (give them
// Layout.fillWidth to take the card's width); `actions` sit at the right of the title.
//
//     SectionCard {
//         title: "Denylist"; iconName: "block"; iconTone: "danger"; subtitle: "3 active · 5 total"
//         actions: [ Button { text: "Refresh" } ]
//         DataTable { Layout.fillWidth: true; … }
//     }
Rectangle {
    id: root

    property string title
    property string subtitle
    property string iconName
    property string iconTone: "primary"
    property int padding: 20
    default property alias content: body.data
    property alias actions: actionRow.data

    readonly property bool _hasHeader: title.length > 0 || iconName.length > 0
                                       || actionRow.children.length > 0

    implicitWidth: Math.max(header.implicitWidth, body.implicitWidth) + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: Theme.border

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: root.padding
        spacing: 16

        RowLayout {
            id: header
            Layout.fillWidth: true
            visible: root._hasHeader
            spacing: 12

            Rectangle {
                visible: root.iconName.length > 0
                Layout.alignment: Qt.AlignTop
                implicitWidth: 32
                implicitHeight: 32
                radius: Theme.radiusMd
                color: Theme.tone(root.iconTone).soft

                Icon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 18
                    color: Theme.tone(root.iconTone).text
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    Layout.fillWidth: true
                    visible: root.title.length > 0
                    text: root.title
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    visible: root.subtitle.length > 0
                    text: root.subtitle
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
            }

            Row {
                id: actionRow
                Layout.alignment: Qt.AlignVCenter
                spacing: 8
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 12
        }
    }
}

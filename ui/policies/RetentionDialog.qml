import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Policies
import VeltraTeam.Shell

// "Storage & retention": the retention sections in a modal 560 pixels wide, one kind when a
// browser's retention chip opened it. Closes on "Close", Escape and a click beside it.
// `saved()` after a policy was stored, so the opener can read its figures again.
DialogFrame {
    id: root

    // "recordings" or "screenshots"; empty for both.
    property string kind
    property CapabilitySet capabilities: ConsoleShell.capabilities

    signal saved()

    objectName: "retentionDialog"
    readonly property real windowHeight: parent ? parent.height : 800

    width: Math.min(560, (parent ? parent.width : 560) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 20
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                objectName: "retentionDialogTitle"
                Layout.fillWidth: true
                text: "Storage & retention"
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            IconButton {
                objectName: "dialogClose"
                iconName: "close"
                label: "Close"
                onClicked: root.close()
            }
        }

        Flickable {
            Layout.fillWidth: true
            // The sections scroll when the window is too low for them.
            Layout.preferredHeight: Math.min(sections.implicitHeight,
                                             Math.max(160, root.windowHeight - 140))
            contentWidth: width
            contentHeight: sections.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: ScrollBar {}

            RetentionSectionsView {
                id: sections
                width: parent.width
                capabilities: root.capabilities
                onlyKind: root.kind
                onSaved: root.saved()
            }
        }
    }
}

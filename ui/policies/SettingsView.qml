import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Policies
import VeltraTeam.Shell

// The Settings page's content, fed by its owner: the signed-in role and capability set.
// Operational settings, storage and retention, software releases and the privacy controls;
// it scrolls, and Tab walks through every control.
Item {
    id: root

    property string role
    property CapabilitySet capabilities

    objectName: "settingsView"

    // Scrolls the page so that the control keyboard focus moved to can be seen.
    function ensureVisible(item) {
        let inside = item.parent;
        while (inside && inside !== scroller.contentItem)
            inside = inside.parent;
        if (!inside)
            return;
        const top = item.mapToItem(scroller.contentItem, 0, 0).y;
        if (top < scroller.contentY)
            scroller.contentY = Math.max(0, top - 24);
        else if (top + item.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                         top + item.height - scroller.height + 24);
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem;
            if (item)
                root.ensureVisible(item);
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 20

            Label {
                objectName: "settingsTitle"
                text: "Settings"
                font.pixelSize: Theme.fontSizeHeading
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }

            OperationalSettingsCard {
                Layout.fillWidth: true
                role: root.role
            }

            SectionCard {
                objectName: "storageRetentionCard"
                Layout.fillWidth: true
                title: "Storage & Retention"
                subtitle: "Automatic deletion of screen recordings and screenshots, set independently. Removes the record and the stored file."
                iconName: "auto_delete"

                RetentionSectionsView {
                    Layout.fillWidth: true
                    capabilities: root.capabilities
                }
            }

            SoftwareReleasesCard {
                Layout.fillWidth: true
                role: root.role
            }

            Label {
                objectName: "privacyTitle"
                Layout.topMargin: 8
                text: "Privacy & Settings"
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }

            PrivacyControlsPanel {
                Layout.fillWidth: true
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import VeltraTeam.Media

// Saving to this computer, shown as a page of its own: the state of the local archive, the
// folder, "Save now" and the progress of a running pass.
ScrollView {
    id: page
    objectName: "mediaArchivePage"
    contentWidth: availableWidth

    Item {
        width: page.availableWidth
        implicitHeight: panel.implicitHeight + 48

        SaveToComputerPanel {
            id: panel
            x: 24
            y: 24
            width: Math.min(parent.width - 48, 960)
        }
    }
}

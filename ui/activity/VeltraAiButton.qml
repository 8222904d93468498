import QtQuick
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The top bar's "Veltra AI" button: opens and closes the insights panel, which stands at the
// right edge of the window under the top bar, over the page. The close button and Escape close
// it too.
Item {
    id: root
    objectName: "veltraAi"

    readonly property bool panelOpen: panel.opened
    // Little room: the button shows its icon only (its name becomes the tooltip).
    readonly property bool compact: root.Window.width > 0 && root.Window.width < 1100

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Button {
        id: button
        objectName: "veltraAiButton"
        anchors.fill: parent
        tone: panel.visible ? "primary" : "quiet"
        iconName: "auto_awesome"
        text: root.compact ? "" : "Veltra AI"
        Accessible.name: "Veltra AI"
        Accessible.description: panel.visible ? "expanded" : "collapsed"
        onClicked: panel.visible ? panel.close() : panel.open()

        Tooltip {
            text: "Veltra AI"
            visible: root.compact && button.hovered
        }
    }

    T.Popup {
        id: panel
        objectName: "insightsPopup"
        parent: T.Overlay.overlay
        // From the top bar's lower edge (the button sits in the middle of the bar at the
        // window's top) to the window's bottom; taken each time the panel opens.
        property real top: 0
        onAboutToShow: top = 2 * root.mapToItem(null, 0, root.height / 2).y
        x: parent ? parent.width - width : 0
        y: top
        width: Math.min(380, parent ? parent.width : 380)
        height: parent ? parent.height - top : 0
        padding: 0
        focus: true
        closePolicy: T.Popup.CloseOnEscape

        contentItem: Loader {
            active: panel.visible
            sourceComponent: InsightsPanel {
                fleet: LiveState.fleet
                onCloseRequested: panel.close()
            }
        }
        background: Item {}
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Core
import VeltraTeam.Shell
import VeltraTeam.Design

// The bar above the page: the page's name, the search field (on the pages that search), the
// status pills, the theme toggle, the alert and assistant slots, and the administrator's
// avatar, which opens the account menu. On narrow windows a menu button opens the navigation
// drawer.
Rectangle {
    id: root

    property bool narrow: false
    // Little room (the smallest windows): the posture pill shows its figures only, so that
    // the bell and the avatar stay in the bar.
    readonly property bool compact: width < 900
    // The AccountDialog that the avatar's account menu opens.
    property var accountDialog: null
    // Pills shown before the posture pill (the fleet's health).
    property alias statusPills: statusSlot.data
    // Buttons shown after the theme toggle (alerts, assistant).
    property alias tools: toolSlot.data

    implicitHeight: 64
    color: Theme.panel

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.narrow ? 12 : 24
        anchors.rightMargin: 20
        spacing: 12

        IconButton {
            objectName: "drawerButton"
            visible: root.narrow
            iconName: "menu"
            label: "Open navigation menu"
            Accessible.role: Accessible.ButtonMenu
            Accessible.description: ConsoleShell.drawerOpen ? "expanded" : "collapsed"
            onClicked: ConsoleShell.drawerOpen = !ConsoleShell.drawerOpen
        }

        Label {
            objectName: "pageTitle"
            text: ConsoleShell.currentPageLabel
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Layout.maximumWidth: root.compact ? 160 : 220
        }

        SearchField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.minimumWidth: root.compact ? 110 : 140
            placeholderText: "Search VMs or employees…"
            enabled: ConsoleShell.searchEnabled
            text: ConsoleShell.searchText
            onTextEdited: ConsoleShell.searchText = text
            onCleared: ConsoleShell.searchText = ""
        }

        Item {
            Layout.fillWidth: true
        }

        Row {
            id: statusSlot
            Layout.minimumWidth: implicitWidth
            spacing: 8
        }

        Rectangle {
            objectName: "posturePill"
            visible: ConsoleShell.postureKnown
            readonly property bool allEnforced: ConsoleShell.enforcedCount === ConsoleShell.totalCount
            readonly property ToneColors tone: Theme.tone(allEnforced ? "primary" : "warning")
            readonly property string fullText: ConsoleShell.enforcedCount + "/" + ConsoleShell.totalCount + " controls enforced"
            Layout.minimumWidth: implicitWidth
            implicitWidth: postureRow.implicitWidth + 20
            implicitHeight: 28
            radius: 14
            color: tone.soft
            border.color: tone.border
            Accessible.role: Accessible.StaticText
            Accessible.name: fullText

            HoverHandler {
                id: postureHover
            }
            Tooltip {
                text: parent.fullText // qmllint disable type
                visible: root.compact && postureHover.hovered
            }

            Row {
                id: postureRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock"
                    size: 14
                    color: parent.parent.tone.text // qmllint disable type
                }
                Label {
                    objectName: "postureText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.compact ? ConsoleShell.enforcedCount + "/" + ConsoleShell.totalCount
                                       : parent.parent.fullText // qmllint disable type
                    color: parent.parent.tone.text // qmllint disable type
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.DemiBold
                }
            }
        }

        IconButton {
            objectName: "themeToggle"
            Layout.minimumWidth: implicitWidth
            iconName: ConsoleShell.darkTheme ? "light_mode" : "dark_mode"
            label: ConsoleShell.themeTooltip
            Accessible.name: "Toggle colour theme"
            onClicked: ConsoleShell.toggleTheme()
        }

        Row {
            id: toolSlot
            Layout.minimumWidth: implicitWidth
            spacing: 8
        }

        AccountMenuButton {
            objectName: "topBarAccount"
            Layout.minimumWidth: implicitWidth
            collapsed: true
            menuBelow: true
            avatarSize: 32
            implicitHeight: 44
            surfaceColor: Theme.panel
            dialog: root.accountDialog
        }
    }
}

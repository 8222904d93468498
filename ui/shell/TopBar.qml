import QtQuick
import QtQuick.Layouts
import VeltraTeam.Core
import VeltraTeam.Shell
import VeltraTeam.Design

// The bar above the page: the page's name, the search field (on the pages that search), the
// status pills, the theme toggle, the alert and assistant slots, and the administrator's
// avatar. On narrow windows a menu button opens the navigation drawer.
Rectangle {
    id: root

    property bool narrow: false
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
            Layout.maximumWidth: 220
        }

        SearchField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.minimumWidth: 140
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
            spacing: 8
        }

        Rectangle {
            objectName: "posturePill"
            visible: ConsoleShell.postureKnown
            readonly property bool allEnforced: ConsoleShell.enforcedCount === ConsoleShell.totalCount
            readonly property ToneColors tone: Theme.tone(allEnforced ? "primary" : "warning")
            implicitWidth: postureRow.implicitWidth + 20
            implicitHeight: 28
            radius: 14
            color: tone.soft
            border.color: tone.border

            Row {
                id: postureRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock"
                    size: 14
                    color: parent.parent.tone.text
                }
                Label {
                    objectName: "postureText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: ConsoleShell.enforcedCount + "/" + ConsoleShell.totalCount + " controls enforced"
                    color: parent.parent.tone.text
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.DemiBold
                }
            }
        }

        IconButton {
            objectName: "themeToggle"
            iconName: ConsoleShell.darkTheme ? "light_mode" : "dark_mode"
            label: ConsoleShell.themeTooltip
            Accessible.name: "Toggle colour theme"
            onClicked: ConsoleShell.toggleTheme()
        }

        Row {
            id: toolSlot
            spacing: 8
        }

        Avatar {
            objectName: "topBarAvatar"
            size: 32
            name: AppState.administrator.displayName ?? ""
            source: AppState.administrator.avatarUrl ?? ""
        }
    }
}

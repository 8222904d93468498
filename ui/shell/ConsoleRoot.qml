import QtQuick
import QtQuick.Layouts
import VeltraTeam.Shell
import VeltraTeam.Design

// The frame a signed-in administrator works in: the sidebar (a drawer on narrow windows),
// the top bar, the banners, and the page area, which is built anew and fades in on every
// page change.
Rectangle {
    id: root
    objectName: "consoleRoot"
    color: Theme.window

    readonly property bool narrow: width <= 860

    onNarrowChanged: ConsoleShell.narrow = narrow
    Component.onCompleted: {
        ConsoleShell.narrow = narrow;
        showPage();
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            visible: !root.narrow
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            collapsed: ConsoleShell.sidebarCollapsed
            z: 1
            footer: AccountMenuButton {
                objectName: "sidebarAccount"
                width: parent.width
                collapsed: sidebar.collapsed
                dialog: accountDialog
            }

            Behavior on implicitWidth {
                enabled: !Theme.reducedMotion
                NumberAnimation {
                    duration: Theme.durationNormal
                    easing.type: Easing.OutCubic
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            TopBar {
                objectName: "topBar"
                Layout.fillWidth: true
                narrow: root.narrow
                accountDialog: accountDialog
                statusPills: Loader {
                    source: ConsoleShell.frameParts.statusPills ?? "" // qmllint disable type
                }
                // The areas' buttons in the order they were added (the alerts bell first).
                tools: Repeater {
                    model: ConsoleShell.frameParts.tools ?? [] // qmllint disable type
                    delegate: Loader {
                        required property url modelData
                        source: modelData
                    }
                }
            }

            Loader {
                objectName: "banners"
                Layout.fillWidth: true
                source: ConsoleShell.frameParts.banners ?? "" // qmllint disable type
            }

            Item {
                id: pageArea
                objectName: "pageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                Loader {
                    id: page
                    objectName: "pageLoader"
                    anchors.fill: parent
                    opacity: appear.opacity
                    transform: appear.offset // qmllint disable type
                    onLoaded: appear.restart()
                }
                FadeUpAnimation {
                    id: appear
                    autoStart: false
                }
            }
        }
    }

    // A new page (or the same view for another page) is always built afresh.
    function showPage() {
        page.source = "";
        page.source = ConsoleShell.pageSource;
    }
    Connections {
        target: ConsoleShell
        function onPageSerialChanged() {
            root.showPage();
        }
        function onPageSourceChanged() {
            if (page.source !== ConsoleShell.pageSource)
                root.showPage();
        }
    }

    // Narrow windows: the sidebar slides in over the page as a drawer.
    Rectangle {
        objectName: "drawerBackdrop"
        anchors.fill: parent
        color: Theme.backdrop
        visible: opacity > 0
        opacity: ConsoleShell.drawerOpen ? 1 : 0
        z: 10

        Behavior on opacity {
            enabled: !Theme.reducedMotion
            NumberAnimation {
                duration: Theme.durationNormal
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: ConsoleShell.drawerOpen
            onClicked: ConsoleShell.drawerOpen = false
        }
    }
    Sidebar {
        id: drawer
        objectName: "drawer"
        z: 11
        width: 250
        height: parent.height
        x: ConsoleShell.drawerOpen ? 0 : -width - 2
        visible: root.narrow && x > -width - 2
        collapsed: false
        showCollapseToggle: false
        footer: AccountMenuButton {
            objectName: "drawerAccount"
            width: parent.width
            dialog: accountDialog
        }

        Behavior on x {
            enabled: !Theme.reducedMotion
            NumberAnimation {
                duration: Theme.durationNormal
                easing.type: Easing.OutCubic
            }
        }
    }
    Shortcut {
        sequence: "Esc"
        enabled: ConsoleShell.drawerOpen
        onActivated: ConsoleShell.drawerOpen = false
    }

    AccountDialog {
        id: accountDialog
        onTwoFactorRequested: root.openTwoFactor()
    }

    // The two-factor dialog an area registered: made afresh on each opening and destroyed when
    // it closes, so nothing it showed outlives it.
    function openTwoFactor() {
        const source = ConsoleShell.frameParts.twoFactor ?? "" // qmllint disable type
        if (source.toString().length === 0)
            return
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn("two-factor dialog:", component.errorString())
            return
        }
        const dialog = component.createObject(root)
        if (!dialog)
            return
        dialog.closed.connect(dialog.destroy) // qmllint disable type
        dialog.open() // qmllint disable type
    }

    Loader {
        objectName: "frameDialogs"
        anchors.fill: parent
        z: 20
        source: ConsoleShell.frameParts.dialogs ?? "" // qmllint disable type
    }
}

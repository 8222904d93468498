import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import VeltraTeam.Shell
import VeltraTeam.Design
import VeltraTeam.Workspace

// The frame a signed-in employee works in: the sidebar (sliding over the page on narrow
// windows), the top bar with the search palette and the status bell, the page header and the
// current page. It opens on `overview`.
Item {
    id: root

    readonly property bool narrow: width < 960
    property bool drawerOpen: false
    readonly property WorkspaceController controller: WorkspaceController {
        appState: AppState
        // Hidden in the tray or minimised: the unread poll waits.
        windowVisible: !root.Window.window || (root.Window.window.visible && root.Window.window.visibility !== Window.Minimized)
    }
    // The element a navigation asked to focus, once the page has changed.
    property string pendingFocus

    objectName: "workspaceFrame"
    Component.onCompleted: controller.start()
    onNarrowChanged: if (!narrow)
        drawerOpen = false

    function openDrawer() {
        drawerOpen = true;
        Qt.callLater(drawer.focusFirstPage); // qmllint disable type
    }

    // The item with this objectName under `item`, or null.
    function findNamed(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    function focusPending() {
        const target = findNamed(pageArea, pendingFocus);
        pendingFocus = "";
        if (!target)
            return; // a page that does not hold it (yet): nothing to do
        const top = target.mapToItem(pageColumn, 0, 0).y;
        const wanted = top + target.height / 2 - pageFlick.height / 2;
        scrollAnimation.to = Math.max(0, Math.min(wanted, pageFlick.contentHeight - pageFlick.height));
        scrollAnimation.restart();
        target.forceActiveFocus();
    }

    Connections {
        target: root.controller
        function onNavigated(pageId, focus) {
            root.drawerOpen = false;
            scrollAnimation.stop();
            pageFlick.contentY = 0;
            root.pendingFocus = focus;
            if (focus.length > 0)
                focusTimer.restart();
        }
    }
    Timer {
        id: focusTimer
        interval: 380
        onTriggered: root.focusPending()
    }

    Shortcut {
        sequences: ["Ctrl+K", "Meta+K"]
        context: Qt.WindowShortcut
        onActivated: palette.activate()
    }
    Shortcut {
        sequence: "Esc"
        enabled: root.drawerOpen
        onActivated: root.drawerOpen = false
    }

    WorkspaceSidebar {
        id: sidebar
        objectName: "ws-sidebar"
        visible: !root.narrow
        width: implicitWidth
        height: parent.height
        controller: root.controller
    }

    ColumnLayout {
        id: main
        x: root.narrow ? 0 : sidebar.width
        width: root.width - x
        height: root.height
        spacing: 0

        // The top bar.
        Rectangle {
            objectName: "ws-topbar"
            Layout.fillWidth: true
            implicitHeight: 72
            color: Theme.panel
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.border
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                spacing: 14

                IconButton {
                    objectName: "ws-open-nav"
                    visible: root.narrow
                    iconName: "menu"
                    label: "Open navigation"
                    onClicked: root.openDrawer()
                }
                SearchPalette {
                    id: palette
                    Layout.fillWidth: true
                    Layout.maximumWidth: 440
                    controller: root.controller
                }
                Item {
                    Layout.fillWidth: true
                }
                StatusBell {
                    controller: root.controller
                }
                // Decorative: a word of encouragement.
                RowLayout {
                    objectName: "ws-motivation"
                    visible: root.width > 1100
                    spacing: 10
                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: Theme.tone("violet").soft
                        Icon {
                            anchors.centerIn: parent
                            name: "bolt"
                            size: 18
                            color: Theme.tone("violet").text
                        }
                    }
                    Column {
                        Label {
                            text: "Keep going!"
                            font.weight: Font.Bold
                        }
                        Label {
                            text: "Great things happen with focused work."
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                }
            }
        }

        Flickable {
            id: pageFlick
            objectName: "ws-page-flick"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: pageColumn.implicitHeight + 56
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ScrollBar {
            }

            NumberAnimation {
                id: scrollAnimation
                target: pageFlick
                property: "contentY"
                duration: Theme.reducedMotion ? 0 : 300
                easing.type: Easing.OutCubic
            }

            ColumnLayout {
                id: pageColumn
                x: 28
                y: 28
                width: pageFlick.width - 56
                spacing: 20

                // The page header.
                ColumnLayout {
                    objectName: "ws-header"
                    spacing: 6
                    RowLayout {
                        spacing: 10
                        Icon {
                            objectName: "ws-title-shield"
                            visible: root.controller.page === "consent"
                            name: "shield"
                            size: 26
                            color: Theme.primary.text
                        }
                        Label {
                            objectName: "ws-title"
                            text: root.controller.titleFor(root.controller.page, AppState.employeeName)
                            font.pixelSize: 28
                            font.weight: Font.Bold
                            Accessible.role: Accessible.Heading
                        }
                        Icon {
                            objectName: "ws-title-calendar"
                            visible: root.controller.page === "schedule"
                            name: "calendar_month"
                            size: 26
                            color: Theme.primary.text
                        }
                    }
                    Label {
                        objectName: "ws-date"
                        text: root.controller.todayText()
                        color: Theme.textMuted
                    }
                    Label {
                        objectName: "ws-quote"
                        Layout.fillWidth: true
                        text: "\u201C" + root.controller.quote + "\u201D"
                        color: Theme.textSubtle
                        font.italic: true
                        wrapMode: Text.WordWrap
                    }
                }

                Item {
                    id: pageArea
                    objectName: "ws-page-area"
                    Layout.fillWidth: true
                    implicitHeight: pageLoader.implicitHeight
                    Loader {
                        id: pageLoader
                        objectName: "ws-page"
                        width: parent.width
                        sourceComponent: WorkspacePage {
                            pageId: root.controller.page
                        }
                    }
                }
            }
        }
    }

    // Narrow windows: the sidebar slides over the dimmed page.
    Rectangle {
        objectName: "ws-drawer-backdrop"
        anchors.fill: parent
        color: Theme.backdrop
        visible: opacity > 0
        opacity: root.drawerOpen ? 1 : 0
        z: 10
        Behavior on opacity {
            enabled: !Theme.reducedMotion
            NumberAnimation {
                duration: Theme.durationNormal
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: root.drawerOpen
            onClicked: root.drawerOpen = false
        }
    }
    WorkspaceSidebar {
        id: drawer
        objectName: "ws-drawer"
        z: 11
        width: implicitWidth
        height: parent.height
        x: root.drawerOpen ? 0 : -width - 2
        visible: root.narrow && x > -width - 2
        controller: root.controller
        Behavior on x {
            enabled: !Theme.reducedMotion
            NumberAnimation {
                duration: Theme.durationNormal
                easing.type: Easing.OutCubic
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Shell
import VeltraTeam.Design

// The signed-in administrator at the foot of the sidebar: avatar with a green dot, name, role
// and a chevron (collapsed: the avatar alone, the name as its tooltip). Clicking opens the
// account menu above it (below it with `menuBelow`, as the top bar's avatar does); its items
// open `dialog` on their section, "Sign Out" signs out.
//
//     AccountMenuButton { collapsed: sidebar.collapsed; dialog: accountDialog }
//     AccountDialog { id: accountDialog; onTwoFactorRequested: … }
T.AbstractButton {
    id: root

    property bool collapsed: false
    // The menu opens under the button, its right edge on the button's (the top bar's avatar).
    property bool menuBelow: false
    property int avatarSize: 34
    // The surface the button sits on (the avatar's dot is ringed with it).
    property color surfaceColor: Theme.sidebar
    // The AccountDialog that the items open.
    property var dialog: null
    readonly property alias menu: menu

    readonly property var administrator: AppState.administrator
    readonly property string displayName: AppState.administratorName
    readonly property string roleText: AppState.roleLabel

    // A menu item was chosen ("profile", "settings", "password", "twoFactor", "activity",
    // "security"); the dialog, when set, has already been opened on it.
    signal sectionChosen(string key)

    function choose(key) {
        menu.close()
        if (dialog)
            dialog.openOn(key)
        sectionChosen(key)
    }

    objectName: "accountMenuButton"
    implicitWidth: collapsed ? avatarSize + 18 : 220
    implicitHeight: 54
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: collapsed ? 0 : 8

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Account menu, " + displayName

    onClicked: menu.opened ? menu.close() : menu.open()

    background: Rectangle {
        radius: Theme.radiusMd
        color: root.down || menu.opened ? Theme.selected : (root.hovered ? Theme.hover : "transparent")

        FocusRing {
            visible: root.visualFocus
        }
    }

    // The avatar with its "signed in" dot.
    component PresenceAvatar: Item {
        id: presence
        property int size: 34
        property string name
        property string source
        // The surface under the avatar, so the dot stands out of it.
        property color ringColor: Theme.sidebar
        implicitWidth: size
        implicitHeight: size

        Avatar {
            anchors.fill: parent
            size: presence.size
            name: presence.name
            source: presence.source
        }
        Rectangle {
            objectName: "presenceDot"
            width: Math.round(presence.size * 0.3)
            height: width
            radius: width / 2
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            color: Theme.success.solid
            border.width: 2
            border.color: presence.ringColor
        }
    }

    // One entry of the menu: icon and text, highlighted under the pointer and with focus.
    component MenuEntry: T.AbstractButton {
        id: entry
        property string iconName
        property string tone: "neutral"
        readonly property color _foreground: tone === "danger" ? Theme.danger.text : Theme.text

        // Up or Down was pressed: the menu moves the focus by `step`.
        signal moveFocus(int step)

        Layout.fillWidth: true
        implicitHeight: 36
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        leftPadding: 10
        rightPadding: 10

        Accessible.role: Accessible.MenuItem
        Accessible.name: text

        Keys.onUpPressed: moveFocus(-1)
        Keys.onDownPressed: moveFocus(1)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: Theme.radiusMd
            color: entry.hovered || entry.activeFocus
                   ? (entry.tone === "danger" ? Theme.danger.soft : Theme.hover)
                   : "transparent"
        }
        contentItem: Row {
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: entry.iconName
                size: 18
                color: entry.tone === "danger" ? Theme.danger.text : Theme.textMuted
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                color: entry._foreground
            }
        }
    }

    contentItem: Item {
        implicitHeight: 38

        PresenceAvatar {
            id: avatar
            objectName: "accountMenuAvatar"
            anchors.verticalCenter: parent.verticalCenter
            x: root.collapsed ? Math.round((parent.width - width) / 2) : 0
            width: size
            height: size
            size: root.avatarSize
            ringColor: root.surfaceColor
            name: root.displayName === "—" ? "" : root.displayName
            source: root.administrator.avatarUrl ?? ""
        }

        ColumnLayout {
            visible: !root.collapsed
            anchors.left: avatar.right
            anchors.leftMargin: 10
            anchors.right: chevron.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Label {
                objectName: "accountMenuName"
                Layout.fillWidth: true
                text: root.displayName
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "accountMenuRole"
                Layout.fillWidth: true
                text: root.roleText
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
        }

        Icon {
            id: chevron
            visible: !root.collapsed
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: menu.opened ? "expand_more" : "expand_less"
            size: 18
            color: Theme.textSubtle
        }
    }

    Tooltip {
        text: root.displayName
        visible: root.collapsed && root.hovered && !menu.opened
        x: root.menuBelow ? parent.width - implicitWidth : parent.width + 8
        y: root.menuBelow ? parent.height + 6 : (parent.height - implicitHeight) / 2
    }

    T.Popup {
        id: menu
        objectName: "accountMenu"

        readonly property var items: [
            { key: "profile", title: "View Profile", iconName: "person" },
            { key: "settings", title: "Account Settings", iconName: "manage_accounts" },
            { key: "password", title: "Change Password", iconName: "lock" },
            { key: "twoFactor", title: "Two-Factor Auth", iconName: "verified_user" },
            { key: "activity", title: "My Activity", iconName: "history" },
            { key: "security", title: "Security Info", iconName: "security" }
        ]

        // Moves the keyboard focus through the menu's entries.
        function focusEntry(index) {
            const entries = menuColumn.entries()
            if (entries.length === 0)
                return
            const next = (index + entries.length) % entries.length
            entries[next].forceActiveFocus(Qt.TabFocusReason)
        }
        function focusedIndex() {
            const entries = menuColumn.entries()
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].activeFocus)
                    return i
            }
            return -1
        }

        x: root.menuBelow ? root.width - width : 0
        y: root.menuBelow ? root.height + 6 : -implicitHeight - 8
        width: 260
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 6
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

        onOpened: focusEntry(0)
        onClosed: root.forceActiveFocus(Qt.PopupFocusReason)

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reducedMotion ? 0 : Theme.durationFast }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reducedMotion ? 0 : Theme.durationFast }
        }

        background: Rectangle {
            radius: Theme.radiusLg
            color: Theme.raised
            border.width: 1
            border.color: Theme.border

            ElevationShadow {}
        }

        contentItem: ColumnLayout {
            id: menuColumn
            spacing: 0

            function entries() {
                const found = []
                for (let i = 0; i < children.length; ++i) {
                    const child = children[i]
                    if (child.visible && child.Accessible.role === Accessible.MenuItem)
                        found.push(child)
                    else if (child.objectName === "accountMenuItems") {
                        for (let j = 0; j < child.children.length; ++j) {
                            if (child.children[j].Accessible.role === Accessible.MenuItem)
                                found.push(child.children[j])
                        }
                    }
                }
                return found
            }

            Accessible.role: Accessible.PopupMenu
            Accessible.name: "Account menu"

            // Who is signed in.
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 10

                PresenceAvatar {
                    size: 40
                    ringColor: Theme.raised
                    name: root.displayName === "—" ? "" : root.displayName
                    source: root.administrator.avatarUrl ?? ""
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1

                    Label {
                        objectName: "accountMenuHeaderName"
                        Layout.fillWidth: true
                        text: root.displayName
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.roleText
                        color: Theme.primary.text
                        font.pixelSize: Theme.fontSizeSmall
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.administrator.email ?? ""
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }

            Row {
                Layout.leftMargin: 10
                Layout.bottomMargin: 6
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.success.solid
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Active"
                    color: Theme.success.text
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.Medium
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Theme.border
            }

            ColumnLayout {
                objectName: "accountMenuItems"
                Layout.fillWidth: true
                spacing: 0

                Repeater {
                    model: menu.items
                    delegate: MenuEntry {
                        required property var modelData
                        objectName: "accountMenuItem_" + modelData.key
                        text: modelData.title
                        iconName: modelData.iconName
                        onClicked: root.choose(modelData.key)
                        onMoveFocus: step => menu.focusEntry(menu.focusedIndex() + step)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Theme.border
            }

            MenuEntry {
                objectName: "accountMenuSignOut"
                text: "Sign Out"
                iconName: "logout"
                tone: "danger"
                onMoveFocus: step => menu.focusEntry(menu.focusedIndex() + step)
                onClicked: {
                    menu.close()
                    AppState.signOut()
                }
            }
        }
    }
}

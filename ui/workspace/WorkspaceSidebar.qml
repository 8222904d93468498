import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Shell
import VeltraTeam.Design
import VeltraTeam.Workspace

// The workspace's sidebar: the brand, the signed-in employee, the six pages (the messages
// page carrying the unread badge), the "See my activity" card and Sign Out.
Rectangle {
    id: root

    required property WorkspaceController controller
    readonly property var employee: AppState.employee
    readonly property string displayName: employee.displayName ?? ""
    readonly property string jobTitle: employee.jobTitle ?? ""

    // Gives the keyboard focus to the first page's button.
    function focusFirstPage() {
        const first = navRepeater.itemAt(0);
        if (first)
            first.forceActiveFocus();
    }

    implicitWidth: 264
    color: Theme.sidebar
    Accessible.role: Accessible.Pane
    Accessible.name: "Workspace"

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.border
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {
        }

        ColumnLayout {
            id: column
            x: 16
            y: 18
            width: root.width - 32
            spacing: 0

            Row {
                objectName: "ws-brand"
                Layout.bottomMargin: 22
                spacing: 10
                BrandMark {
                    size: 38
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Label {
                        text: "VeltraTeam"
                        font.pixelSize: 17
                        font.weight: Font.Bold
                    }
                    Label {
                        text: "Work Visible. Teams Stronger."
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }

            // The employee.
            RowLayout {
                objectName: "ws-person"
                Layout.fillWidth: true
                Layout.bottomMargin: 22
                spacing: 12
                Item {
                    implicitWidth: 52
                    implicitHeight: 52
                    Avatar {
                        objectName: "ws-avatar"
                        anchors.fill: parent
                        size: 52
                        name: root.displayName
                        initials: Design.firstLastInitials(root.displayName)
                        source: root.employee.avatarUrl ?? ""
                    }
                    Rectangle {
                        objectName: "ws-presence"
                        width: 14
                        height: 14
                        radius: 7
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        color: Theme.success.solid
                        border.width: 2
                        border.color: Theme.sidebar
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "ws-name-label"
                        Layout.fillWidth: true
                        text: root.displayName
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "ws-job"
                        Layout.fillWidth: true
                        text: root.jobTitle.length > 0 ? root.jobTitle : "Employee"
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
            }

            Label {
                Layout.leftMargin: 4
                Layout.bottomMargin: 8
                text: "Main"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }

            Repeater {
                id: navRepeater
                model: root.controller.pages
                delegate: NavButton {
                    required property var modelData
                    objectName: "ws-nav-" + modelData.id
                    Layout.fillWidth: true
                    pageId: modelData.id
                    label: modelData.label
                    iconName: modelData.icon
                    current: root.controller.page === modelData.id
                    badge: modelData.id === "messages" ? root.controller.badgeText : ""
                    accessibleName: root.controller.unreadCount >= 0 ? root.controller.navigationName(modelData.id) : ""
                    onClicked: root.controller.navigate(modelData.id)
                }
            }

            // The card that leads to the employee's activity.
            Rectangle {
                objectName: "ws-card"
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: cardColumn.implicitHeight + 36
                radius: 16
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Theme.primary.solid
                    }
                    GradientStop {
                        position: 1
                        color: Theme.tone("blue").solid
                    }
                }
                ColumnLayout {
                    id: cardColumn
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: "A more productive you with VeltraTeam"
                        color: Theme.primary.onSolid
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Work smarter. Together."
                        color: Theme.primary.onSolid
                        opacity: 0.85
                        font.pixelSize: Theme.fontSizeSmall
                    }
                    T.AbstractButton {
                        id: seeActivity
                        objectName: "ws-see-activity"
                        Layout.topMargin: 8
                        implicitWidth: 36
                        implicitHeight: 36
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        Accessible.role: Accessible.Button
                        Accessible.name: "See my activity"
                        onClicked: root.controller.navigate("activity")
                        background: Rectangle {
                            radius: 18
                            color: Theme.panel
                            opacity: seeActivity.hovered ? 1 : 0.92
                            border.color: seeActivity.visualFocus ? Theme.focusRing : "transparent"
                            border.width: seeActivity.visualFocus ? Theme.focusRingWidth : 0
                        }
                        contentItem: Item {
                            Icon {
                                anchors.centerIn: parent
                                name: "arrow_forward"
                                size: 18
                                color: Theme.primary.text
                            }
                        }
                        Tooltip {
                            text: "See my activity"
                            visible: seeActivity.hovered
                        }
                    }
                }
            }

            Button {
                objectName: "ws-sign-out"
                Layout.fillWidth: true
                Layout.topMargin: 16
                tone: "dangerOutline"
                iconName: "logout"
                text: "Sign Out"
                onClicked: AppState.signOutEmployee()
            }
        }
    }

    // One page: icon, label and (for messages) the unread badge; marked when current.
    component NavButton: T.AbstractButton {
        id: nav
        property string pageId
        property string label
        property string iconName
        property string badge
        property string accessibleName
        property bool current: false

        implicitHeight: 42
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: accessibleName.length > 0 ? accessibleName : label
        Accessible.description: current ? "Current page" : ""

        background: Rectangle {
            radius: Theme.radiusMd
            color: nav.current ? Theme.primary.soft : (nav.hovered ? Theme.hover : "transparent")
            border.color: nav.visualFocus ? Theme.focusRing : "transparent"
            border.width: nav.visualFocus ? Theme.focusRingWidth : 0
            Rectangle {
                visible: nav.current
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: 20
                radius: 2
                color: Theme.primary.solid
            }
        }
        contentItem: RowLayout {
            spacing: 12
            Item {
                implicitWidth: 2
            }
            Icon {
                name: nav.iconName
                size: 20
                color: nav.current ? Theme.primary.text : Theme.textMuted
            }
            Label {
                Layout.fillWidth: true
                text: nav.label
                color: nav.current ? Theme.primary.text : Theme.text
                font.weight: nav.current ? Font.DemiBold : Font.Medium
            }
            Rectangle {
                objectName: "ws-badge"
                visible: nav.badge.length > 0
                implicitWidth: Math.max(22, badgeText.implicitWidth + 12)
                implicitHeight: 20
                radius: 10
                color: Theme.danger.solid
                Label {
                    id: badgeText
                    objectName: "ws-badge-text"
                    anchors.centerIn: parent
                    text: nav.badge
                    color: Theme.danger.onSolid
                    font.pixelSize: Theme.fontSizeSmall
                    font.weight: Font.Bold
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}

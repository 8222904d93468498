import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live
import VeltraTeam.Machines

// The machine detail drawer: 480 px from the right edge over a dimmed backdrop, for the
// workstation with the id `vmId`. It reads the workstation from the fleet by id and follows it
// (reloads and status pushes change what it shows, not the drawer), so a token or certificate
// generated here stays shown until the drawer closes.
//
//     MachineDrawer {
//         vmId: page.openId
//         role: AppState.role
//         onCloseRequested: page.openId = ""
//         onDeleted: { LiveState.fleet.reload(); page.openId = "" }
//     }
//
// `closeRequested()`: the close button, "Close", a click on the backdrop, Escape, "Open Live
// Stream", or the workstation left the fleet. `deleted()`: the danger zone's delete succeeded
// (closeRequested follows).
FocusScope {
    id: root

    property string vmId
    property string role
    // The fleet to read from; the live state's when not set.
    property FleetModel fleet: null
    readonly property alias controller: detail
    // The entry as the fleet has it (a map: read its fields through a var).
    readonly property var entry: detail.entry

    signal closeRequested()
    signal deleted()

    anchors.fill: parent
    focus: true
    z: 100

    Keys.onEscapePressed: detail.close()
    Component.onCompleted: forceActiveFocus()

    MachineDetailController {
        id: detail
        vmId: root.vmId
        role: root.role
        fleet: root.fleet
        onCloseRequested: root.closeRequested()
        onDeleted: root.deleted()
    }

    PresenceWatcher {
        id: presence
        vmId: root.vmId
        vmStatus: detail.status
    }

    Rectangle {
        id: backdrop
        objectName: "drawerBackdrop"
        anchors.fill: parent
        color: Theme.backdrop
        opacity: 0
        Component.onCompleted: opacity = 1
        Behavior on opacity {
            NumberAnimation { duration: Theme.reducedMotion ? 0 : Theme.durationNormal }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onClicked: detail.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "machineDrawer"
        width: Math.min(480, root.width)
        height: parent.height
        x: root.width - width * slide
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        property real slide: Theme.reducedMotion ? 1 : 0
        Component.onCompleted: slide = 1
        Behavior on slide {
            NumberAnimation { duration: Theme.durationNormal; easing.type: Easing.OutCubic }
        }

        // Clicks on the panel stay on the panel.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Header: who, the status, and the disconnect action.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Avatar {
                        name: root.entry.employee ?? ""
                        initials: root.entry.initials ?? "?"
                        size: 44
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "drawerEmployee"
                            Layout.fillWidth: true
                            text: root.entry.employee ?? ""
                            font.pixelSize: Theme.fontSizeLarge
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "drawerDeptEmail"
                            Layout.fillWidth: true
                            // The separator only between two parts that are there.
                            text: [root.entry.dept ?? "", root.entry.email ?? ""].filter(part => part.length > 0).join(" · ")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    IconButton {
                        objectName: "drawerCloseButton"
                        iconName: "close"
                        label: "Close"
                        onClicked: detail.close()
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    StatusBadge {
                        objectName: "drawerStatus"
                        tone: detail.statusTone
                        text: detail.statusLabel
                        pulsing: detail.statusPulses
                    }
                    Label {
                        text: "·"
                        color: Theme.textSubtle
                    }
                    Label {
                        objectName: "drawerMachineName"
                        Layout.fillWidth: true
                        text: root.entry.vm ?? ""
                        font.weight: Font.Medium
                    }
                    HintArea {
                        visible: detail.superAdministrator
                        hint: "Force this machine's agent offline now (POST /api/vms/{id}/disconnect)"
                        Button {
                            objectName: "disconnectButton"
                            tone: "dangerOutline"
                            compact: true
                            iconName: "power_settings_new"
                            text: "Disconnect"
                            busy: detail.disconnecting
                            busyText: "Disconnecting…"
                            enabled: detail.status !== "offline"
                            onClicked: detail.disconnect()
                        }
                    }
                }

                // Presence and load, while connected.
                ColumnLayout {
                    objectName: "presenceBlock"
                    Layout.fillWidth: true
                    visible: detail.connected
                    spacing: 10

                    Rectangle {
                        objectName: "presenceStrip"
                        Layout.fillWidth: true
                        visible: presence.hasPresence
                        implicitHeight: 34
                        radius: Theme.radiusMd
                        color: presence.liveMonitoringActive ? Theme.danger.soft : Theme.success.soft

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 8
                            Rectangle {
                                id: presenceDot
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 4
                                color: presence.liveMonitoringActive ? Theme.danger.solid : Theme.success.solid
                            }
                            PulseAnimation {
                                target: presenceDot
                                active: presence.liveMonitoringActive
                            }
                            Label {
                                objectName: "presenceText"
                                Layout.fillWidth: true
                                text: presence.liveMonitoringActive ? "Live Monitoring Active" : "Monitoring System Active"
                                color: presence.liveMonitoringActive ? Theme.danger.text : Theme.success.text
                                font.pixelSize: Theme.fontSizeSmall
                                font.weight: Font.DemiBold
                            }
                            Label {
                                objectName: "presenceViewers"
                                visible: presence.activeViewerCount > 0
                                text: presence.activeViewerCount + (presence.activeViewerCount === 1 ? " viewer" : " viewers")
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                    }
                    Label {
                        objectName: "presenceUnavailable"
                        Layout.fillWidth: true
                        visible: !presence.hasPresence && presence.presenceUnknown
                        text: "Viewing state unavailable — could not reach the presence endpoint."
                        color: Theme.warning.text
                        font.pixelSize: Theme.fontSizeSmall
                        wrapMode: Text.WordWrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        MeterRow {
                            Layout.fillWidth: true
                            label: "CPU"
                            gauge: detail.headerCpu
                        }
                        MeterRow {
                            Layout.fillWidth: true
                            label: "RAM"
                            gauge: detail.headerRam
                        }
                        MeterRow {
                            Layout.fillWidth: true
                            label: "NET"
                            gauge: detail.headerNet
                        }
                    }
                }
            }

            TabStrip {
                id: tabs
                objectName: "drawerTabs"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                accessibleName: "Machine details"
                model: detail.tabs
                currentKey: detail.currentTab
                onActivated: key => detail.currentTab = key
            }

            Flickable {
                id: body
                objectName: "drawerBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: tabContent.implicitHeight + 40
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: ScrollBar {}

                Loader {
                    id: tabContent
                    x: 20
                    y: 20
                    width: body.width - 40
                    sourceComponent: {
                        switch (detail.currentTab) {
                        case "overview": return overviewTab
                        case "metrics": return metricsTab
                        case "activity": return activityTab
                        case "certificates": return certificatesTab
                        default: return registeredTab
                        }
                    }
                }
            }

            // Footer.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 64
                color: Theme.panel
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.border
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    spacing: 10
                    Button {
                        objectName: "openLiveButton"
                        Layout.fillWidth: true
                        tone: "primary"
                        iconName: detail.connected ? "videocam" : ""
                        text: detail.liveButtonText
                        enabled: detail.connected
                        onClicked: detail.openLiveView()
                    }
                    Button {
                        objectName: "footerCloseButton"
                        text: "Close"
                        onClicked: detail.close()
                    }
                }
            }
        }
    }

    Component {
        id: overviewTab
        MachineOverviewTab {
            controller: detail
        }
    }
    Component {
        id: metricsTab
        MachineMetricsTab {
            controller: detail
        }
    }
    Component {
        id: activityTab
        MachineActivityTab {
            controller: detail
        }
    }
    Component {
        id: certificatesTab
        MachineCertificatesTab {
            controller: detail
        }
    }
    Component {
        id: registeredTab
        Loader {
            source: {
                const tab = detail.tabs.find(t => t.key === detail.currentTab) // qmllint disable type
                return tab ? tab.source : ""
            }
            onLoaded: {
                item.vmId = Qt.binding(() => root.vmId)
                item.controller = detail
            }
        }
    }
}

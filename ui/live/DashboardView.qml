import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The overview dashboard: a greeting, the fleet in four figures, the administrator's profile,
// the last week's tracked time, what needs attention, every machine as a card, and rule-based
// insights about the fleet.
Flickable {
    id: root

    property FleetModel fleet
    property string searchText
    // The signed-in administrator's record ({displayName, email, role, avatarUrl,
    // lastLoginUtc}).
    property var administrator: ({})

    readonly property alias model: dash
    readonly property int wideColumns: width >= 1180 ? 4 : width >= 640 ? 2 : 1

    contentHeight: page.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: ScrollBar {}

    DashboardModel {
        id: dash
        fleet: root.fleet
        searchText: root.searchText
    }
    Component.onCompleted: dash.loadActivity()

    ColumnLayout {
        id: page
        x: 24
        y: 24
        width: root.width - 48
        spacing: 20

        // 1. Greeting.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "greeting"
                    Layout.fillWidth: true
                    text: "Welcome back, " + dash.greetingName(root.administrator.displayName ?? "")
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "dateLine"
                    Layout.fillWidth: true
                    text: dash.dateLine()
                    color: Theme.textMuted
                }
            }
            Rectangle {
                id: healthPill
                objectName: "dashboardHealth"
                readonly property ToneColors tone: Theme.tone(dash.healthTone)
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: healthRow.implicitWidth + 24
                implicitHeight: 32
                radius: 16
                color: tone.soft
                border.color: tone.border
                Accessible.role: Accessible.StaticText
                Accessible.name: dash.healthLabel

                Row {
                    id: healthRow
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: healthPill.tone.solid
                    }
                    Label {
                        objectName: "dashboardHealthText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: dash.healthLabel
                        color: healthPill.tone.text
                        font.weight: Font.DemiBold
                        elide: Text.ElideNone
                    }
                }
            }
        }

        // 2. Four figures.
        GridLayout {
            Layout.fillWidth: true
            columns: root.wideColumns
            columnSpacing: 16
            rowSpacing: 16

            StatCard {
                objectName: "statConnected"
                Layout.fillWidth: true
                label: "Connected VMs"
                iconName: "lan"
                tone: "success"
                value: dash.connected
                suffix: " / " + dash.total
                footnote: dash.connected + " of " + dash.total + " online"
                trend: dash.total > 0 ? dash.uptime.toFixed(1) + "%" : ""
                trendDirection: dash.uptime >= 60 ? "up" : "down"
                appearDelay: 0
            }
            StatCard {
                objectName: "statPeople"
                Layout.fillWidth: true
                label: "People"
                iconName: "groups"
                tone: "primary"
                value: dash.people
                footnote: dash.peopleFootnote
                appearDelay: 60
            }
            StatCard {
                objectName: "statAttention"
                Layout.fillWidth: true
                label: "Needs Attention"
                iconName: "warning_amber"
                tone: dash.attentionCount > 0 ? "danger" : "success"
                value: dash.attentionCount
                footnote: dash.attentionFootnote
                appearDelay: 120
            }
            StatCard {
                objectName: "statUptime"
                Layout.fillWidth: true
                label: "Uptime Rate"
                iconName: "insights"
                tone: "primary"
                value: dash.uptime
                decimals: 1
                suffix: "%"
                footnote: "online / total"
                appearDelay: 180
            }
        }

        // 3. Four panels.
        GridLayout {
            Layout.fillWidth: true
            columns: root.wideColumns
            columnSpacing: 16
            rowSpacing: 16

            // Profile.
            SectionCard {
                objectName: "profilePanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Avatar {
                        size: 58
                        name: root.administrator.displayName ?? ""
                        source: root.administrator.avatarUrl ?? ""
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "profileName"
                            Layout.fillWidth: true
                            text: (root.administrator.displayName ?? "").length > 0
                                  ? root.administrator.displayName : "—"
                            font.pixelSize: Theme.fontSizeLarge
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.administrator.email ?? ""
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    StatusBadge {
                        visible: (root.administrator.role ?? "").length > 0
                        compact: true
                        tone: "primary"
                        text: root.administrator.role ?? ""
                    }
                    StatusBadge {
                        compact: true
                        tone: "neutral"
                        text: "Administrator"
                    }
                }
                Label {
                    objectName: "lastSignIn"
                    Layout.fillWidth: true
                    text: "Last sign-in " + dash.localDateTime(root.administrator.lastLoginUtc ?? "")
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
            }

            // Fleet activity.
            SectionCard {
                objectName: "activityPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: "Fleet activity"

                Label {
                    objectName: "trackedTotal"
                    text: dash.trackedText
                    font.pixelSize: Theme.fontSizeDisplay
                    font.weight: Font.Bold
                    elide: Text.ElideNone
                }
                Label {
                    Layout.fillWidth: true
                    text: "Tracked time by category (last 7 days)"
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 130
                    spacing: 10

                    Repeater {
                        model: dash.activityColumns
                        delegate: ColumnLayout {
                            id: bar
                            required property var modelData
                            objectName: "activityColumn"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            spacing: 4

                            Item {
                                Layout.fillWidth: true
                                Layout.fillHeight: true

                                Rectangle {
                                    id: barFill
                                    anchors.bottom: parent.bottom
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: Math.min(34, parent.width)
                                    height: Math.max(2, (parent.height - 18) * bar.modelData.ratio)
                                    radius: 4
                                    color: Theme.tone(bar.modelData.tone).solid
                                    opacity: bar.modelData.seconds > 0 ? 1 : 0.25
                                }
                                Label {
                                    anchors.bottom: barFill.top
                                    anchors.bottomMargin: 2
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: bar.modelData.hoursText
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontSizeCaption
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideNone
                                }
                                HoverHandler {
                                    id: barHover
                                }
                                Tooltip {
                                    text: bar.modelData.tooltip
                                    visible: barHover.hovered
                                }
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: bar.modelData.label
                                color: Theme.textSubtle
                                font.pixelSize: Theme.fontSizeCaption
                                elide: Text.ElideNone
                            }
                        }
                    }
                }
            }

            // Productive focus.
            SectionCard {
                objectName: "focusPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: "Productive focus"

                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 128
                    implicitHeight: 128

                    Canvas {
                        id: ring
                        anchors.fill: parent
                        readonly property real fraction: Math.max(0, Math.min(100, dash.focus)) / 100
                        readonly property color track: Theme.sunken
                        readonly property color trackLine: Theme.border
                        onFractionChanged: requestPaint()
                        onTrackChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            const stroke = 12
                            const r = (width - stroke) / 2
                            ctx.reset()
                            ctx.lineWidth = stroke
                            ctx.lineCap = "round"
                            ctx.strokeStyle = Theme.dark ? trackLine : track
                            ctx.beginPath()
                            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                            ctx.stroke()
                            if (fraction <= 0)
                                return
                            const gradient = ctx.createLinearGradient(0, 0, width, height)
                            gradient.addColorStop(0, "#22c55e")
                            gradient.addColorStop(1, "#06b6d4")
                            ctx.strokeStyle = gradient
                            ctx.beginPath()
                            ctx.arc(width / 2, height / 2, r, -Math.PI / 2,
                                    -Math.PI / 2 + 2 * Math.PI * fraction)
                            ctx.stroke()
                        }
                        Connections {
                            target: Theme
                            function onDarkChanged() { ring.requestPaint() }
                        }
                    }
                    Label {
                        objectName: "focusValue"
                        anchors.centerIn: parent
                        text: dash.focus + "%"
                        font.pixelSize: Theme.fontSizeHeading
                        font.weight: Font.Bold
                        elide: Text.ElideNone
                    }
                }
                Label {
                    objectName: "focusProductive"
                    Layout.alignment: Qt.AlignHCenter
                    text: dash.productiveText
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
                Label {
                    objectName: "focusTracked"
                    Layout.alignment: Qt.AlignHCenter
                    text: "of " + dash.trackedText + " tracked"
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                    elide: Text.ElideNone
                }
            }

            // Needs attention.
            SectionCard {
                objectName: "attentionPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: "Needs attention"
                actions: [
                    StatusBadge {
                        objectName: "attentionChip"
                        compact: true
                        tone: dash.attentionCount > 0 ? "danger" : "success"
                        text: dash.attentionCount
                    }
                ]

                Label {
                    objectName: "attentionEmpty"
                    visible: dash.attentionCount === 0
                    Layout.fillWidth: true
                    text: dash.attentionEmptyText
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textMuted
                }
                Repeater {
                    model: dash.attention
                    delegate: T.AbstractButton {
                        id: attentionItem
                        required property var modelData
                        objectName: "attentionEntry"
                        Layout.fillWidth: true
                        implicitHeight: 40
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.vm + ", " + modelData.statusLabel
                        onClicked: LiveViewLauncher.open(modelData.id)

                        background: Rectangle {
                            radius: Theme.radiusMd
                            color: attentionItem.hovered || attentionItem.down ? Theme.hover : Theme.sunken
                            FocusRing {
                                visible: attentionItem.visualFocus
                            }
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            Item {
                                implicitWidth: 4
                            }
                            Rectangle {
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 4
                                color: Theme.tone(attentionItem.modelData.statusTone).solid
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: attentionItem.modelData.vm
                                    font.pixelSize: Theme.fontSizeSmall
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: attentionItem.modelData.employee.length > 0
                                          ? attentionItem.modelData.employee : "Unassigned"
                                    color: Theme.textSubtle
                                    font.pixelSize: Theme.fontSizeCaption
                                }
                            }
                            Label {
                                text: attentionItem.modelData.statusLabel
                                color: Theme.tone(attentionItem.modelData.statusTone).text
                                font.pixelSize: Theme.fontSizeCaption
                                font.weight: Font.DemiBold
                                elide: Text.ElideNone
                            }
                            Item {
                                implicitWidth: 4
                            }
                        }
                    }
                }
            }
        }

        // 4. Machines.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 0
            Label {
                text: "Virtual Machines"
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
                elide: Text.ElideNone
                Accessible.role: Accessible.Heading
            }
            Label {
                objectName: "resultsText"
                Layout.fillWidth: true
                visible: dash.searching
                text: dash.resultsText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeTitle
            }
        }

        Rectangle {
            objectName: "machinesEmpty"
            visible: dash.matchCount === 0
            Layout.fillWidth: true
            implicitHeight: emptyColumn.implicitHeight + 56
            radius: Theme.radiusLg
            color: Theme.panel
            border.width: 1
            border.color: Theme.border

            ColumnLayout {
                id: emptyColumn
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 6
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "search_off"
                    size: 30
                    color: Theme.textSubtle
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No VMs found"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "noResultsText"
                    // An empty fleet without a search has no text to quote.
                    visible: dash.searching
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    // The search text is escaped: only the bold tag is markup.
                    textFormat: Text.StyledText
                    text: "No results match “<b>" + root.escaped(root.searchText) + "</b>”"
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeBody
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "No results match “" + root.searchText + "”"
                }
            }
        }

        GridLayout {
            id: grid
            objectName: "machineGrid"
            visible: dash.matchCount > 0
            Layout.fillWidth: true
            columns: Math.max(1, Math.floor((page.width + columnSpacing) / (280 + columnSpacing)))
            columnSpacing: 16
            rowSpacing: 16

            Repeater {
                model: dash.machines
                delegate: MachineCard {
                    required property int index
                    required property var model
                    objectName: "machineCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 280
                    entry: model.entry
                    cpuGauge: model.cpuGauge
                    ramGauge: model.ramGauge
                    captureLabel: model.captureLabel
                    appearDelay: Math.min(index, 14) * 45
                    onScreen: {
                        const top = page.y + grid.y + y - root.contentY
                        return top + height > 0 && top < root.height
                    }
                    onViewRequested: vmId => LiveViewLauncher.open(vmId)
                }
            }
        }

        // 5. System intelligence.
        SectionCard {
            objectName: "intelligencePanel"
            Layout.fillWidth: true
            title: "System Intelligence"
            subtitle: "Rule-based operational insights"
            iconName: "insights"
            actions: [
                StatusBadge {
                    objectName: "intelligenceChip"
                    tone: dash.chipTone
                    text: dash.chipText
                }
            ]

            GridLayout {
                Layout.fillWidth: true
                columns: root.width >= 760 ? 2 : 1
                columnSpacing: 16
                rowSpacing: 10

                Repeater {
                    model: dash.insights
                    delegate: RowLayout {
                        id: insight
                        required property var modelData
                        objectName: "insight"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 10

                        Icon {
                            Layout.alignment: Qt.AlignTop
                            name: insight.modelData.mark
                            size: 18
                            color: Theme.tone(insight.modelData.tone).text
                        }
                        Label {
                            objectName: "insightText"
                            Layout.fillWidth: true
                            text: insight.modelData.text
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: Theme.textMuted
                        }
                    }
                }
            }
        }
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                   .replace(/"/g, "&quot;")
    }
}

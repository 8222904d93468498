import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live
import VeltraTeam.Activity

// The Analytics page's view: the workstation choice and the three periods, the productivity
// split and time per application of that window (four tiles and two cards), and the
// categorisation rules editor under them; a change of the rules reloads the figures.
Item {
    id: root

    property FleetModel fleet
    // The signed-in role's key: who may change the rules.
    property string role
    readonly property alias controller: analytics

    AnalyticsController {
        id: analytics
        fleet: root.fleet
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Label {
                    objectName: "analyticsTitle"
                    Layout.fillWidth: true
                    text: "Analytics"
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                SelectField {
                    objectName: "analyticsWorkstation"
                    Layout.preferredWidth: 300
                    accessibleName: "Workstation"
                    model: analytics.workstations
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: Math.max(0, indexOfValue(analytics.vmId))
                    onActivated: analytics.vmId = currentValue
                }
                Row {
                    spacing: 6
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Period"
                    Repeater {
                        model: analytics.periods
                        delegate: Button {
                            required property var modelData
                            objectName: "period" + modelData.hours
                            text: modelData.label
                            compact: true
                            tone: analytics.periodHours === modelData.hours ? "primary" : "quiet"
                            onClicked: analytics.periodHours = modelData.hours
                        }
                    }
                }
            }

            LoadingIndicator {
                objectName: "analyticsLoading"
                visible: analytics.loading
                text: "Loading analytics…"
            }

            ErrorBox {
                objectName: "analyticsError"
                text: analytics.errorText
            }

            ColumnLayout {
                objectName: "analyticsEmpty"
                Layout.fillWidth: true
                visible: analytics.empty
                spacing: 6
                Label {
                    objectName: "analyticsEmptyTitle"
                    Layout.fillWidth: true
                    text: "No activity recorded for this period"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "analyticsEmptyText"
                    Layout.fillWidth: true
                    text: "These figures are aggregated from the activity samples the agent reports. Once a monitored machine with activity logging enabled has reported for this window, its productivity split and time-per-application appear here."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }

            GridLayout {
                objectName: "analyticsTiles"
                Layout.fillWidth: true
                visible: analytics.loaded && !analytics.empty
                columns: column.width >= 900 ? 4 : 2
                columnSpacing: 16
                rowSpacing: 16

                StatCard {
                    objectName: "tileTotal"
                    Layout.fillWidth: true
                    label: "Total Tracked"
                    iconName: "schedule"
                    valueText: analytics.totalText
                    footnote: analytics.totalFootnote
                }
                StatCard {
                    objectName: "tileProductive"
                    Layout.fillWidth: true
                    label: "Productive"
                    iconName: "trending_up"
                    tone: "success"
                    value: analytics.productiveShare
                    suffix: "%"
                    footnote: analytics.productiveText
                    trend: analytics.productiveShare + "%"
                    trendDirection: analytics.productiveTrend
                    appearDelay: 60
                }
                StatCard {
                    objectName: "tileUnproductive"
                    Layout.fillWidth: true
                    label: "Unproductive"
                    iconName: "trending_down"
                    tone: "danger"
                    value: analytics.unproductiveShare
                    suffix: "%"
                    footnote: analytics.unproductiveText
                    appearDelay: 120
                }
                StatCard {
                    objectName: "tileApplications"
                    Layout.fillWidth: true
                    label: "Applications"
                    iconName: "apps"
                    value: analytics.applicationCount
                    footnote: analytics.applicationsFootnote
                    appearDelay: 180
                }
            }

            GridLayout {
                objectName: "analyticsCards"
                Layout.fillWidth: true
                visible: analytics.loaded && !analytics.empty
                columns: column.width >= 900 ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                AnalyticsSplitCard {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    controller: analytics
                }
                AnalyticsTopApplicationsCard {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    controller: analytics
                }
            }

            CategoryRulesView {
                objectName: "categoryRules"
                Layout.fillWidth: true
                role: root.role
                onRulesEdited: analytics.reload()
            }
        }
    }
}

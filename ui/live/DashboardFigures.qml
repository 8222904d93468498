import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Live

// The fleet in four figures: connected machines, people, what needs attention, uptime.
GridLayout {
    id: root

    required property DashboardModel dashboard

    columnSpacing: 16
    rowSpacing: 16

    StatCard {
        objectName: "statConnected"
        Layout.fillWidth: true
        label: "Connected VMs"
        iconName: "lan"
        tone: "success"
        value: root.dashboard.connected
        suffix: " / " + root.dashboard.total
        footnote: root.dashboard.connectedFootnote
        trend: root.dashboard.uptimeTrend
        trendDirection: root.dashboard.uptimeTrendDirection
        appearDelay: 0
    }
    StatCard {
        objectName: "statPeople"
        Layout.fillWidth: true
        label: "People"
        iconName: "groups"
        tone: "primary"
        value: root.dashboard.people
        footnote: root.dashboard.peopleFootnote
        appearDelay: 60
    }
    StatCard {
        objectName: "statAttention"
        Layout.fillWidth: true
        label: "Needs Attention"
        iconName: "warning_amber"
        tone: root.dashboard.attentionTone
        value: root.dashboard.attentionCount
        footnote: root.dashboard.attentionFootnote
        appearDelay: 120
    }
    StatCard {
        objectName: "statUptime"
        Layout.fillWidth: true
        label: "Uptime Rate"
        iconName: "insights"
        tone: "primary"
        value: root.dashboard.uptime
        decimals: 1
        suffix: "%"
        footnote: "online / total"
        appearDelay: 180
    }
}

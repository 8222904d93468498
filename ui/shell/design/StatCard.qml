import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A figure card: label, icon, a number that counts up to `value` (900 ms, ease-out; it jumps
// under reduced motion), a footnote and an optional trend (▲ up, ▼ down, ▬ flat). A figure
// that is no number ("2h 5m") goes in `valueText`, shown as it stands.
//
//     StatCard {
//         label: "Connected VMs"; iconName: "lan"; value: connected; suffix: " / " + total
//         footnote: connected + " of " + total + " online"
//         trend: uptime.toFixed(1) + "%"; trendDirection: uptime >= 60 ? "up" : "down"
//         appearDelay: 0
//     }
Rectangle {
    id: root

    property string label
    property string iconName
    property string tone: "primary"
    property real value: 0
    property int decimals: 0
    property string prefix
    property string suffix
    property string footnote
    property string trend
    // "up", "down" or "flat"; the trend's colour follows unless `trendTone` is set.
    property string trendDirection: "flat"
    property string trendTone: trendDirection === "up" ? "success"
                               : trendDirection === "down" ? "danger" : "neutral"
    // Milliseconds before the card fades in (cards of a row appear one after another).
    property int appearDelay: 0
    property string valueText
    readonly property string displayedText: valueText.length > 0 ? valueText
                                                                 : prefix + counter.text + suffix

    implicitWidth: 240
    implicitHeight: column.implicitHeight + 36
    radius: Theme.radiusLg
    color: Theme.panel
    border.width: 1
    border.color: Theme.border
    opacity: appear.opacity
    transform: [appear.offset]

    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: footnote

    CountUp {
        id: counter
        to: root.value
        decimals: root.decimals
        reducedMotion: Theme.reducedMotion
    }

    FadeUpAnimation {
        id: appear
        delay: root.appearDelay
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: root.label
                color: Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                font.weight: Font.Medium
            }
            Rectangle {
                visible: root.iconName.length > 0
                implicitWidth: 30
                implicitHeight: 30
                radius: Theme.radiusMd
                color: Theme.tone(root.tone).soft

                Icon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 17
                    color: Theme.tone(root.tone).text
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Label {
                objectName: "statValue"
                text: root.displayedText
                elide: Text.ElideNone
                font.pixelSize: Theme.fontSizeDisplay
                font.weight: Font.Bold
            }
            Rectangle {
                visible: root.trend.length > 0
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: trendText.implicitWidth + 12
                implicitHeight: 20
                radius: 10
                color: Theme.tone(root.trendTone).soft

                Label {
                    id: trendText
                    anchors.centerIn: parent
                    text: (root.trendDirection === "up" ? "▲ " : root.trendDirection === "down"
                                                          ? "▼ " : "▬ ") + root.trend
                    elide: Text.ElideNone
                    color: Theme.tone(root.trendTone).text
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        Label {
            objectName: "statFootnote"
            Layout.fillWidth: true
            visible: root.footnote.length > 0
            text: root.footnote
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeSmall
        }
    }
}

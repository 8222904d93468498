import QtQuick
import VeltraTeam.Design
import VeltraTeam.Media

// The loaded page as day sections of tiles, in as many columns of at least 200 pixels as fit.
// Only the rows in sight (and a short way beyond) exist: the list's delegates are rows of tiles
// from the panel's rows model, and each day's header is the list's section label, which sticks
// to the top while its rows scroll.
ListView {
    id: root

    required property ScreenshotsPanel panel
    readonly property int gap: 12
    readonly property int minimumTileWidth: 200
    // The rows leave room for the scroll bar.
    readonly property real usableWidth: Math.max(0, width - 14)
    readonly property int columns: Math.max(1, Math.floor((usableWidth + gap) / (minimumTileWidth + gap)))
    readonly property real tileWidth: (usableWidth - gap * (columns - 1)) / columns
    // Room kept under the last row (the selection bar stands over it).
    property real footerSpace: 0

    objectName: "screenshotGrid"
    clip: true
    model: panel.rows
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400
    ScrollBar.vertical: ScrollBar {}

    onColumnsChanged: panel.columns = columns
    Component.onCompleted: panel.columns = columns

    section.property: "day"
    section.criteria: ViewSection.FullString
    section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
    section.delegate: ScreenshotDayHeader {
        required property string section
        width: root.usableWidth
        panel: root.panel
        day: section
    }

    footer: Item {
        width: 1
        height: root.footerSpace
    }

    delegate: Item {
        id: row

        required property var shots

        width: root.usableWidth
        height: tiles.height + root.gap

        Row {
            id: tiles
            spacing: root.gap

            Repeater {
                model: row.shots
                delegate: ScreenshotTile {
                    required property var modelData
                    width: root.tileWidth
                    panel: root.panel
                    shot: modelData
                }
            }
        }
    }
}

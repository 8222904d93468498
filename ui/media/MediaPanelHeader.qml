import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Media

// The header of a media panel: the select-all box of the loaded page, the title with its
// counts and the retention chip, then the actions (Save & Clear, Delete all, Refresh) at the
// right; on a narrow panel the actions go to a line of their own.
Flow {
    id: header

    required property MediaPanel panel
    property string title
    property bool selectAllShown: false
    property string selectAllLabel
    // Object names of the box and the title, for the kind's tests.
    property string selectAllName
    property string titleName
    property bool deleteAllShown: false

    signal deleteAllRequested()
    signal refreshRequested()

    spacing: 10

    RowLayout {
        id: heading
        height: actions.height
        spacing: 10

        SelectAllCheckBox {
            objectName: header.selectAllName
            visible: header.selectAllShown
            label: header.selectAllLabel
            selected: header.panel.selectedIds
            pageIds: header.panel.pageIds
            onSelectionChosen: ids => header.panel.setSelection(ids)
        }
        Label {
            objectName: header.titleName
            text: header.title
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            elide: Text.ElideNone
        }
        RetentionChip {
            panel: header.panel
        }
    }
    Item {
        width: Math.max(0, header.width - heading.width - actions.width - 2 * header.spacing)
        height: 1
        visible: width > 0
    }
    MediaPanelActions {
        id: actions
        panel: header.panel
        deleteAllShown: header.deleteAllShown
        onDeleteAllRequested: header.deleteAllRequested()
        onRefreshRequested: header.refreshRequested()
    }
}

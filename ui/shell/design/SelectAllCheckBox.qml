import QtQuick
import VeltraTeam.Design

// The box that selects every row of a loaded page: unchecked with none of the page's ids
// selected, checked with all of them, a dash with some. A click selects all of them, or clears
// them when all were selected; the owner takes the new selection from `selectionChosen`.
//
//     SelectAllCheckBox {
//         label: "Select all recordings on this page"
//         selected: panel.selectedIds; pageIds: panel.rowIds
//         onSelectionChosen: ids => panel.selectedIds = ids
//     }
CheckBox {
    id: root

    property var selected: []
    property var pageIds: []
    property string label

    signal selectionChosen(var ids)

    tristate: true
    checkState: ListPage.selectAllState(selected, pageIds)
    // What a click leads to, so that the box shows it even before the owner answers.
    nextCheckState: function() {
        return ListPage.selectAllState(ListPage.toggleAll(selected, pageIds), pageIds)
    }
    onClicked: selectionChosen(ListPage.toggleAll(selected, pageIds))

    Accessible.name: label
}

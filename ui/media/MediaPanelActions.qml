import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Media

// What the header of a media panel offers on its right: "Save & Clear" (with the reason it is
// disabled as its hint), the kind's own deletion button and "Refresh".
RowLayout {
    id: root

    required property MediaPanel panel
    // "Delete all for employee" is offered.
    property bool deleteAllShown: false

    signal deleteAllRequested()
    signal refreshRequested()

    spacing: 8

    HintArea {
        visible: root.panel.canDelete
        hint: root.panel.saveClearHint
        implicitWidth: saveClear.implicitWidth
        implicitHeight: saveClear.implicitHeight

        Button {
            id: saveClear
            objectName: "saveClearButton"
            anchors.fill: parent
            tone: "primary"
            iconName: "save"
            text: "Save & Clear"
            enabled: root.panel.saveClearEnabled
            onClicked: root.panel.openSaveAndClear()
        }
    }

    DeleteOutlineButton {
        objectName: "deleteAllButton"
        visible: root.panel.canDelete && root.deleteAllShown
        enabled: root.panel.bulkDeletionAllowed && !root.panel.counting
        text: "Delete all for employee"
        onClicked: root.deleteAllRequested()
    }

    Button {
        objectName: "refreshButton"
        iconName: "refresh"
        text: "Refresh"
        onClicked: root.refreshRequested()
    }
}

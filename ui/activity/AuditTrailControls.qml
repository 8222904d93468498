import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// The Audit Trail's controls, right of the page title: the search (typing changes the draft,
// Enter applies it), the event type list, the result chips, "Clear" and the export.
Flow {
    id: root

    required property AuditTrailController controller

    // Asks the page for the save dialog.
    signal exportRequested()

    spacing: 8
    layoutDirection: Qt.LeftToRight

    SearchField {
        id: search
        objectName: "auditSearch"
        width: 260
        placeholderText: "Search result, IP, metadata…"
        accessibleName: "Search audit events"
        text: root.controller.draftSearch
        onTextEdited: root.controller.draftSearch = search.text
        onAccepted: root.controller.applySearch()
        onCleared: root.controller.draftSearch = ""
    }

    SelectField {
        id: typeField
        objectName: "auditType"
        width: 260
        accessibleName: "Event type"
        model: root.controller.eventTypeOptions
        textRole: "label"
        valueRole: "value"
        currentIndex: Math.max(0, typeField.indexOfValue(root.controller.eventType))
        onActivated: root.controller.chooseEventType(typeField.currentValue)
        // "Clear" empties the type: the list follows even after a choice of the user's.
        Connections {
            target: root.controller
            function onQueryChanged() {
                typeField.currentIndex = Math.max(0,
                                                  typeField.indexOfValue(root.controller.eventType))
            }
        }
    }

    Row {
        height: Theme.controlHeight
        spacing: 6
        Repeater {
            model: [{ text: "Success", term: "success", tone: "success" },
                    { text: "Denied", term: "denied", tone: "danger" },
                    { text: "Failed", term: "failed", tone: "danger" },
                    { text: "Abandoned", term: "abandoned", tone: "warning" }]
            delegate: ResultChip {
                required property var modelData
                objectName: "chip_" + modelData.term
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.text
                tone: modelData.tone
                active: root.controller.appliedSearch === modelData.term
                onClicked: root.controller.chooseResult(modelData.term)
            }
        }
    }

    Button {
        objectName: "auditClear"
        visible: root.controller.filtered
        tone: "ghost"
        text: "Clear"
        onClicked: root.controller.clear()
    }

    Button {
        objectName: "auditExport"
        visible: root.controller.mayExport
        tone: "primary"
        iconName: "download"
        text: "Export CSV"
        busy: root.controller.exporting
        busyText: "Exporting…"
        onClicked: root.exportRequested()
    }

    HintArea {
        objectName: "auditExportRefused"
        visible: !root.controller.mayExport
        height: Theme.controlHeight
        hint: "Only Super Administrators can export audit logs"
        Label {
            objectName: "auditExportRefusedText"
            height: Theme.controlHeight
            text: "Export (Super Admin only)"
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeSmall
            elide: Text.ElideNone
        }
    }
}

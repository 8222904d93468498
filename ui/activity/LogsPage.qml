import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Activity

// The Activity Logs page: "Activity" (the activity samples of one workstation) and "Audit
// Trail" (the searchable, paged audit table with its CSV export).
Item {
    id: root

    // "activity" or "audit".
    property string tab: "activity"
    readonly property alias audit: auditTrail

    objectName: "logsPage"

    AuditTrailController {
        id: auditTrail
    }
    Component.onCompleted: auditTrail.start()

    SaveAsDialog {
        id: saveDialog
        title: "Export CSV"
        suggestedName: auditTrail.exportFileName
        nameFilters: ["CSV files (*.csv)"]
        onChosen: file => auditTrail.exportTo(file)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 10
                Label {
                    objectName: "logsTitle"
                    text: "Activity & Audit Logs"
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                    Accessible.role: Accessible.Heading
                }
                SegmentedSwitch {
                    objectName: "logsTabs"
                    accessibleName: "Activity Logs tabs"
                    model: [{ key: "activity", label: "Activity" },
                            { key: "audit", label: "Audit Trail" }]
                    currentKey: root.tab
                    onActivated: key => root.tab = key
                }
            }

            AuditTrailControls {
                objectName: "auditControls"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                visible: root.tab === "audit"
                controller: auditTrail
                onExportRequested: saveDialog.open()
            }
        }

        Loader {
            objectName: "activityTab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.tab === "activity"
            visible: active
            source: Qt.resolvedUrl("ActivitySamplesView.qml")
        }

        ColumnLayout {
            objectName: "auditTab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.tab === "audit"
            spacing: 12

            Rectangle {
                objectName: "auditNamesNote"
                Layout.fillWidth: true
                visible: auditTrail.namesFailed
                implicitHeight: noteText.implicitHeight + 20
                radius: Theme.radiusMd
                color: Theme.warning.soft
                border.width: 1
                border.color: Theme.warning.border
                Label {
                    id: noteText
                    objectName: "auditNamesNoteText"
                    anchors.fill: parent
                    anchors.margins: 10
                    text: auditTrail.namesNote
                    color: Theme.warning.text
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                }
            }

            ErrorBox {
                objectName: "auditExportError"
                text: auditTrail.exportError
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: table.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                interactive: contentHeight > height
                AuditTable {
                    id: table
                    objectName: "auditTable"
                    width: parent.width
                    height: implicitHeight
                    controller: auditTrail
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "auditFooter"
                    Layout.fillWidth: true
                    text: auditTrail.footerText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
                Button {
                    objectName: "auditPrevious"
                    compact: true
                    text: "Previous"
                    enabled: auditTrail.canGoBack
                    onClicked: auditTrail.previousPage()
                }
                Button {
                    objectName: "auditNext"
                    compact: true
                    text: "Next"
                    enabled: auditTrail.canGoOn
                    onClicked: auditTrail.nextPage()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Media

// One workstation's recordings: the header with the select-all box, the title and its counts,
// the retention chip and the actions; the notices; a page of recordings between two page
// navigators; the selection bar; the player and the confirmations. Made anew for each
// workstation.
Item {
    id: root

    property string vmId
    property string employeeName
    // Bound by the owner to the capability set and the archive sync.
    property bool canDelete: false
    property bool archiveInsideHost: false
    property bool archiveHasFolder: false
    property bool archiveRunning: false
    property string archiveFolder
    readonly property alias panel: panel
    readonly property alias player: player
    readonly property alias list: list

    objectName: "recordingsPanel"
    implicitHeight: 480

    RecordingsPanel {
        id: panel
        vmId: root.vmId
        employeeName: root.employeeName
        canDelete: root.canDelete
        archiveInsideHost: root.archiveInsideHost
        archiveHasFolder: root.archiveHasFolder
        archiveRunning: root.archiveRunning
        archiveFolder: root.archiveFolder
        // Loads once the workstation is known (a page's loader sets it after making the view).
        Component.onCompleted: if (vmId.length > 0) refresh()
        onVmIdChanged: if (vmId.length > 0) refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        MediaPanelHeader {
            Layout.fillWidth: true
            panel: panel
            title: panel.titleText
            titleName: "recordingsTitle"
            selectAllShown: panel.canDelete && list.count > 0
            selectAllLabel: "Select all recordings on this page"
            selectAllName: "selectAllRecordings"
            deleteAllShown: list.count > 0
            onDeleteAllRequested: panel.deleteAll()
            onRefreshRequested: panel.refresh()
        }

        ErrorBox {
            objectName: "recordingsError"
            text: panel.errorText
        }

        MediaPanelNotices {
            Layout.fillWidth: true
            panel: panel
        }

        PageNavigator {
            objectName: "recordingsPagesTop"
            Layout.fillWidth: true
            visible: !panel.loadFailed && panel.loaded && list.count > 0
                     && ListPage.navigatorShown(panel.totalCount, panel.pageSize)
            page: panel.page
            pageSize: panel.pageSize
            total: panel.totalCount
            noun: "recordings"
            busy: panel.loading
            position: "top"
            onPageChosen: p => panel.page = p
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 160

            LoadingIndicator {
                objectName: "recordingsLoading"
                anchors.centerIn: parent
                visible: panel.loading && list.count === 0
                text: "Loading recordings…"
            }

            ColumnLayout {
                objectName: "recordingsEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 460)
                visible: !panel.loading && panel.loaded && list.count === 0
                spacing: 6

                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: panel.loadFailed ? "Could not load recordings" : "No recordings yet"
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: panel.loadFailed
                          ? "This is not the same as “no recordings” — nothing here says whether this machine has any."
                          : "Recordings appear here once the agent uploads them (enable Screen Recording in Policies)."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }

            ListView {
                id: list
                objectName: "recordingsList"
                anchors.fill: parent
                clip: true
                spacing: 4
                model: panel.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                footer: Item {
                    width: 1
                    height: selectionBar.visible ? selectionBar.height + 8 : 0
                }

                delegate: RecordingRow {
                    width: ListView.view.width
                    canDelete: panel.canDelete
                    onPlayRequested: panel.play(recordingId)
                    onSelectToggled: checked => panel.setSelected(recordingId, checked)
                    onDeleteRequested: panel.deleteOne(recordingId)
                }
            }

            SelectionBar {
                id: selectionBar
                objectName: "recordingsSelection"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                count: panel.selectedCount
                noun: "recording"
                bytes: panel.selectedBytes
                busy: panel.counting
                deleteEnabled: panel.bulkDeletionAllowed
                onCleared: panel.clearSelection()
                onDeleteRequested: panel.deleteSelected()
            }
        }

        PageNavigator {
            objectName: "recordingsPagesBottom"
            Layout.fillWidth: true
            visible: !panel.loadFailed && panel.loaded && list.count > 0
                     && ListPage.navigatorShown(panel.totalCount, panel.pageSize)
            page: panel.page
            pageSize: panel.pageSize
            total: panel.totalCount
            noun: "recordings"
            busy: panel.loading
            position: "bottom"
            onPageChosen: p => panel.page = p
        }
    }

    RecordingPlayer {
        id: player
        panel: panel
    }

    MediaPanelDialog {
        panel: panel
    }
}

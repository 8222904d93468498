import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Media

// One workstation's screenshots: the header (select-all box, title with the count, retention
// chip, actions), the range bar, the notices and the job followed, then the body — the load's
// error, the spinner, the empty texts or the day sections between two page navigators — with
// the selection bar at its foot, the viewer and the confirmations. Made anew for each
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
    readonly property alias grid: grid
    readonly property alias viewer: viewer

    readonly property bool _showGrid: !panel.loadFailed && !panel.loading && panel.loaded
                                      && panel.itemCount > 0
    readonly property bool _navigatorShown: _showGrid
                                            && ListPage.navigatorShown(panel.totalCount, panel.pageSize)

    objectName: "screenshotsPanel"
    implicitHeight: 560

    ScreenshotsPanel {
        id: panel
        vmId: root.vmId
        employeeName: root.employeeName
        canDelete: root.canDelete
        archiveInsideHost: root.archiveInsideHost
        archiveHasFolder: root.archiveHasFolder
        archiveRunning: root.archiveRunning
        archiveFolder: root.archiveFolder
        // Loads once the workstation is known (a page's loader sets it after making the view);
        // the panel's own change, so that its id is already the new one.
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
            titleName: "screenshotsTitle"
            selectAllShown: panel.canDelete && panel.itemCount > 0 && !panel.loading
            selectAllLabel: "Select all screenshots on this page"
            selectAllName: "selectAllScreenshots"
            deleteAllShown: panel.daysTotal > 0
            onDeleteAllRequested: panel.deleteAll()
            onRefreshRequested: panel.refresh()
        }

        RowLayout {
            objectName: "rangeBar"
            Layout.fillWidth: true
            spacing: 10

            DateField {
                objectName: "rangeFrom"
                Layout.preferredWidth: 190
                label: "From"
                // Empty is no bound: the field must not look filled in.
                placeholderText: "Any day"
                date: panel.range.from
                maximumDate: panel.range.to
                onPicked: iso => panel.range.setFrom(iso)
            }
            DateField {
                objectName: "rangeTo"
                Layout.preferredWidth: 190
                label: "To"
                // Empty is no bound: the field must not look filled in.
                placeholderText: "Any day"
                date: panel.range.to
                minimumDate: panel.range.from
                onPicked: iso => panel.range.setTo(iso)
            }
            Button {
                objectName: "rangeClear"
                Layout.alignment: Qt.AlignBottom
                visible: !panel.range.empty
                tone: "ghost"
                text: "Clear"
                onClicked: panel.clearRange()
            }
            Item {
                Layout.fillWidth: true
            }
            DeleteOutlineButton {
                objectName: "rangeDelete"
                Layout.alignment: Qt.AlignBottom
                visible: panel.canDelete && panel.rangeActive
                enabled: panel.bulkDeletionAllowed && !panel.counting
                text: "Delete this range"
                onClicked: panel.deleteRange()
            }
        }

        MediaPanelNotices {
            Layout.fillWidth: true
            panel: panel
        }

        PageNavigator {
            objectName: "screenshotsPagesTop"
            Layout.fillWidth: true
            visible: root._navigatorShown
            page: panel.page
            pageSize: panel.pageSize
            total: panel.totalCount
            noun: "screenshots"
            busy: panel.loading
            position: "top"
            onPageChosen: p => panel.page = p
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200

            ErrorBox {
                objectName: "screenshotsError"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                visible: panel.loadFailed
                text: panel.errorText
            }

            LoadingIndicator {
                objectName: "screenshotsLoading"
                anchors.centerIn: parent
                visible: panel.loading && !panel.loadFailed
                text: "Loading screenshots…"
            }

            ColumnLayout {
                objectName: "screenshotsEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 460)
                visible: !panel.loading && panel.loaded && !panel.loadFailed
                         && panel.itemCount === 0
                spacing: 6

                Label {
                    objectName: "screenshotsEmptyTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: panel.rangeActive ? "No screenshots in this date range"
                                            : "No screenshots yet"
                    font.weight: Font.DemiBold
                    elide: Text.ElideNone
                }
                Label {
                    objectName: "screenshotsEmptyText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: panel.rangeActive
                          ? "Choose different dates or clear the filter."
                          : "Screenshots appear here once the agent captures them (enable activity screenshots in Policies)."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }

            ScreenshotGrid {
                id: grid
                anchors.fill: parent
                visible: root._showGrid
                panel: panel
                footerSpace: selectionBar.visible ? selectionBar.height + 8 : 0
            }

            SelectionBar {
                id: selectionBar
                objectName: "screenshotsSelection"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                count: panel.selectedCount
                noun: "screenshot"
                busy: panel.counting
                deleteEnabled: panel.bulkDeletionAllowed
                onCleared: panel.clearSelection()
                onDeleteRequested: panel.deleteSelected()
            }
        }

        PageNavigator {
            objectName: "screenshotsPagesBottom"
            Layout.fillWidth: true
            visible: !panel.loadFailed && panel.loaded && !panel.loading
                     && ListPage.navigatorShown(panel.totalCount, panel.pageSize)
            page: panel.page
            pageSize: panel.pageSize
            total: panel.totalCount
            noun: "screenshots"
            busy: panel.loading
            position: "bottom"
            onPageChosen: p => panel.page = p
        }
    }

    ScreenshotViewer {
        id: viewer
        panel: panel
    }

    MediaPanelDialog {
        panel: panel
    }
}

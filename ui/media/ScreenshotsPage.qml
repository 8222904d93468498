import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Live
import VeltraTeam.Media

// The Screenshots section: each employee's screenshots by local day, fed by the shell (the
// fleet, the search text, the capability set) and the archive sync.
MediaEmployeePage {
    objectName: "screenshotsPage"
    fleet: LiveState.fleet
    searchText: ConsoleShell.searchText
    title: "Screenshots"
    subtitle: "Screenshots captured by each employee's agent (every second; an unchanged screen is not stored again). Select an employee to view theirs."
    emptyText: "Screenshots appear here once an enrolled machine captures them."
    noneChosenText: "Select an employee to view screenshots."
    Component.onCompleted: ConsoleShell.capabilities.ensureLoaded()

    panel: Component {
        ScreenshotsPanelView {
            canDelete: ConsoleShell.capabilities.loaded
                       && ConsoleShell.capabilities.has("DeleteScreenshots")
            archiveInsideHost: MediaArchiveSync.insideHost
            archiveHasFolder: MediaArchiveSync.hasFolder
            archiveRunning: MediaArchiveSync.running
            archiveFolder: MediaArchiveSync.folder
        }
    }
}

import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Live
import VeltraTeam.Media

// The Recordings section: each employee's screen recordings, fed by the shell (the fleet, the
// search text, the capability set) and the archive sync.
MediaEmployeePage {
    objectName: "recordingsPage"
    fleet: LiveState.fleet
    searchText: ConsoleShell.searchText
    title: "Screen Recordings"
    subtitle: "Session recordings uploaded by each employee's agent (a new 5-minute clip after each one). Select an employee to review theirs."
    emptyText: "Recordings appear here once an enrolled machine uploads them."
    noneChosenText: "Select an employee to view recordings."
    Component.onCompleted: ConsoleShell.capabilities.ensureLoaded()

    panel: Component {
        RecordingsPanelView {
            canDelete: ConsoleShell.capabilities.loaded
                       && ConsoleShell.capabilities.has("DeleteRecordings")
            archiveInsideHost: MediaArchiveSync.insideHost
            archiveHasFolder: MediaArchiveSync.hasFolder
            archiveRunning: MediaArchiveSync.running
            archiveFolder: MediaArchiveSync.folder
        }
    }
}

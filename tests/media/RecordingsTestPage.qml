// The Recordings page as the console makes it, minus the shell's singletons.
import QtQuick
import VeltraTeam.Media
MediaEmployeePage {
    property bool canDelete: true
    title: "Screen Recordings"
    subtitle: "Session recordings uploaded by each employee's agent (a new 5-minute clip after each one). Select an employee to review theirs."
    emptyText: "Recordings appear here once an enrolled machine uploads them."
    noneChosenText: "Select an employee to view recordings."
    showArchivePanel: false
    panel: Component {
        RecordingsPanelView {
            canDelete: true
            archiveInsideHost: true
        }
    }
}

// The Screenshots page as the console makes it, minus the shell's singletons.
import QtQuick
import VeltraTeam.Media
MediaEmployeePage {
    property bool canDelete: true
    title: "Screenshots"
    subtitle: "Screenshots captured by each employee's agent (every second; an unchanged screen is not stored again). Select an employee to view theirs."
    emptyText: "Screenshots appear here once an enrolled machine captures them."
    noneChosenText: "Select an employee to view screenshots."
    showArchivePanel: false
    panel: Component {
        ScreenshotsPanelView {
            canDelete: true
            archiveInsideHost: true
        }
    }
}

import QtQuick
import VeltraTeam.Shell
import VeltraTeam.Design

// The window's content: the console, the employee workspace or the viewer, as the address
// that the window was opened at decides (AppState).
Rectangle {
    id: root
    objectName: "appRoot"
    color: Theme.window

    Loader {
        objectName: "rootLoader"
        anchors.fill: parent
        sourceComponent: root.componentFor(AppState.root, AppState.consoleState, AppState.signIn)
    }
    // The employee workspace is the view that its area installed as the "employeeRoot" part.
    Loader {
        objectName: "employeeRootLoader"
        anchors.fill: parent
        active: AppState.root === AppState.Root.Employee
        source: ConsoleShell.frameParts.employeeRoot ?? "" // qmllint disable type
    }

    // While restoring, the console shows the page background and, unless the restore is
    // quick, that it is restoring.
    function componentFor(which, consoleState, signIn) {
        if (which === AppState.Root.Employee || which === AppState.Root.Viewer)
            return null;
        if (consoleState === AppState.ConsoleState.SignedIn)
            return consoleRoot;
        if (consoleState === AppState.ConsoleState.SignedOut && signIn)
            return signInScreen;
        if (consoleState === AppState.ConsoleState.Restoring)
            return restoringView;
        return null;
    }

    // Back and Forward through the window's history: Alt+Left/Right and the mouse's back and
    // forward buttons, wherever the focus is.
    HistoryKeys {
        window: root.Window.window
        onBack: AppState.goBack()
        onForward: AppState.goForward()
    }

    Component {
        id: restoringView
        Item {
            // Shown only after a moment, so that a quick restore does not flash it.
            LoadingIndicator {
                id: restoring
                objectName: "restoringIndicator"
                anchors.centerIn: parent
                size: 24
                text: "Restoring your session…"
                visible: false
            }
            Timer {
                interval: 400
                running: true
                onTriggered: restoring.visible = true
            }
        }
    }
    Component {
        id: signInScreen
        SignInScreen {
            controller: AppState.signIn
        }
    }
    Component {
        id: consoleRoot
        ConsoleRoot {
        }
    }
}

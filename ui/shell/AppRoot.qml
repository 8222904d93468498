import QtQuick
import VeltraTeam.Design

// The window's content. The console, the employee workspace and the viewer are chosen here.
Rectangle {
    id: root
    objectName: "appRoot"
    color: Theme.window
}

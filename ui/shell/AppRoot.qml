import QtQuick

// The window's content. The console, the employee workspace and the viewer are chosen here.
Rectangle {
    id: root
    objectName: "appRoot"
    color: "#f5f7fb"
}

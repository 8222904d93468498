import QtQuick
import VeltraTeam.Design

// A labelled password input with a button that shows or hides what was typed
// ("Show password" / "Hide password").
TextField {
    id: root

    property bool revealed: false

    echoMode: revealed ? TextInput.Normal : TextInput.Password
    trailingSpace: toggle.width
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

    IconButton {
        id: toggle
        objectName: "passwordToggle"
        parent: root.input
        anchors.right: parent.right
        anchors.rightMargin: 3
        anchors.verticalCenter: parent.verticalCenter
        iconName: root.revealed ? "visibility_off" : "visibility"
        label: root.revealed ? "Hide password" : "Show password"
        iconSize: 18
        onClicked: root.revealed = !root.revealed
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Workspace

// The workspace's search palette: an input over a list of pages and actions. Arrow keys move
// the highlight (stopping at the ends), Enter takes it, Escape or a click elsewhere closes the
// list. Taking an entry closes the list, empties the input, leaves it and navigates.
Item {
    id: root

    required property WorkspaceController controller
    readonly property bool apple: Qt.platform.os === "osx" || Qt.platform.os === "ios"
    readonly property var matches: controller.paletteMatches(field.text)
    property int highlight: 0
    readonly property alias listOpen: popup.visible

    // Ctrl+K / Cmd+K: focus the input and open the list.
    function activate() {
        field.forceActiveFocus();
        popup.open();
    }

    function take(index) {
        const entry = matches[index];
        if (!entry)
            return;
        popup.close();
        field.text = "";
        field.focus = false;
        root.controller.navigate(entry.page, entry.focus);
    }

    implicitWidth: 360
    implicitHeight: field.implicitHeight

    SearchField {
        id: field
        objectName: "ws-search"
        anchors.fill: parent
        rightPadding: keyHint.width + 20
        accessibleName: "Search pages and actions"
        placeholderText: "Search anything..."
        onTextEdited: {
            root.highlight = 0;
            popup.open();
        }
        onActiveFocusChanged: if (activeFocus)
            popup.open()
        Keys.onDownPressed: {
            popup.open();
            root.highlight = Math.min(root.highlight + 1, root.matches.length - 1);
        }
        Keys.onUpPressed: root.highlight = Math.max(root.highlight - 1, 0)
        Keys.onEscapePressed: event => {
            if (popup.visible) {
                popup.close();
                event.accepted = true;
            } else {
                event.accepted = false;
            }
        }
        onAccepted: root.take(root.highlight)

        Rectangle {
            id: keyHint
            objectName: "ws-search-key"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length === 0
            width: keyLabel.implicitWidth + 12
            height: 22
            radius: 6
            color: Theme.hover
            border.color: Theme.border
            Label {
                id: keyLabel
                anchors.centerIn: parent
                text: root.apple ? "⌘K" : "Ctrl K"
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
            }
        }
    }

    T.Popup {
        id: popup
        y: field.height + 6
        width: Math.max(root.width, 320)
        padding: 6
        focus: false
        closePolicy: T.Popup.CloseOnPressOutsideParent
        implicitHeight: listColumn.implicitHeight + 12

        background: Rectangle {
            radius: 12
            color: Theme.panel
            border.color: Theme.border
            ElevationShadow {
                baseRadius: 12
                depth: 10
            }
        }

        contentItem: Column {
            id: listColumn
            objectName: "ws-palette"
            spacing: 2
            Accessible.role: Accessible.List
            Accessible.name: "Search results"

            Repeater {
                model: root.matches
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool highlighted: root.highlight === index
                    objectName: "ws-palette-entry"
                    width: listColumn.width
                    height: 40
                    radius: 8
                    color: highlighted ? Theme.primary.soft : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.label
                    Accessible.selected: highlighted

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 12
                        Label {
                            objectName: "ws-palette-label"
                            Layout.fillWidth: true
                            text: row.modelData.label
                            color: row.highlighted ? Theme.primary.text : Theme.text
                            font.weight: Font.Medium
                        }
                        Label {
                            text: row.modelData.hint
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeSmall
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: root.highlight = row.index
                        onClicked: root.take(row.index)
                    }
                }
            }
            Label {
                objectName: "ws-palette-empty"
                visible: root.matches.length === 0
                width: listColumn.width
                topPadding: 10
                bottomPadding: 10
                leftPadding: 12
                rightPadding: 12
                text: root.controller.noMatchText(field.text)
                color: Theme.textMuted
                wrapMode: Text.WordWrap
            }
        }
    }
}

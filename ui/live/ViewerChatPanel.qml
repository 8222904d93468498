import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// The chat with the employee: a button while closed (with the count of unread replies), the
// conversation and the message field while open.
Item {
    id: root

    required property ViewerController controller
    readonly property bool open: controller.chat.open

    implicitWidth: open ? 340 : closedButton.implicitWidth
    implicitHeight: open ? 420 : closedButton.implicitHeight

    Button {
        id: closedButton
        objectName: "viewerChatOpen"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !root.open
        iconName: "chat"
        text: "Chat"
        Accessible.name: root.controller.chat.buttonLabel
        onClicked: root.controller.chat.open = true

        Rectangle {
            objectName: "viewerChatUnread"
            visible: root.controller.chat.unreadCount > 0
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: -6
            anchors.topMargin: -6
            width: Math.max(18, unread.implicitWidth + 8)
            height: 18
            radius: 9
            color: Theme.danger.solid

            Text {
                id: unread
                anchors.centerIn: parent
                text: root.controller.chat.unreadCount
                color: Theme.danger.onSolid
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }

        Tooltip {
            text: root.controller.chat.buttonLabel
            visible: closedButton.hovered
        }
    }

    Rectangle {
        id: panel
        objectName: "viewerChatPanel"
        anchors.fill: parent
        visible: root.open
        radius: Theme.radiusLg
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.spacingMd
            spacing: Theme.spacingSm

            RowLayout {
                Layout.fillWidth: true

                Label {
                    Layout.fillWidth: true
                    text: "Chat with employee"
                    font.weight: Font.DemiBold
                }
                IconButton {
                    objectName: "viewerChatClose"
                    iconName: "close"
                    label: "Close chat"
                    onClicked: root.controller.chat.open = false
                }
            }

            ListView {
                id: messages
                objectName: "viewerChatMessages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 6
                model: root.controller.chat.messages
                onCountChanged: Qt.callLater(positionViewAtEnd) // qmllint disable type
                T.ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: bubbleRow
                    required property string from
                    required property string text
                    readonly property bool mine: from === "operator"
                    width: messages.width
                    height: bubble.height

                    Rectangle {
                        id: bubble
                        anchors.right: bubbleRow.mine ? parent.right : undefined
                        anchors.left: bubbleRow.mine ? undefined : parent.left
                        width: Math.min(messages.width * 0.8, messageText.implicitWidth + 20)
                        height: messageText.implicitHeight + 12
                        radius: Theme.radiusMd
                        color: bubbleRow.mine ? Theme.primary.solid : Theme.sunken
                        border.width: bubbleRow.mine ? 0 : 1
                        border.color: Theme.border

                        Label {
                            id: messageText
                            objectName: "viewerChatMessage"
                            anchors.fill: parent
                            anchors.margins: 6
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            text: bubbleRow.text
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: bubbleRow.mine ? Theme.primary.onSolid : Theme.text
                        }
                    }
                }

                Label {
                    objectName: "viewerChatEmpty"
                    anchors.centerIn: parent
                    width: parent.width - 16
                    visible: messages.count === 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                    text: "No messages yet. The employee sees a chat window on their machine — "
                          + "anything you send appears there, and their replies show up here."
                }
            }

            Label {
                objectName: "viewerChatError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.controller.chat.error
                wrapMode: Text.Wrap
                color: Theme.danger.text
                font.pixelSize: Theme.fontSizeSmall
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSm

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    radius: Theme.radiusMd
                    color: field.enabled ? Theme.raised : Theme.sunken
                    border.width: 1
                    border.color: field.activeFocus ? Theme.focusRing : Theme.borderStrong

                    T.TextArea {
                        id: field
                        objectName: "viewerChatField"
                        anchors.fill: parent
                        padding: 8
                        wrapMode: TextEdit.Wrap
                        enabled: root.controller.session.connected
                        placeholderText: enabled ? "Type a message…" : "Waiting for the stream…"
                        placeholderTextColor: Theme.textSubtle
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBody
                        selectByMouse: true
                        text: root.controller.chat.draft
                        Accessible.name: "Message to employee"
                        onTextChanged: root.controller.chat.draft = text
                        // Enter sends; Shift+Enter starts a new line.
                        Keys.onPressed: event => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)) {
                                event.accepted = true
                                root.controller.chat.send()
                            }
                        }
                    }
                }

                IconButton {
                    objectName: "viewerChatSend"
                    iconName: "send"
                    label: "Send message"
                    tone: "primary"
                    enabled: root.controller.chat.canSend
                    onClicked: root.controller.chat.send()
                }
            }
        }
    }

    // Scrolled to the newest message whenever the panel opens.
    onOpenChanged: if (open) Qt.callLater(messages.positionViewAtEnd) // qmllint disable type
}

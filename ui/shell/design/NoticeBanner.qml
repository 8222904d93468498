import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// A notice over a list or a page: an icon by tone, an optional title, the text, an optional
// action button and "Dismiss". Hidden while it has no text.
//
// tone: "success", "error", "info" or "warning".
// autoDismiss: success and info notices dismiss themselves after 6 seconds; errors and
//              warnings stay until dismissed. Banners that must stay set it to false.
//
//     NoticeBanner {
//         tone: panel.notice.tone; text: panel.notice.text
//         onDismissed: panel.clearNotice()
//     }
Rectangle {
    id: root

    property string tone: "info"
    property string title
    property string text
    property string actionText
    property bool actionBusy: false
    property bool dismissible: true
    property bool autoDismiss: tone === "success" || tone === "info"
    property int autoDismissMs: 6000

    readonly property ToneColors _tone: Theme.tone(tone)
    readonly property bool _alert: tone === "error" || tone === "danger"

    signal actionTriggered()
    // "Dismiss" was pressed or the notice timed out; the owner clears it.
    signal dismissed()

    visible: text.length > 0 || title.length > 0
    implicitWidth: 480
    implicitHeight: row.implicitHeight + 20
    radius: Theme.radiusMd
    color: _tone.soft
    border.width: 1
    border.color: _tone.border

    Accessible.role: _alert ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: title.length > 0 ? title + ". " + text : text

    Timer {
        id: autoTimer
        interval: root.autoDismissMs
        running: root.visible && root.autoDismiss && root.autoDismissMs > 0
        onTriggered: root.dismissed()
    }
    // A new notice gets its full time.
    onTextChanged: {
        if (autoTimer.running)
            autoTimer.restart()
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 8
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            name: root.tone === "success" ? "check_circle"
                : root._alert ? "error"
                : root.tone === "warning" ? "warning" : "info"
            size: 20
            color: root._tone.text
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 2

            Label {
                Layout.fillWidth: true
                visible: root.title.length > 0
                text: root.title
                color: root._tone.text
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "noticeText"
                Layout.fillWidth: true
                visible: root.text.length > 0
                text: root.text
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.dark ? Theme.text : root._tone.text
            }
        }

        Button {
            Layout.alignment: Qt.AlignTop
            visible: root.actionText.length > 0
            compact: true
            tone: "quiet"
            text: root.actionText
            busy: root.actionBusy
            onClicked: root.actionTriggered()
        }

        IconButton {
            objectName: "dismissNotice"
            Layout.alignment: Qt.AlignTop
            visible: root.dismissible
            iconName: "close"
            iconSize: 16
            label: "Dismiss"
            onClicked: root.dismissed()
        }
    }
}

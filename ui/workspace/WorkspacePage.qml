import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// One workspace page's content. The panels of each page arrive with their own views; until
// then the page says what it will hold. Elements a navigation may focus (`ws-composer`,
// `ws-current-password`, `ws-name`) are found by their objectName under the page area.
ColumnLayout {
    id: root

    property string pageId
    readonly property var descriptions: ({
            "overview": "Your profile, your productivity, your break and a small work calendar will be shown here.",
            "activity": "Your productivity in detail and your work calendar will be shown here.",
            "messages": "Your conversation with your administrators will be shown here.",
            "schedule": "Your work calendar and your breaks will be shown here.",
            "consent": "Your consent choices for audio, microphone and remote control will be shown here.",
            "profile": "Your profile, your photo and your password will be managed here."
        })

    spacing: 12

    Rectangle {
        objectName: "ws-page-card"
        Layout.fillWidth: true
        implicitHeight: description.implicitHeight + 48
        radius: 16
        color: Theme.panel
        border.color: Theme.border

        Label {
            id: description
            objectName: "ws-page-description"
            x: 24
            y: 24
            width: parent.width - 48
            text: root.descriptions[root.pageId] ?? ""
            color: Theme.textMuted
            wrapMode: Text.WordWrap
        }
    }
}

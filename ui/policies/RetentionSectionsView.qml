import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies
import VeltraTeam.Shell

// The storage and retention sections over the service's retention overview: the view-only
// line without the “Manage data retention” permission, one section per kind (or one kind),
// and the stored files queued for removal under them. `saved()` after a policy was stored.
ColumnLayout {
    id: root

    // The signed-in administrator's capability set.
    property CapabilitySet capabilities
    // "recordings" or "screenshots" for one kind; empty for both.
    property string onlyKind
    readonly property alias controller: retention

    signal saved()

    objectName: "retentionSections"
    spacing: 12

    RetentionController {
        id: retention
        capabilities: root.capabilities
        onlyKind: root.onlyKind
        onSaved: root.saved()
    }
    Component.onCompleted: retention.reload()

    Label {
        objectName: "retentionViewOnly"
        Layout.fillWidth: true
        visible: !retention.canManage && root.capabilities !== null && root.capabilities.loaded
        text: retention.viewOnlyText
        color: Theme.warning.text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    LoadingIndicator {
        objectName: "retentionLoading"
        visible: retention.loading && !retention.loaded
        text: "Loading…"
    }

    Label {
        objectName: "retentionLoadError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: retention.loadError
        color: Theme.danger.text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    Repeater {
        model: retention.loaded ? retention.kinds : []

        delegate: RetentionSectionView {
            required property string modelData

            Layout.fillWidth: true
            section: modelData === "recordings" ? retention.recordings : retention.screenshots
            canManage: retention.canManage
        }
    }

    Label {
        objectName: "retentionPending"
        Layout.fillWidth: true
        visible: text.length > 0
        text: retention.pendingText
        color: retention.pendingFailing ? Theme.warning.text : Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }
}

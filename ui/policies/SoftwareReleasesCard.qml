import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// The "Software Releases" card: the published agent releases with their channels and, for
// Super Administrators, "Publish Release" with its form.
SectionCard {
    id: root

    // The signed-in role's key.
    property string role
    readonly property alias controller: releases
    readonly property bool _canPublish: role === "SuperAdministrator"

    objectName: "softwareReleasesCard"
    title: "Software Releases"
    subtitle: "Spec 13/18 · Staged update channels"
    iconName: "system_update"

    actions: [
        Button {
            objectName: "publishToggle"
            visible: root._canPublish
            tone: releases.formOpen ? "quiet" : "primary"
            iconName: "publish"
            text: "Publish Release"
            onClicked: releases.formOpen = !releases.formOpen
        }
    ]

    ReleasesController {
        id: releases
    }
    Component.onCompleted: releases.reload()

    ColumnLayout {
        objectName: "releaseForm"
        Layout.fillWidth: true
        visible: root._canPublish && releases.formOpen
        spacing: 12

        GridLayout {
            Layout.fillWidth: true
            columns: width >= 560 ? 2 : 1
            columnSpacing: 16
            rowSpacing: 12

            TextField {
                objectName: "releaseVersion"
                Layout.fillWidth: true
                label: "VERSION"
                placeholderText: "1.0.0"
                text: releases.version
                onTextEdited: releases.version = text
            }
            SelectField {
                objectName: "releaseChannel"
                Layout.fillWidth: true
                label: "CHANNEL"
                model: releases.channels
                currentIndex: Math.max(0, releases.channels.indexOf(releases.channel)) // qmllint disable type
                onActivated: releases.channel = currentText
            }
            TextField {
                objectName: "releaseHash"
                Layout.fillWidth: true
                Layout.columnSpan: parent.columns
                label: "HASH (SHA-256 of installer — 64 hex chars, no prefix)"
                placeholderText: releases.hashPlaceholder
                text: releases.hash
                onTextEdited: releases.hash = text
            }
            TextField {
                objectName: "releaseSignature"
                Layout.fillWidth: true
                Layout.columnSpan: parent.columns
                label: "SIGNATURE"
                placeholderText: "Code-signing signature"
                text: releases.signature
                onTextEdited: releases.signature = text
            }
            TextField {
                objectName: "releaseUrl"
                Layout.fillWidth: true
                Layout.columnSpan: parent.columns
                label: "DOWNLOAD URL"
                placeholderText: "https://downloads.example.com/veltrateam-agent-1.0.0.msi"
                text: releases.downloadUrl
                onTextEdited: releases.downloadUrl = text
            }
            TextField {
                objectName: "releaseMinimum"
                Layout.fillWidth: true
                label: "MINIMUM SUPPORTED VERSION (optional)"
                placeholderText: "0.9.0"
                text: releases.minimumSupportedVersion
                onTextEdited: releases.minimumSupportedVersion = text
            }
            TextField {
                objectName: "releaseSize"
                Layout.fillWidth: true
                label: "SIZE (BYTES, optional)"
                placeholderText: "52428800"
                inputMethodHints: Qt.ImhDigitsOnly
                text: releases.sizeBytes
                onTextEdited: releases.sizeBytes = text
            }
        }

        ErrorBox {
            objectName: "releaseError"
            Layout.fillWidth: true
            text: releases.formError
        }

        Button {
            objectName: "releasePublish"
            tone: "primary"
            text: "Publish"
            busy: releases.publishing
            busyText: "Publishing…"
            onClicked: releases.publish()
        }
    }

    ErrorBox {
        objectName: "releasesLoadError"
        Layout.fillWidth: true
        text: releases.loadError
    }

    Label {
        objectName: "releasesStatus"
        Layout.fillWidth: true
        visible: text.length > 0
        text: !releases.loaded ? (releases.loadError.length > 0 ? "" : "Loading…")
                               : (releases.releases.length === 0 ? "No releases published yet." : "")
        color: Theme.textMuted
    }

    Repeater {
        model: releases.releases

        delegate: Rectangle {
            id: row

            required property var modelData
            required property int index

            objectName: "releaseRow"
            Layout.fillWidth: true
            implicitHeight: 52
            color: "transparent"
            border.width: 0

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Theme.border
                visible: row.index > 0
            }

            RowLayout {
                anchors.fill: parent
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "releaseVersionText"
                        text: row.modelData.versionText
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "releasePublished"
                        Layout.fillWidth: true
                        text: row.modelData.publishedText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeSmall
                    }
                }
                StatusBadge {
                    objectName: "releaseChannelPill"
                    tone: row.modelData.tone
                    text: row.modelData.channel
                }
            }
        }
    }
}

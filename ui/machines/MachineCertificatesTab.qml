import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Machines

// The drawer's device certificates: the list (read each time the tab opens), "Issue New",
// revoke, and the issued certificate shown once with "Download PFX" and "Copy Password".
DrawerSection {
    id: root

    required property MachineDetailController controller

    title: "DEVICE CERTIFICATES"
    actions: [
        Button {
            objectName: "issueButton"
            compact: true
            tone: "primary"
            iconName: "add"
            text: "Issue New"
            busy: root.controller.issuing
            busyText: "Issuing…"
            onClicked: root.controller.issueCertificate()
        }
    ]

    SaveAsDialog {
        id: saveDialog
        title: "Download PFX"
        suggestedName: root.controller.pfxFileName
        nameFilters: ["PKCS#12 (*.pfx)"]
        onChosen: file => root.controller.savePfx(file)
    }

    Rectangle {
        objectName: "issuedBlock"
        Layout.fillWidth: true
        visible: root.controller.hasIssued
        implicitHeight: issuedColumn.implicitHeight + 24
        radius: Theme.radiusMd
        color: Theme.success.soft
        border.width: 1
        border.color: Theme.success.border
        ColumnLayout {
            id: issuedColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            Label {
                text: "Certificate issued — shown once"
                color: Theme.success.text
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: "Download the PFX now and provision it onto the agent. The export password is shown only here — neither value can be retrieved again after you close this."
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "downloadPfxButton"
                    compact: true
                    tone: "primary"
                    iconName: "download"
                    text: "Download PFX"
                    onClicked: saveDialog.open()
                }
                Button {
                    objectName: "copyPfxPasswordButton"
                    compact: true
                    iconName: "content_copy"
                    text: "Copy Password"
                    onClicked: root.controller.copyPfxPassword()
                }
            }
            Label {
                objectName: "pfxSaveNotice"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.controller.pfxSaveError.length > 0 ? root.controller.pfxSaveError : root.controller.pfxSaveNotice
                color: root.controller.pfxSaveError.length > 0 ? Theme.danger.text : Theme.textMuted
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
            }
        }
    }

    ErrorBox {
        objectName: "certificatesError"
        text: root.controller.certificatesError
    }

    LoadingIndicator {
        objectName: "certificatesLoading"
        visible: root.controller.certificatesLoading && root.controller.certificates.length === 0
        text: "Loading…"
    }

    Label {
        objectName: "certificatesEmpty"
        visible: !root.controller.certificatesLoading && root.controller.certificatesError.length === 0
                 && root.controller.certificates.length === 0
        text: "No certificates issued yet"
        color: Theme.textMuted
    }

    Repeater {
        model: root.controller.certificates
        delegate: Rectangle {
            id: certificate
            required property var modelData
            objectName: "certificateItem"
            Layout.fillWidth: true
            implicitHeight: certificateRow.implicitHeight + 20
            radius: Theme.radiusMd
            color: Theme.sunken
            border.width: 1
            border.color: Theme.border

            RowLayout {
                id: certificateRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        spacing: 8
                        Label {
                            objectName: "certificateThumbprint"
                            text: certificate.modelData.thumbprint
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.fontSizeSmall
                        }
                        StatusBadge {
                            objectName: "certificateBadge"
                            compact: true
                            tone: certificate.modelData.tone
                            text: certificate.modelData.badge
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: certificate.modelData.dates
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeCaption
                    }
                }
                Button {
                    objectName: "revokeButton"
                    visible: certificate.modelData.canRevoke
                    compact: true
                    tone: "dangerOutline"
                    text: "Revoke"
                    onClicked: root.controller.revokeCertificate(certificate.modelData.id)
                }
            }
        }
    }
}

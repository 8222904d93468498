import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies
import VeltraTeam.Shell

// One administrator's data permissions: the presets (not for Super Administrators) and the
// switches of the two groups. Every change is saved at once; the signed-in administrator's
// capability set is dropped after it.
ColumnLayout {
    id: root

    property string administratorId
    property bool isSuperAdministrator: false
    property CapabilitySet signedInCapabilities: ConsoleShell.capabilities
    readonly property alias controller: permissions

    objectName: "dataPermissionsPanel"
    spacing: 14

    DataPermissionsController {
        id: permissions
        administratorId: root.administratorId
        isSuperAdministrator: root.isSuperAdministrator
        signedInCapabilities: root.signedInCapabilities
    }

    ErrorBox {
        objectName: "permissionsError"
        Layout.fillWidth: true
        text: permissions.errorText
    }

    ColumnLayout {
        objectName: "permissionPresets"
        Layout.fillWidth: true
        visible: !root.isSuperAdministrator
        spacing: 8

        Label {
            text: "PRESETS"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeCaption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.4
        }
        Label {
            Layout.fillWidth: true
            text: "A one-click starting point that replaces the switches below; adjust anything afterwards."
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeSmall
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: permissions.presets

                delegate: Button {
                    id: presetButton

                    required property var modelData
                    required property int index

                    objectName: "preset:" + modelData.label
                    text: modelData.label
                    tone: modelData.highlighted ? "primary" : "quiet"
                    filled: modelData.highlighted
                    busy: permissions.applyingPreset === index
                    enabled: !permissions.loading && permissions.applyingPreset < 0
                             && permissions.savingKey.length === 0
                    onClicked: permissions.applyPreset(index)

                    Tooltip {
                        visible: presetButton.hovered
                        text: presetButton.modelData.tooltip
                    }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: "Super Admin = the role itself (every capability)"
            color: Theme.textSubtle
            font.pixelSize: Theme.fontSizeSmall
            font.italic: true
        }
    }

    Repeater {
        model: permissions.groups

        delegate: ColumnLayout {
            id: group

            required property var modelData

            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "permissionGroupTitle"
                text: group.modelData.title
                color: Theme.tone(group.modelData.tone).text
                font.pixelSize: Theme.fontSizeCaption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.4
                Accessible.role: Accessible.Heading
            }
            Label {
                objectName: "permissionGroupLine"
                Layout.fillWidth: true
                text: group.modelData.line
                color: Theme.textSubtle
                font.pixelSize: Theme.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }

            Repeater {
                model: group.modelData.switches

                delegate: RowLayout {
                    id: permission

                    required property var modelData

                    objectName: "permission:" + modelData.key
                    Layout.fillWidth: true
                    spacing: 12

                    PermissionSwitch {
                        objectName: "permissionSwitch"
                        Layout.alignment: Qt.AlignTop
                        tone: group.modelData.tone
                        accessibleName: permission.modelData.label
                        checked: {
                            permissions.capabilities // re-read after every change
                            return permissions.isOn(permission.modelData.key)
                        }
                        enabled: !root.isSuperAdministrator && !permissions.loading
                                 && permissions.savingKey.length === 0
                                 && permissions.applyingPreset < 0
                        onClicked: permissions.setPermission(permission.modelData.key, !checked)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            Label {
                                text: permission.modelData.label
                                font.weight: Font.Medium
                            }
                            LoadingIndicator {
                                objectName: "permissionSaving"
                                size: 14
                                visible: permissions.savingKey === permission.modelData.key
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: permission.modelData.hint
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeSmall
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                        }
                    }
                }
            }
        }
    }
}

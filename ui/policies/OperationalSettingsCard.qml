import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// The "Operational Settings" card: "Applies to" (the fleet or one workstation), the settings
// by group in columns at least 240 pixels wide, the workstation banner and, for Super
// Administrators, the save of the changed fields.
SectionCard {
    id: root

    // The signed-in role's key.
    property string role
    readonly property alias controller: settings

    objectName: "operationalSettingsCard"
    title: "Operational Settings"
    subtitle: "Capture schedule, streaming, employee-facing behaviour and agent updates."
    iconName: "tune"

    OperationalSettingsController {
        id: settings
        role: root.role
    }
    Component.onCompleted: settings.start()

    SelectField {
        objectName: "appliesTo"
        Layout.preferredWidth: Math.min(420, root.width - 2 * root.padding)
        label: "Applies to"
        model: settings.appliesTo
        textRole: "text"
        valueRole: "value"
        enabledRole: "enabled"
        currentIndex: settings.appliesToIndex
        onActivated: settings.vmId = currentValue
    }

    NoticeBanner {
        objectName: "settingsBanner"
        Layout.fillWidth: true
        tone: "info"
        dismissible: false
        autoDismiss: false
        text: settings.banner
    }

    LoadingIndicator {
        objectName: "settingsLoading"
        visible: settings.loading && settings.loadError.length === 0
        text: "Loading settings…"
    }

    Label {
        objectName: "settingsLoadError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: settings.loadError
        color: Theme.danger.text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    Repeater {
        model: settings.groups

        delegate: ColumnLayout {
            id: group

            required property var modelData

            Layout.fillWidth: true
            spacing: 10

            Label {
                objectName: "settingsGroupTitle"
                text: group.modelData.title
                font.pixelSize: Theme.fontSizeBody
                font.weight: Font.DemiBold
                font.capitalization: Font.AllUppercase
                Accessible.role: Accessible.Heading
            }

            // As many columns of at least 240 pixels as the card's width holds.
            Flow {
                id: grid

                readonly property int columns: Math.max(1, Math.floor((width + spacing)
                                                                      / (240 + spacing)))
                readonly property real columnWidth: Math.floor((width - (columns - 1) * spacing) / columns)

                Layout.fillWidth: true
                spacing: 20

                Repeater {
                    model: group.modelData.entries

                    delegate: SettingField {
                        required property var modelData

                        width: grid.columnWidth
                        entry: modelData
                        controller: settings
                    }
                }
            }
        }
    }

    ErrorBox {
        objectName: "settingsSaveError"
        Layout.fillWidth: true
        text: settings.saveError
    }

    RowLayout {
        Layout.fillWidth: true
        visible: settings.canChange && settings.loaded
        spacing: 12

        Button {
            objectName: "settingsSave"
            tone: "primary"
            iconName: settings.savedMark && !settings.saving ? "check" : ""
            text: settings.saveText
            busy: settings.saving
            busyText: "Saving…"
            enabled: settings.canSave
            onClicked: settings.save()
        }
        Label {
            objectName: "settingsSaveHint"
            Layout.fillWidth: true
            visible: text.length > 0
            text: settings.saveHint
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }

    Label {
        objectName: "settingsReadOnly"
        Layout.fillWidth: true
        visible: !settings.canChange
        text: "Only Super Administrators can change these settings."
        color: Theme.textMuted
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }
}

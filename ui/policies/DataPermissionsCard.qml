import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies
import VeltraTeam.Shell

// "Data Permissions": choose an administrator and edit their data permissions.
SectionCard {
    id: root

    property CapabilitySet signedInCapabilities: ConsoleShell.capabilities
    readonly property alias administrators: admins
    readonly property var _chosen: picker.currentIndex >= 0 && picker.currentIndex < admins.choices.length
                                   ? admins.choices[picker.currentIndex] : null

    objectName: "dataPermissionsCard"
    title: "Data Permissions"
    subtitle: "Deleting evidence, retention, the GitHub Guard and VeltraDNS, granted per administrator."
    iconName: "admin_panel_settings"

    AdministratorChoices {
        id: admins
    }

    SelectField {
        id: picker
        objectName: "permissionsAdministrator"
        Layout.preferredWidth: Math.min(420, root.width - 2 * root.padding)
        label: "Administrator"
        model: admins.choices
        textRole: "text"
        valueRole: "value"
        currentIndex: admins.choices.length > 0 ? 0 : -1
    }

    Label {
        objectName: "administratorsError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: admins.errorText
        color: Theme.danger.text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }

    DataPermissionsPanel {
        Layout.fillWidth: true
        visible: root._chosen !== null
        administratorId: root._chosen ? root._chosen.value : ""
        isSuperAdministrator: root._chosen ? root._chosen.superAdministrator : false
        signedInCapabilities: root.signedInCapabilities
    }
}

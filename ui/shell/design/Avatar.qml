import QtQuick
import VeltraTeam.Design

// A round picture of a person: their picture when `source` holds one that can be read (a
// data address, a local or provider image), else their initials on a gradient chosen by the
// initials.
//
//     Avatar { name: admin.displayName; source: admin.avatarUrl ?? ""; size: 34 }
Item {
    id: root

    property string name
    // Defaults to the initials of `name`; lists that already have initials may set them.
    property string initials: Design.initials(name)
    property url source
    property int size: 32
    readonly property bool showsPicture: picture.status === RoundImage.Ready

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: name.length > 0 ? name : initials

    Rectangle {
        objectName: "avatarInitials"
        anchors.fill: parent
        radius: width / 2
        visible: !root.showsPicture
        gradient: Gradient {
            GradientStop { position: 0; color: Design.avatarGradientFrom(root.initials) }
            GradientStop { position: 1; color: Design.avatarGradientTo(root.initials) }
        }

        Text {
            anchors.centerIn: parent
            text: root.initials
            color: "#ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: Math.max(9, Math.round(root.size * 0.38))
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
    }

    RoundImage {
        id: picture
        anchors.fill: parent
        source: root.source
        visible: root.showsPicture
    }
}

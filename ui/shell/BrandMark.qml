import QtQuick
import VeltraTeam.Design

// The product's logo: a rounded square in the brand's blue with the letter V. Its accessible
// name is the product name, so a sidebar that shows the logo alone still names the product.
Rectangle {
    id: root

    property int size: 38

    implicitWidth: size
    implicitHeight: size
    radius: Math.round(size * 0.29)
    gradient: Gradient {
        GradientStop {
            position: 0
            color: Theme.primary.solid
        }
        GradientStop {
            position: 1
            color: Theme.tone("blue").solidPressed
        }
    }

    Accessible.role: Accessible.Graphic
    Accessible.name: "VeltraTeam"

    Label {
        anchors.centerIn: parent
        text: "V"
        color: Theme.primary.onSolid
        font.pixelSize: Math.round(root.size * 0.53)
        font.weight: Font.Bold
    }
}

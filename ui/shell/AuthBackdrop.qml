import QtQuick
import VeltraTeam.Design

// The decorative background of the authentication screens (the administrators' sign-in and
// the employee portal's screens): soft gradient and two faint discs. It takes no input.
Rectangle {
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0.0
            color: Theme.primary.soft
        }
        GradientStop {
            position: 0.55
            color: Theme.window
        }
        GradientStop {
            position: 1.0
            color: Theme.tone("blue").soft
        }
    }
    Rectangle {
        x: parent.width * 0.30
        y: -parent.height * 0.25
        width: parent.height * 0.9
        height: width
        radius: width / 2
        color: Theme.primary.solid
        opacity: Theme.dark ? 0.10 : 0.08
    }
    Rectangle {
        x: -width * 0.35
        y: parent.height * 0.62
        width: parent.height * 0.6
        height: width
        radius: width / 2
        color: Theme.tone("blue").solid
        opacity: Theme.dark ? 0.10 : 0.08
    }
}

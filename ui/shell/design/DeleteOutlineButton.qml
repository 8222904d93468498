import QtQuick
import VeltraTeam.Design

// A red outlined button with a bin icon and a label ("Delete all for employee").
Button {
    tone: "dangerOutline"
    iconName: "delete"
}

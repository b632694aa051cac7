import QtQuick
import Brisolo

// Shows which control the keyboard is on.
Rectangle {
    property real cornerRadius: 6
    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Colors.alpha(Colors.accent, 0.7)
    visible: parent.activeFocus
}

import QtQuick
import Brisolo

// The box of a checkbox.
Rectangle {
    property bool checked
    width: 14
    height: 14
    radius: 3
    color: checked ? Colors.accent : Colors.alpha(Colors.primary, 0.04)
    border.width: checked ? 0 : 1
    border.color: Colors.alpha(Colors.primary, 0.35)
    Symbol {
        anchors.centerIn: parent
        visible: parent.checked
        name: "checkmark"
        tint: Colors.accentText
        size: 10
    }
}

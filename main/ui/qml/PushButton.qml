import QtQuick
import Brisolo

// A push button in the desktop's colours; `prominent` fills it with the accent.
Item {
    id: button
    property string text
    property bool prominent: false
    property bool small: false
    signal clicked()

    implicitWidth: label.implicitWidth + (small ? 20 : 36)
    implicitHeight: small ? 22 : 30
    activeFocusOnTab: enabled
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onSpacePressed: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: button.prominent ? Colors.accent
             : mouse.pressed ? Colors.alpha(Colors.primary, 0.14) : Colors.alpha(Colors.primary, 0.07)
        border.width: button.prominent ? 0 : 1
        border.color: Colors.alpha(Colors.primary, 0.16)
    }
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Colors.alpha(Colors.primary, 0.15)
        visible: button.prominent && mouse.pressed
    }
    FocusFrame {}
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        font.pixelSize: button.small ? 11 : 13
        font.weight: button.prominent ? Font.DemiBold : Font.Normal
        color: button.prominent ? Colors.accentText : Colors.primary
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: button.clicked()
    }
}

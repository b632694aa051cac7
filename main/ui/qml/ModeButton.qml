import QtQuick
import Brisolo

// A large card that starts one of the two modes.
Item {
    id: button
    required property string title
    required property string subtitle
    required property string symbol
    required property color tint
    readonly property bool hover: mouse.containsMouse
    signal clicked()

    implicitHeight: content.implicitHeight + 28
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: clicked()
    Keys.onSpacePressed: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: button.hover ? Colors.alpha(button.tint, 0.14) : Colors.alpha(Colors.primary, 0.05)
        border.width: 1
        border.color: Colors.alpha(button.tint, button.hover ? 0.45 : 0.18)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    FocusFrame { cornerRadius: 14 }

    Column {
        id: content
        y: 14
        width: parent.width
        spacing: 6
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: button.symbol
            tint: button.tint
            size: 22
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: button.title
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Colors.primary
        }
        Item {
            width: parent.width
            height: 26
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: button.subtitle
                font.pixelSize: 10
                color: Colors.secondary
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}

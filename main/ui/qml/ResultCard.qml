import QtQuick
import Brisolo

// One figure of a finished run.
Item {
    id: card
    required property string value
    required property string caption
    required property color tint
    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: value + " " + caption

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Colors.alpha(card.tint, 0.1)
    }
    Column {
        id: column
        y: 12
        width: parent.width
        spacing: 2
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: card.value
            font.pixelSize: 21
            font.weight: Font.Bold
            color: card.tint
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.caption
            font.pixelSize: 10
            color: Colors.secondary
        }
    }
}

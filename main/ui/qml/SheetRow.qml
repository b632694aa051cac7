import QtQuick
import Brisolo

// One candidate with its checkbox; the whole row is the checkbox's label.
Item {
    id: row
    required property var model
    required property int index
    required property string name
    required property string detail
    required property string badge
    required property string sizeText
    required property bool selected
    required property string icon
    required property string accessibleName

    width: ListView.view ? ListView.view.width : 470
    implicitHeight: 34
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onToggleAction: toggle()
    Accessible.onPressAction: toggle()
    Keys.onSpacePressed: toggle()

    function toggle() {
        row.model.selected = !row.selected
    }

    FocusFrame { anchors.margins: 1; cornerRadius: 4 }

    TickBox {
        id: box
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        checked: row.selected
    }
    Item {
        id: iconBox
        x: box.x + box.width + 6
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        Image {
            id: appIcon
            anchors.fill: parent
            source: row.icon
            sourceSize.width: 36
            sourceSize.height: 36
            cache: false
            visible: status === Image.Ready
        }
        Symbol {
            anchors.centerIn: parent
            visible: !appIcon.visible
            name: "gearshape.2.fill"
            tint: Colors.secondary
            size: 13
        }
    }
    Text {
        id: size
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: row.sizeText
        font.pixelSize: 11
        color: Colors.secondary
    }
    Column {
        anchors.left: iconBox.right
        anchors.leftMargin: 8
        anchors.right: size.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        Item {
            width: parent.width
            height: nameText.implicitHeight
            Text {
                id: nameText
                width: Math.min(implicitWidth, parent.width - (badgeBox.visible ? badgeBox.width + 5 : 0))
                elide: Text.ElideRight
                maximumLineCount: 1
                text: row.name
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Colors.primary
            }
            Rectangle {
                id: badgeBox
                visible: row.badge !== ""
                x: nameText.width + 5
                anchors.verticalCenter: nameText.verticalCenter
                width: badgeText.implicitWidth + 8
                height: badgeText.implicitHeight + 2
                radius: height / 2
                color: Colors.alpha(Colors.orange, 0.25)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: row.badge
                    font.pixelSize: 8
                    font.weight: Font.DemiBold
                    color: Colors.orange
                }
            }
        }
        Text {
            width: parent.width
            elide: Text.ElideMiddle
            maximumLineCount: 1
            text: row.detail
            textFormat: Text.PlainText
            font.pixelSize: 9
            color: Colors.tertiary
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.toggle()
    }
}

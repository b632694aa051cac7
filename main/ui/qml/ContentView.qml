import QtQuick
import Brisolo

// Everything inside the window: the live reading above, the stage's actions below.
Item {
    id: view
    required property Cleaner cleaner
    // Asked to move the window when the background is dragged, and to close it.
    signal dragRequested()
    signal closeRequested()

    readonly property var now: cleaner.now
    readonly property color pressureColor: ViewRules.pressureColor(now)

    Timer {
        objectName: "refreshTimer"
        interval: 2000
        repeat: true
        running: true
        onTriggered: view.cleaner.refresh()
    }

    MouseArea {
        anchors.fill: parent
        onPressed: view.dragRequested()
    }

    Column {
        id: column
        x: 22
        y: 30
        width: parent.width - 44
        height: parent.height - 48
        spacing: 18

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Brisolo"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Colors.secondary
        }

        Item {
            id: gauge
            objectName: "gauge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 168
            height: 168
            Accessible.role: Accessible.Indicator
            Accessible.name: freeText.text + " " + totalText.text
            Accessible.description: caption.text
            Ring {
                objectName: "ring"
                anchors.fill: parent
                fraction: view.now.usedFraction
                tint: view.pressureColor
            }
            Column {
                anchors.centerIn: parent
                width: 168 - 2 * 16
                spacing: 1
                Text {
                    id: freeText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    text: ViewRules.formatBytes(view.now.free, 1)
                    font.pixelSize: 30
                    font.weight: Font.Bold
                    color: Colors.primary
                }
                Text {
                    id: totalText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: "frei von " + ViewRules.formatTotal(view.now.total)
                    font.pixelSize: 11
                    color: Colors.secondary
                }
                Item { width: 1; height: 4 }
                Text {
                    id: caption
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: ViewRules.pressureCaption(view.now.pressure)
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    color: view.pressureColor
                }
            }
        }

        Column {
            x: 4
            width: parent.width - 8
            spacing: 8
            StackedBar {
                objectName: "bar"
                width: parent.width
                snap: view.now
            }
            Legend {
                width: parent.width
                snap: view.now
            }
            Text {
                objectName: "swap"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                visible: view.now.swapUsed !== 0
                text: "Auslagerungsdatei: " + ViewRules.formatBytes(view.now.swapUsed, 1)
                font.pixelSize: 10
                color: Colors.tertiary
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Colors.alpha(Colors.primary, 0.18)
            opacity: 0.5
        }

        Loader {
            id: actions
            objectName: "actions"
            width: parent.width
            height: Math.max(0, column.height - y)
            // Loaded from their files with the model handed in, so that no panel reaches
            // into this file's objects.
            readonly property url panel: {
                switch (view.cleaner.stage) {
                case Cleaner.Running: return "ProgressPanel.qml"
                case Cleaner.Done: return "ResultPanel.qml"
                default: return "ModePanel.qml"
                }
            }
            onPanelChanged: setSource(panel, { cleaner: view.cleaner })
            Component.onCompleted: setSource(panel, { cleaner: view.cleaner })
        }
    }

    Item {
        id: closeButton
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        width: 22
        height: 22
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Schließen"
        Accessible.onPressAction: view.closeRequested()
        Keys.onSpacePressed: view.closeRequested()
        Keys.onReturnPressed: view.closeRequested()
        Keys.onEnterPressed: view.closeRequested()
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Colors.alpha(Colors.primary, closeMouse.containsMouse ? 0.12 : 0.0)
        }
        FocusFrame { cornerRadius: 11 }
        Symbol {
            anchors.centerIn: parent
            name: "xmark"
            tint: Colors.secondary
            size: 10
        }
        MouseArea {
            id: closeMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: view.closeRequested()
        }
    }
}

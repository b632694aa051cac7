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
    readonly property real freed: ViewRules.freedAmount(cleaner.before, cleaner.after)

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
            sourceComponent: {
                switch (view.cleaner.stage) {
                case Cleaner.Running: return progressPanel
                case Cleaner.Done: return resultPanel
                default: return modeButtons
                }
            }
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

    Component {
        id: modeButtons
        Item {
            Row {
                id: row
                width: parent.width
                spacing: 12
                ModeButton {
                    objectName: "normalButton"
                    width: (row.width - row.spacing) / 2
                    title: "Normal"
                    subtitle: "Dateicache leeren, nichts wird beendet"
                    symbol: "wind"
                    tint: Colors.blue
                    onClicked: view.cleaner.start(false)
                }
                ModeButton {
                    objectName: "extremeButton"
                    width: (row.width - row.spacing) / 2
                    title: "Extrem"
                    subtitle: "Apps und Dienste beenden, Cache leeren"
                    symbol: "bolt.fill"
                    tint: Colors.orange
                    onClicked: view.cleaner.prepareExtreme()
                }
            }
        }
    }

    Component {
        id: progressPanel
        Item {
            Column {
                y: 8
                width: parent.width
                spacing: 12
                Rectangle {
                    objectName: "progressBar"
                    width: parent.width
                    height: 6
                    radius: 3
                    color: Colors.alpha(Colors.primary, 0.1)
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: Math.round(view.cleaner.progress * 100) + " %"
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(1, view.cleaner.progress))
                        height: parent.height
                        radius: 3
                        color: view.pressureColor
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: view.cleaner.stepText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Colors.primary
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: ViewRules.remainingText(view.cleaner.eta)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: 11
                    color: Colors.secondary
                }
            }
        }
    }

    Component {
        id: resultPanel
        Flickable {
            clip: true
            contentHeight: result.height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: result
                width: parent.width
                spacing: 10
                Row {
                    id: cards
                    width: parent.width
                    spacing: 10
                    ResultCard {
                        width: (cards.width - cards.spacing) / 2
                        value: ViewRules.formatBytes(view.freed, 1)
                        caption: "freigegeben"
                        tint: Colors.green
                    }
                    ResultCard {
                        width: (cards.width - cards.spacing) / 2
                        value: ViewRules.formatBytes(view.cleaner.after === undefined ? 0 : view.cleaner.after.free, 1)
                        caption: "jetzt frei"
                        tint: Colors.blue
                    }
                }
                Text {
                    objectName: "noGain"
                    width: parent.width
                    visible: view.freed === 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Es war nichts Nennenswertes freizugeben – dein Speicher lief schon effizient."
                    font.pixelSize: 10
                    color: Colors.secondary
                }
                Text {
                    objectName: "note"
                    width: parent.width
                    visible: view.cleaner.note !== undefined
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: view.cleaner.note === undefined ? "" : view.cleaner.note
                    // Screen readers read what went wrong, too.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: 10
                    color: Colors.orange
                }
                Item {
                    width: parent.width
                    height: done.height + 2
                    PushButton {
                        id: done
                        objectName: "doneButton"
                        y: 2
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Fertig"
                        prominent: true
                        focus: true
                        onClicked: view.cleaner.reset()
                    }
                }
            }
        }
    }
}

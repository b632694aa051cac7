import QtQuick
import Brisolo

// The extreme mode's candidates, to untick what must stay, and the way on or back.
Item {
    id: sheet
    required property Cleaner cleaner
    required property SheetModel sheetModel

    width: 470
    implicitHeight: content.implicitHeight

    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.cleaner.cancelConfirmation()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.sheetModel.hasSelection
        onActivated: sheet.cleaner.start(true)
    }

    Column {
        id: content
        width: parent.width

        Column {
            x: 20
            width: parent.width - 40
            topPadding: 20
            bottomPadding: 14
            spacing: 6
            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "exclamationmark.triangle.fill"
                tint: Colors.orange
                size: 24
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Extrem-Modus"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Colors.primary
            }
            // Names the operating system it runs on: what the distribution installed is never offered.
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Hintergrunddienste sind ausschließlich von Drittanbietern – das Betriebssystem selbst wird nie angefasst. Sichere vorher deine Arbeit: Apps fragen bei ungesicherten Änderungen nach, der Rest wird nach 8 Sekunden hart beendet."
                font.pixelSize: 11
                color: Colors.secondary
            }
        }

        Rectangle { width: parent.width; height: 1; color: Colors.alpha(Colors.primary, 0.15) }

        Item {
            width: parent.width
            height: 320
            ListView {
                id: list
                objectName: "list"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.sheetModel.rows
                activeFocusOnTab: false
                keyNavigationEnabled: false
                header: Item { width: 1; height: 6 }
                footer: Item { width: 1; height: 6 }
                section.property: "section"
                section.delegate: Item {
                    id: header
                    required property string section
                    width: ListView.view.width
                    height: 10 + title.implicitHeight + 4
                    Text {
                        id: title
                        x: 20
                        y: 10
                        text: parent.section.toUpperCase()
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                        color: Colors.secondary
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        y: 10
                        text: header.ListView.view.model.sectionCount(header.section)
                        font.pixelSize: 9
                        color: Colors.tertiary
                    }
                }
                delegate: SheetRow {}
            }
            Text {
                objectName: "nothingFound"
                visible: list.count === 0
                y: 6 + 24
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Nichts gefunden, was sich gefahrlos beenden ließe."
                font.pixelSize: 11
                color: Colors.secondary
            }
            // The scroll indicator, shown whenever there is more than fits.
            Rectangle {
                visible: list.visibleArea.heightRatio < 1
                anchors.right: parent.right
                anchors.rightMargin: 3
                y: list.visibleArea.yPosition * parent.height
                width: 5
                height: Math.max(20, list.visibleArea.heightRatio * parent.height)
                radius: 2.5
                color: Colors.alpha(Colors.primary, 0.3)
            }
        }

        Rectangle { width: parent.width; height: 1; color: Colors.alpha(Colors.primary, 0.15) }

        Item {
            width: parent.width
            height: bar.height + 24
            Row {
                id: bar
                x: 20
                y: 12
                spacing: 8
                PushButton {
                    id: allButton
                    objectName: "allButton"
                    text: "Alle"
                    small: true
                    onClicked: sheet.sheetModel.selectAll(true)
                }
                PushButton {
                    objectName: "noneButton"
                    text: "Keine"
                    small: true
                    onClicked: sheet.sheetModel.selectAll(false)
                }
                Text {
                    objectName: "summary"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.sheetModel.summary
                    font.pixelSize: 10
                    color: Colors.secondary
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 20
                y: 12
                spacing: 8
                PushButton {
                    objectName: "cancelButton"
                    text: "Abbrechen"
                    small: true
                    onClicked: sheet.cleaner.cancelConfirmation()
                }
                PushButton {
                    objectName: "confirmButton"
                    text: "Aufräumen"
                    small: true
                    prominent: true
                    enabled: sheet.sheetModel.hasSelection
                    onClicked: sheet.cleaner.start(true)
                }
            }
        }
    }
}

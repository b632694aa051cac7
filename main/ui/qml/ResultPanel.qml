import QtQuick
import Brisolo

// A finished run: what it freed, what is free now, its remarks and "Fertig".
Flickable {
    id: panel
    required property Cleaner cleaner
    readonly property real freed: ViewRules.freedAmount(cleaner.before, cleaner.after)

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
                value: ViewRules.formatBytes(panel.freed, 1)
                caption: "freigegeben"
                tint: Colors.green
            }
            ResultCard {
                width: (cards.width - cards.spacing) / 2
                value: ViewRules.formatBytes(panel.cleaner.after === undefined ? 0 : panel.cleaner.after.free, 1)
                caption: "jetzt frei"
                tint: Colors.blue
            }
        }
        Text {
            objectName: "noGain"
            width: parent.width
            visible: panel.freed === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Es war nichts Nennenswertes freizugeben – dein Speicher lief schon effizient."
            font.pixelSize: 10
            color: Colors.secondary
        }
        Text {
            objectName: "note"
            width: parent.width
            visible: panel.cleaner.note !== undefined
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: panel.cleaner.note === undefined ? "" : panel.cleaner.note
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
                onClicked: panel.cleaner.reset()
            }
        }
    }
}

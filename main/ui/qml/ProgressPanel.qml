import QtQuick
import Brisolo

// A run: its progress, its step and the time left.
Item {
    id: panel
    required property Cleaner cleaner
    readonly property color pressureColor: ViewRules.pressureColor(cleaner.now)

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
            Accessible.name: Math.round(panel.cleaner.progress * 100) + " %"
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, panel.cleaner.progress))
                height: parent.height
                radius: 3
                color: panel.pressureColor
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: panel.cleaner.stepText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Colors.primary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: ViewRules.remainingText(panel.cleaner.eta)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 11
            color: Colors.secondary
        }
    }
}

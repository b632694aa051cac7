import QtQuick
import Brisolo

// The two modes, while no run is going on.
Item {
    id: panel
    required property Cleaner cleaner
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
            onClicked: panel.cleaner.start(false)
        }
        ModeButton {
            objectName: "extremeButton"
            width: (row.width - row.spacing) / 2
            title: "Extrem"
            subtitle: "Apps und Dienste beenden, Cache leeren"
            symbol: "bolt.fill"
            tint: Colors.orange
            onClicked: panel.cleaner.prepareExtreme()
        }
    }
}

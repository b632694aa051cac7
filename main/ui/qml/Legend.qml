import QtQuick
import Brisolo

// The four categories as labelled columns with their sizes.
Row {
    id: legend
    required property var snap

    component Category: Column {
        id: category
        required property string label
        required property color swatch
        required property real bytes
        spacing: 3
        Accessible.role: Accessible.StaticText
        Accessible.name: label + " " + size.text
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6; height: 6; radius: 3
                color: category.swatch
            }
            Text {
                text: category.label
                font.pixelSize: 10
                color: Colors.secondary
            }
        }
        Text {
            id: size
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: ViewRules.formatBytes(category.bytes, 1)
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Colors.primary
        }
    }

    // Bound one by one: lists in between would be built and read again at each change.
    Category { width: legend.width / 4; label: "Apps"; swatch: Colors.apps; bytes: legend.snap.app }
    Category { width: legend.width / 4; label: "System"; swatch: Colors.system; bytes: legend.snap.wired }
    Category {
        width: legend.width / 4
        label: "Komprimiert"
        swatch: Colors.compressed
        bytes: legend.snap.compressed
    }
    Category { width: legend.width / 4; label: "Cache"; swatch: Colors.cache; bytes: legend.snap.cached }
}

import QtQuick
import Brisolo

// The four categories as labelled columns with their sizes.
Row {
    id: legend
    required property var snap
    readonly property var labels: ["Apps", "System", "Komprimiert", "Cache"]
    readonly property var colors: [Colors.apps, Colors.system, Colors.compressed, Colors.cache]
    readonly property var bytes: [snap.app, snap.wired, snap.compressed, snap.cached]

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

    Category { width: legend.width / 4; label: legend.labels[0]; swatch: legend.colors[0]; bytes: legend.bytes[0] }
    Category { width: legend.width / 4; label: legend.labels[1]; swatch: legend.colors[1]; bytes: legend.bytes[1] }
    Category { width: legend.width / 4; label: legend.labels[2]; swatch: legend.colors[2]; bytes: legend.bytes[2] }
    Category { width: legend.width / 4; label: legend.labels[3]; swatch: legend.colors[3]; bytes: legend.bytes[3] }
}

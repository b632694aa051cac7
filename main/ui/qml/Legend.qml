import QtQuick
import Brisolo

// The four categories as labelled columns with their sizes.
Row {
    id: legend
    required property var snap
    readonly property var labels: ["Apps", "System", "Komprimiert", "Cache"]
    readonly property var colors: [Colors.apps, Colors.system, Colors.compressed, Colors.cache]
    readonly property var bytes: [snap.app, snap.wired, snap.compressed, snap.cached]

    Repeater {
        model: 4
        Column {
            required property int index
            width: legend.width / 4
            spacing: 3
            Accessible.role: Accessible.StaticText
            Accessible.name: legend.labels[index] + " " + size.text
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6; height: 6; radius: 3
                    color: legend.colors[index]
                }
                Text {
                    text: legend.labels[index]
                    font.pixelSize: 10
                    color: Colors.secondary
                }
            }
            Text {
                id: size
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: ViewRules.formatBytes(legend.bytes[index], 1)
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Colors.primary
            }
        }
    }
}

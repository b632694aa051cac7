import QtQuick
import QtQuick.Shapes
import Brisolo

// One row of the four memory categories and the free rest, in a capsule 8 high.
Item {
    id: bar
    required property var snap
    implicitHeight: 8

    readonly property var widths: ViewRules.segmentWidths(snap, width)
    readonly property var colors: [Colors.apps, Colors.system, Colors.compressed, Colors.cache]

    Item {
        anchors.fill: parent
        clip: true
        Row {
            spacing: 1.5
            height: parent.height
            Rectangle { width: bar.widths[0]; height: bar.height; color: bar.colors[0] }
            Rectangle { width: bar.widths[1]; height: bar.height; color: bar.colors[1] }
            Rectangle { width: bar.widths[2]; height: bar.height; color: bar.colors[2] }
            Rectangle { width: bar.widths[3]; height: bar.height; color: bar.colors[3] }
            Rectangle {
                width: Math.max(0, bar.width - x)
                height: bar.height
                color: Colors.alpha(Colors.primary, 0.08)
            }
        }
    }

    // The capsule's clip: the window's background over the corners outside the round ends.
    Shape {
        anchors.fill: parent
        antialiasing: true
        readonly property real r: bar.height / 2
        ShapePath {
            strokeWidth: -1
            fillColor: Colors.background
            startX: 0; startY: 0
            PathLine { x: bar.height / 2; y: 0 }
            PathArc { x: bar.height / 2; y: bar.height; radiusX: bar.height / 2; radiusY: bar.height / 2; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: bar.height }
            PathLine { x: 0; y: 0 }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: Colors.background
            startX: bar.width; startY: 0
            PathLine { x: bar.width - bar.height / 2; y: 0 }
            PathArc { x: bar.width - bar.height / 2; y: bar.height; radiusX: bar.height / 2; radiusY: bar.height / 2 }
            PathLine { x: bar.width; y: bar.height }
            PathLine { x: bar.width; y: 0 }
        }
    }
}

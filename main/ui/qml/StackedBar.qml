import QtQuick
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
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    width: bar.widths[index]
                    height: bar.height
                    color: bar.colors[index]
                }
            }
            Rectangle {
                width: Math.max(0, bar.width - x)
                height: bar.height
                color: Colors.alpha(Colors.primary, 0.08)
            }
        }
    }

    // The capsule's clip: the window's background over the corners outside the round ends.
    CapsuleCorners {
        anchors.fill: parent
        color: Colors.background
    }
}

import QtQuick
import Brisolo

// One row of the four memory categories and the free rest, in a capsule 8 high.
Item {
    id: bar
    required property var snap
    implicitHeight: 8

    readonly property var widths: ViewRules.segmentWidths(snap, width)

    Item {
        anchors.fill: parent
        clip: true
        Row {
            spacing: 1.5
            height: parent.height
            Rectangle { width: bar.widths[0]; height: bar.height; color: Colors.apps }
            Rectangle { width: bar.widths[1]; height: bar.height; color: Colors.system }
            Rectangle { width: bar.widths[2]; height: bar.height; color: Colors.compressed }
            Rectangle { width: bar.widths[3]; height: bar.height; color: Colors.cache }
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

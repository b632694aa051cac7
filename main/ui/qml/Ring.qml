import QtQuick
import Brisolo

// The gauge of used memory: a faint track and an arc from 12 o'clock, clockwise.
Item {
    id: ring
    property real fraction: 0
    property color tint: Colors.green

    // Animated share of the circle, never less than the stub.
    property real extent: ViewRules.ringExtent(fraction)
    Behavior on extent {
        NumberAnimation {
            duration: 700
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
    }

    readonly property real lineWidth: 16
    readonly property real radius: Math.min(width, height) / 2
    readonly property real sweep: 360 * extent

    // The track's stroke is centred on the circle, half of it outside the frame.
    RingArc {
        anchors.centerIn: parent
        width: 2 * ring.radius + ring.lineWidth
        height: width
        sweep: ring.sweep
        lineWidth: ring.lineWidth
        tint: ring.tint
        fadedTint: Colors.alpha(ring.tint, 0.65)
        trackColor: Colors.alpha(Colors.primary, 0.07)
    }
}

import QtQuick
import QtQuick.Shapes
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
    readonly property real cx: width / 2
    readonly property real cy: height / 2
    readonly property real sweep: 360 * extent
    readonly property real endAngle: (-90 + sweep) * Math.PI / 180

    // The track's stroke is centred on the circle, half of it outside the frame.
    Rectangle {
        anchors.centerIn: parent
        width: 2 * ring.radius + ring.lineWidth
        height: width
        radius: width / 2
        color: "transparent"
        border.width: ring.lineWidth
        border.color: Colors.alpha(Colors.primary, 0.07)
        antialiasing: true
    }

    // The arc is the outline of the thick stroke with its round ends, filled with the
    // angular gradient, so the gradient follows the circle.
    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            fillRule: ShapePath.WindingFill
            fillGradient: ConicalGradient {
                centerX: ring.cx
                centerY: ring.cy
                // Seam at 9 o'clock; colours run clockwise from faint to full.
                angle: 180
                GradientStop { position: 0.0; color: ring.tint }
                GradientStop { position: 1.0; color: Colors.alpha(ring.tint, 0.65) }
            }
            startX: ring.cx
            startY: ring.cy - ring.radius - ring.lineWidth / 2
            PathAngleArc {
                centerX: ring.cx; centerY: ring.cy
                radiusX: ring.radius + ring.lineWidth / 2; radiusY: radiusX
                startAngle: -90; sweepAngle: ring.sweep
                moveToStart: false
            }
            PathArc {
                x: ring.cx + (ring.radius - ring.lineWidth / 2) * Math.cos(ring.endAngle)
                y: ring.cy + (ring.radius - ring.lineWidth / 2) * Math.sin(ring.endAngle)
                radiusX: ring.lineWidth / 2; radiusY: ring.lineWidth / 2
            }
            PathAngleArc {
                centerX: ring.cx; centerY: ring.cy
                radiusX: ring.radius - ring.lineWidth / 2; radiusY: radiusX
                startAngle: -90 + ring.sweep; sweepAngle: -ring.sweep
                moveToStart: false
            }
            PathArc {
                x: ring.cx
                y: ring.cy - ring.radius - ring.lineWidth / 2
                radiusX: ring.lineWidth / 2; radiusY: ring.lineWidth / 2
            }
        }
    }
}

import QtQuick

// One of the module's own symbols, drawn in `tint`, `size` high.
Image {
    id: symbol
    required property string name
    property color tint: Colors.primary
    property real size: 16

    source: "image://symbol/" + name + "/" + tint.toString().substring(1)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    height: size
    width: implicitWidth > 0 ? implicitWidth * size / implicitHeight : size
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}

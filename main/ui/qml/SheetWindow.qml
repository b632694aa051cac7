import QtQuick
import Brisolo

// The confirmation sheet as a window of its own over the window it belongs to: the sheet is
// wider than that window.
Window {
    id: sheetWindow
    required property Window owner
    required property Cleaner cleaner
    required property SheetModel sheetModel

    transientParent: owner
    modality: Qt.WindowModal
    // Drawn as a sheet of the window, without a title bar of its own.
    flags: Qt.Dialog | Qt.FramelessWindowHint
    title: "Extrem-Modus"
    // Size and limits all follow the content, never the window's own height. Qt 6.8 clamps a
    // window's size to a limit the moment the limit is set: the maximum, bound before the
    // content was laid out, was still 0, so "minimumHeight: height" cut the height it had just
    // read to 0 inside its own write, a binding loop that left the sheet 1 pixel high. Qt 6.4
    // left the size alone and the loop never showed.
    width: 470
    height: sheetContent.implicitHeight
    minimumWidth: 470
    maximumWidth: 470
    minimumHeight: sheetContent.implicitHeight
    maximumHeight: sheetContent.implicitHeight
    color: Colors.background
    // Centred on the window, never above its top edge.
    x: owner.x + Math.round((owner.width - width) / 2)
    y: owner.y + Math.max(0, Math.round((owner.height - height) / 2))
    visible: true
    // Whatever closed the sheet, the window is the active one again.
    Component.onDestruction: owner.requestActivate()
    onClosing: sheetWindow.cleaner.dismissConfirmation()

    ConfirmSheet {
        id: sheetContent
        cleaner: sheetWindow.cleaner
        sheetModel: sheetWindow.sheetModel
        focus: true
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Colors.alpha(Colors.primary, 0.25)
    }
}

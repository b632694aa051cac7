import QtQuick
import Brisolo

// The window of the window process, and its sheet as a window of its own: the sheet is
// wider than the window it belongs to.
Window {
    id: root
    required property Cleaner cleaner
    required property SheetModel sheetModel
    // The background was pressed: the host moves the window with the pointer.
    signal moveRequested()

    width: 400
    height: 520
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 520
    maximumHeight: 520
    // No title bar; kept out of task bars by the host, not by a tool window's type.
    flags: Qt.Window | Qt.FramelessWindowHint
    // Named where a shell lists it anyway (a Wayland compositor's overview).
    title: "Brisolo"
    color: Colors.background

    ContentView {
        id: content
        anchors.fill: parent
        cleaner: root.cleaner
        focus: true
        onDragRequested: root.moveRequested()
        onCloseRequested: root.close()
    }

    // The sheet exists only while the stage is confirming.
    Loader {
        id: sheetLoader
        objectName: "sheetLoader"
        active: root.cleaner.stage === Cleaner.Confirming
        sourceComponent: Window {
            id: sheetWindow
            transientParent: root
            modality: Qt.WindowModal
            // Drawn as a sheet of the window, without a title bar of its own.
            flags: Qt.Dialog | Qt.FramelessWindowHint
            title: "Extrem-Modus"
            // Size and limits all follow the content, never the window's own height. Qt 6.8
            // clamps a window's size to a limit the moment the limit is set: the maximum, bound
            // before the content was laid out, was still 0, so "minimumHeight: height" cut the
            // height it had just read to 0 inside its own write, a binding loop that left the
            // sheet 1 pixel high. Qt 6.4 left the size alone and the loop never showed.
            width: 470
            height: sheetContent.implicitHeight
            minimumWidth: 470
            maximumWidth: 470
            minimumHeight: sheetContent.implicitHeight
            maximumHeight: sheetContent.implicitHeight
            color: Colors.background
            // Centred on the window, never above its top edge.
            x: root.x + Math.round((root.width - width) / 2)
            y: root.y + Math.max(0, Math.round((root.height - height) / 2))
            visible: true
            // Whatever closed the sheet, the window is the active one again.
            Component.onDestruction: root.requestActivate()
            onClosing: root.cleaner.dismissConfirmation()

            ConfirmSheet {
                id: sheetContent
                cleaner: root.cleaner
                sheetModel: root.sheetModel
                focus: true
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: 1
                border.color: Colors.alpha(Colors.primary, 0.25)
            }
        }
    }
}

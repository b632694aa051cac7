import QtQuick
import QtQuick.Window
import Brisolo

// The window of the window process, and its sheet as a window of its own: the sheet is
// wider than the window it belongs to.
Window {
    id: root
    required property Cleaner cleaner
    required property SheetModel sheetModel

    width: 400
    height: 520
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 520
    maximumHeight: 520
    flags: Qt.Tool | Qt.FramelessWindowHint
    color: Colors.background

    ContentView {
        id: content
        anchors.fill: parent
        cleaner: root.cleaner
        focus: true
        onDragRequested: root.startSystemMove()
        onCloseRequested: root.close()
    }

    Window {
        id: sheetWindow
        objectName: "sheetWindow"
        transientParent: root
        modality: Qt.WindowModal
        // Drawn as a sheet of the window, without a title bar of its own.
        flags: Qt.Dialog | Qt.FramelessWindowHint
        title: "Extrem-Modus"
        readonly property int sheetHeight: sheetContent.item ? sheetContent.item.implicitHeight : 520
        width: 470
        height: sheetHeight
        minimumWidth: 470
        maximumWidth: 470
        minimumHeight: sheetHeight
        maximumHeight: sheetHeight
        color: Colors.background
        // Centred on the window, never above its top edge.
        x: root.x + Math.round((root.width - width) / 2)
        y: root.y + Math.max(0, Math.round((root.height - sheetHeight) / 2))
        visible: root.cleaner.stage === Cleaner.Confirming
        onVisibleChanged: if (!visible) root.requestActivate()
        onClosing: root.cleaner.dismissConfirmation()

        Rectangle {
            anchors.fill: parent
            z: 1
            color: "transparent"
            border.width: 1
            border.color: Colors.alpha(Colors.primary, 0.25)
        }
        Loader {
            id: sheetContent
            active: sheetWindow.visible
            focus: true
            sourceComponent: ConfirmSheet {
                cleaner: root.cleaner
                sheetModel: root.sheetModel
                focus: true
            }
        }
    }
}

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
        // Loaded from its file with what it needs handed in: it reaches into nothing here.
        readonly property bool wanted: root.cleaner.stage === Cleaner.Confirming
        function follow() {
            if (wanted)
                setSource("SheetWindow.qml",
                          { owner: root, cleaner: root.cleaner, sheetModel: root.sheetModel })
            else
                setSource("")
        }
        onWantedChanged: follow()
        Component.onCompleted: follow()
    }
}

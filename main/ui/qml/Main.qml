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

    // Built once the host has asked for the window to be shown, while the window manager
    // maps it: the first frame waits for that anyway. Without a host, at once.
    property bool contentWanted: true
    Loader {
        id: content
        objectName: "content"
        anchors.fill: parent
        focus: true
        readonly property bool wanted: root.contentWanted
        function follow() {
            if (wanted && !item)
                setSource("ContentView.qml", { cleaner: root.cleaner, focus: true })
        }
        onWantedChanged: follow()
        Component.onCompleted: follow()
    }
    Connections {
        target: content.item
        function onDragRequested() { root.moveRequested() }
        function onCloseRequested() { root.close() }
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

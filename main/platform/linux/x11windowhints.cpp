#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <array>

#include "platform/linux/x11atoms.h"
#include "platform/windowhints.h"

namespace brisolo {

void keepOutOfTaskbar(QWindow& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    window.create();
    // The window manager reads the state of a window when it is mapped. One round trip for
    // the three names: the window waits for it before it is shown.
    const linux_backend::X11Atoms<3> atoms(
        connection, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const std::array<xcb_atom_t, 2> states = {atoms[1], atoms[2]};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()),
                        atoms[0], XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()),
                        states.data());
    xcb_flush(connection);
}

}  // namespace brisolo

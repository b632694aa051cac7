#include "platform/linux/tray/pointer.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace brisolo::linux_backend {

std::optional<QPoint> pointerPosition() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    // A connection of its own, for one question: asked only when a menu entry opens the
    // window, so it costs nothing the rest of the time.
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    std::optional<QPoint> position;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) {
            xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
                connection, xcb_query_pointer(connection, it.data->root), nullptr);
            if (reply) position = QPoint(reply->root_x, reply->root_y);
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return position;
}

}  // namespace brisolo::linux_backend

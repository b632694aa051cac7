#include "platform/linux/tray/x11pointer.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace brisolo::linux_backend {

std::optional<int> pointerX() {
    // Only asked when a menu entry is chosen: a connection held open would cost more.
    if (!std::getenv("DISPLAY")) return std::nullopt;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::optional<int> x;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen) {
            xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
                connection, xcb_query_pointer(connection, screen->root), nullptr);
            if (reply) x = reply->root_x;
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return x;
}

}  // namespace brisolo::linux_backend

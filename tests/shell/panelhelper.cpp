// Desktop pieces for the window tests. "panelhelper HEIGHT": a top panel, a dock window
// across the screen's top that reserves its height, so the available area starts below it;
// "panelhelper HEIGHT bottom" likewise at the bottom.
// "panelhelper 0 desktop": a desktop window over the whole screen, as a file manager draws
// the desktop's icons on. Both print "ready" once mapped. "panelhelper 0 noactive": sets the
// root's _NET_ACTIVE_WINDOW to none, as GNOME's window manager does when the empty desktop
// is clicked, and ends.
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    const uint16_t height = argc > 1 ? static_cast<uint16_t>(std::atoi(argv[1])) : 30;
    const char* mode = argc > 2 ? argv[2] : "panel";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (std::strcmp(mode, "noactive") == 0) {
        const xcb_window_t none = XCB_WINDOW_NONE;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, intern(c, "_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &none);
        // A round trip: the server has done the change before we go.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
        return 0;
    }
    const xcb_window_t w = xcb_generate_id(c);
    if (std::strcmp(mode, "desktop") == 0) {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const xcb_atom_t desktop = intern(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &desktop);
        xcb_map_window(c, w);
        xcb_flush(c);
        std::puts("ready");
        std::fflush(stdout);
        for (;;) ::pause();
    }
    const bool bottom = std::strcmp(mode, "bottom") == 0;
    const int16_t top = bottom ? static_cast<int16_t>(screen->height_in_pixels - height) : 0;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, top, screen->width_in_pixels,
                      height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t dock = intern(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each edge's extent
    // Placed where it says (USPosition and PPosition): a window manager centres a window
    // that names no position.
    std::array<uint32_t, 18> hints{};
    hints[0] = 1 | 4;
    hints[1] = 0;
    hints[2] = static_cast<uint32_t>(top);
    hints[3] = screen->width_in_pixels;
    hints[4] = height;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, hints.size(), hints.data());
    std::array<uint32_t, 12> strut = {0, 0, height, 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u,
                                      0, 0};
    if (bottom) strut = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, strut.size(), strut.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut.data());
    xcb_map_window(c, w);
    xcb_flush(c);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}

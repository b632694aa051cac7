// A top panel for the window tests: a dock window across the screen's top that reserves
// its height, so the available area starts below it. Prints "ready" once mapped.
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11atoms.h"

int main(int argc, char** argv) {
    const uint16_t height = argc > 1 ? static_cast<uint16_t>(std::atoi(argv[1])) : 30;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels,
                      height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const brisolo::linux_backend::X11Atoms atoms(
        c, std::array{"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE", "_NET_WM_STRUT_PARTIAL",
                      "_NET_WM_STRUT"});
    const xcb_atom_t dock = atoms[0];
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms[1], XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each edge's extent
    const std::array<uint32_t, 12> strut = {
        0, 0, height, 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms[2], XCB_ATOM_CARDINAL, 32, strut.size(),
                        strut.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms[3], XCB_ATOM_CARDINAL, 32, 4,
                        strut.data());
    xcb_map_window(c, w);
    xcb_flush(c);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}

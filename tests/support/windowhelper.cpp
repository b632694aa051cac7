// A minimal X11 application for the tests: one window that names its pid and takes
// WM_DELETE_WINDOW. "polite" exits when asked to close, "stubborn" reports and stays,
// "windowless" opens no window. "--machine NAME" claims another host.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/x11atoms.h"

namespace {

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "polite";
    const char* machine = argc > 3 && std::string(argv[2]) == "--machine" ? argv[3] : nullptr;
    if (mode == "windowless") {
        say("ready");
        for (;;) ::pause();
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 3;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const brisolo::linux_backend::X11Atoms atoms(
        c, std::array{"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PID"});
    const xcb_atom_t protocols = atoms[0];
    const xcb_atom_t deleteWindow = atoms[1];
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[2], XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1,
                        &deleteWindow);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        mode.size(), mode.data());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const char* clientMachine = machine ? machine : host;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE,
                        XCB_ATOM_STRING, 8, std::strlen(clientMachine), clientMachine);
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    say("ready");

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                if (mode == "polite") {
                    say("closing");
                    std::free(event);
                    xcb_disconnect(c);
                    return 0;
                }
                say("ignored");
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 4;  // the server went away
}

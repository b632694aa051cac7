#include "platform/linux/x11appcontrol.h"

#include <signal.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/x11properties.h"

namespace brisolo::linux_backend {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> take(T* reply) {
    return Reply<T>(reply, &std::free);
}

enum Atom {
    netWmPid,
    netClientList,
    netSupportingWmCheck,
    netSupported,
    netCloseWindow,
    netActiveWindow,
    wmProtocols,
    wmDeleteWindow,
    wmClientMachine,
    atomCount
};

constexpr std::array<const char*, atomCount> kAtomNames = {
    "_NET_WM_PID",    "_NET_CLIENT_LIST",  "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED", "_NET_CLOSE_WINDOW", "_NET_ACTIVE_WINDOW",
    "WM_PROTOCOLS",   "WM_DELETE_WINDOW",  "WM_CLIENT_MACHINE"};

// One connection for one request; Qt's own connection is left alone.
class Display {
public:
    explicit Display(const QByteArray& name)
        : m_connection(xcb_connect(name.isEmpty() ? nullptr : name.constData(), &m_screen)) {
        if (xcb_connection_has_error(m_connection)) return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < m_screen && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return;
        m_root = it.data->root;

        std::array<xcb_intern_atom_cookie_t, atomCount> cookies;
        for (size_t i = 0; i < atomCount; ++i)
            cookies[i] =
                xcb_intern_atom(m_connection, 0, std::strlen(kAtomNames[i]), kAtomNames[i]);
        m_ready = true;
        for (size_t i = 0; i < atomCount; ++i) {
            const auto reply = take(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
            if (!reply)
                m_ready = false;
            else
                m_atoms[i] = reply->atom;
        }
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ready() const { return m_ready; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(Atom a) const { return m_atoms[a]; }

    // A property as the server has it, at most `words` 32-bit units of it; the reply owns
    // the bytes `property.value` points to. Single-item properties are fetched with room
    // for two, so that a longer list shows.
    struct Property {
        Reply<xcb_get_property_reply_t> reply{nullptr, &std::free};
        PropertyReply property;
    };
    Property fetch(xcb_window_t window, Atom property, xcb_atom_t type, uint32_t words) const {
        Property p;
        p.reply = take(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_atoms[property], type, 0, words), nullptr));
        if (p.reply) {
            p.property.type = p.reply->type;
            p.property.format = p.reply->format;
            p.property.value =
                QByteArrayView(static_cast<const char*>(xcb_get_property_value(p.reply.get())),
                               xcb_get_property_value_length(p.reply.get()));
        }
        return p;
    }

    std::vector<uint32_t> values(xcb_window_t window, Atom property, xcb_atom_t type) const {
        return propertyItems(fetch(window, property, type, 65536).property, type);
    }

    // The EWMH window manager's check window names itself, else the root's entry is stale.
    bool hasWindowManager() const {
        const std::optional<uint32_t> check = singleWindow(
            fetch(m_root, netSupportingWmCheck, XCB_ATOM_WINDOW, 2).property, XCB_ATOM_WINDOW);
        if (!check) return false;
        const std::optional<uint32_t> self = singleWindow(
            fetch(*check, netSupportingWmCheck, XCB_ATOM_WINDOW, 2).property, XCB_ATOM_WINDOW);
        return self == check;
    }

    bool supports(Atom feature) const {
        return listsAtom(fetch(m_root, netSupported, XCB_ATOM_ATOM, 65536).property, XCB_ATOM_ATOM,
                         m_atoms[feature]);
    }

    bool acceptsDelete(xcb_window_t window) const {
        return listsAtom(fetch(window, wmProtocols, XCB_ATOM_ATOM, 1024).property, XCB_ATOM_ATOM,
                         m_atoms[wmDeleteWindow]);
    }

    // Candidate top-level windows: the managed clients, or the mapped root children.
    std::vector<uint32_t> topLevels(bool managed) const {
        if (managed) return values(m_root, netClientList, XCB_ATOM_WINDOW);
        const auto tree =
            take(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (int i = 0; i < count; ++i)
            cookies.push_back(xcb_get_window_attributes(m_connection, children[i]));
        std::vector<uint32_t> mapped;
        for (int i = 0; i < count; ++i) {
            const auto attributes =
                take(xcb_get_window_attributes_reply(m_connection, cookies[i], nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                !attributes->override_redirect)
                mapped.push_back(children[i]);
        }
        return mapped;
    }

    // Windows of `pid` on this machine: a client elsewhere may carry the same number. A
    // window without _NET_WM_PID (Tk sets none) is matched by the X server's own word on the
    // local client that made it (X-Resource's client ids), where the server has that.
    std::vector<uint32_t> windowsOf(int32_t pid, bool managed) const {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        std::vector<uint32_t> found;
        std::vector<uint32_t> unnamed;
        for (const uint32_t window : topLevels(managed)) {
            const Property wmPid = fetch(window, netWmPid, XCB_ATOM_CARDINAL, 2);
            if (wmPid.property.type == XCB_ATOM_NONE) {
                unnamed.push_back(window);
                continue;
            }
            if (isWindowOf(wmPid.property, XCB_ATOM_CARDINAL,
                           fetch(window, wmClientMachine, XCB_ATOM_STRING, 1024).property,
                           XCB_ATOM_STRING, pid, QByteArrayView(host)))
                found.push_back(window);
        }
        for (const uint32_t window : unnamed)
            if (clientPid(window) == pid) found.push_back(window);
        return found;
    }

    // The pid of the local client that created `window`, as the X server knows it from its
    // socket; absent for remote clients and without the X-Resource extension (1.2).
    std::optional<int32_t> clientPid(xcb_window_t window) const {
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(m_connection, &xcb_res_id);
        if (!extension || !extension->present) return std::nullopt;
        xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto reply = take(xcb_res_query_client_ids_reply(
            m_connection, xcb_res_query_client_ids(m_connection, 1, &wanted), nullptr));
        if (!reply) return std::nullopt;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
             xcb_res_client_id_value_next(&it)) {
            if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
            if (xcb_res_client_id_value_value_length(it.data) != 1) continue;
            const uint32_t value = *xcb_res_client_id_value_value(it.data);
            if (value == 0 || value > uint32_t(INT32_MAX)) continue;
            return static_cast<int32_t>(value);
        }
        return std::nullopt;
    }

    void sendClientMessage(xcb_window_t destination, uint32_t eventMask, xcb_window_t window,
                           xcb_atom_t type, std::array<uint32_t, 5> data) const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
        xcb_send_event(m_connection, 0, destination, eventMask,
                       reinterpret_cast<const char*>(&event));
    }

    // Waits until the server has handled everything sent, so nothing is lost on disconnect.
    void sync() const {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    int m_screen = 0;
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, atomCount> m_atoms{};
    bool m_ready = false;
};

}  // namespace

X11AppControl::X11AppControl() : m_control(m_ownControl) {}

X11AppControl::X11AppControl(const ProcessControl& control, QByteArray display)
    : m_control(control), m_display(std::move(display)) {}

bool X11AppControl::isRunning(const ProcessIdentity& app) const {
    return m_control.identify(app.pid) == app;
}

void X11AppControl::terminate(const ProcessIdentity& app) const {
    Display display(m_display);
    if (display.ready()) {
        const bool managed = display.hasWindowManager();
        const bool viaManager = managed && display.supports(netCloseWindow);
        const std::vector<uint32_t> windows = display.windowsOf(app.pid, managed);
        // Checked after the look-up, so the windows found belong to the process we mean.
        if (!isRunning(app)) return;
        bool asked = false;
        for (const uint32_t window : windows) {
            if (viaManager) {
                // Source indication 2: on behalf of the user, as a pager or taskbar does.
                display.sendClientMessage(
                    display.root(),
                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                    window, display.atom(netCloseWindow), {XCB_CURRENT_TIME, 2, 0, 0, 0});
                asked = true;
                continue;
            }
            if (!display.acceptsDelete(window)) continue;
            // An empty event mask delivers the message to the client that made the window.
            display.sendClientMessage(window, XCB_EVENT_MASK_NO_EVENT, window,
                                      display.atom(wmProtocols),
                                      {display.atom(wmDeleteWindow), XCB_CURRENT_TIME, 0, 0, 0});
            asked = true;
        }
        if (asked) {
            display.sync();
            return;
        }
    }
    m_control.signal(app, SIGTERM);
}

void X11AppControl::forceTerminate(const ProcessIdentity& app) const {
    m_control.signal(app, SIGKILL);
}

bool X11AppControl::activate(int32_t pid) const {
    Display display(m_display);
    if (!display.ready()) return false;
    const bool managed = display.hasWindowManager();
    const std::vector<uint32_t> windows = display.windowsOf(pid, managed);
    if (windows.empty()) return false;
    const xcb_window_t window = windows.front();
    if (managed && display.supports(netActiveWindow)) {
        // Source indication 2, as a taskbar asks: window managers honour it at once.
        display.sendClientMessage(
            display.root(),
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, window,
            display.atom(netActiveWindow), {2, XCB_CURRENT_TIME, 0, 0, 0});
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(display.connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(display.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window,
                            XCB_CURRENT_TIME);
    }
    display.sync();
    return true;
}

QStringList X11AppControl::shellApps() const {
    return {};
}

QList<uint32_t> X11AppControl::windowsOf(int32_t pid) const {
    Display display(m_display);
    if (!display.ready()) return {};
    const std::vector<uint32_t> windows = display.windowsOf(pid, display.hasWindowManager());
    return QList<uint32_t>(windows.begin(), windows.end());
}

}  // namespace brisolo::linux_backend
